/*
 * Builds the accessor pair over one engine, held by reference, so it must outlive them.
 */
#include "Orvane/ui/sound/ChainAccess.h"

#include "Orvane/engine/PAEngine.h"

namespace orvane {

ChainAccess ChainAccess::of(PAEngine& engine)
{
    return {[&engine] { return engine.chain(); }, [&engine](const ProcessingChain& c) { engine.setChain(c); }};
}

} // namespace orvane

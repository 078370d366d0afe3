#pragma once
// How the output pages reach the sound in use: read the engine's published chain, assign a
// changed copy (the engine applies it at once; the application object stores it later). The
// pages make every edit through edit(), one assignment per step of a control. Main thread.

#include "Orvane/model/sound/ProcessingChain.h"

#include <functional>

namespace orvane {

class PAEngine;

struct ChainAccess {
    std::function<ProcessingChain()> get;
    std::function<void(const ProcessingChain&)> set;

    // A copy of the chain, changed and assigned.
    template <typename F> void edit(F&& change) const
    {
        ProcessingChain chain = get();
        change(chain);
        set(chain);
    }

    static ChainAccess of(PAEngine& engine);
};

} // namespace orvane

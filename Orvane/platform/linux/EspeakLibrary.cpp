/*
 * Fills the function table on the first call and keeps the outcome in a static; one macro supplies
 * both member and symbol name, so the two cannot drift apart.
 */
#include "Orvane/platform/linux/EspeakLibrary.h"

#include "Orvane/base/LateLibrary.h"

namespace orvane {

std::expected<const EspeakLibrary*, std::string> espeakLibrary()
{
    static const auto loaded = LateLibrary::loadTable<EspeakLibrary>(
        "libespeak-ng.so.1", {"espeak-ng", "libespeak-ng1 espeak-ng-data", "libespeak-ng1"},
        [](LateLibrary& library, EspeakLibrary& espeak) {
#define ORVANE_ESPEAK_RESOLVE(name) library.resolve(espeak.name, #name);
            ORVANE_ESPEAK_FUNCTIONS(ORVANE_ESPEAK_RESOLVE)
#undef ORVANE_ESPEAK_RESOLVE
        });
    return loadedTable(loaded);
}

} // namespace orvane

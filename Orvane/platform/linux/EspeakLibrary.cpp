#include "Orvane/platform/linux/EspeakLibrary.h"

#include "Orvane/base/LateLibrary.h"

#include <fmt/format.h>

namespace orvane {

std::expected<const EspeakLibrary*, std::string> espeakLibrary()
{
    static const auto loaded = []() -> std::expected<EspeakLibrary, std::string> {
        auto library = LateLibrary::open("libespeak-ng.so.1");
        if (!library)
            return std::unexpected(fmt::format("espeak-ng could not be loaded ({}); install it with: sudo apt-get "
                                               "install libespeak-ng1 espeak-ng-data",
                                               library.error()));
        EspeakLibrary espeak;
#define ORVANE_ESPEAK_RESOLVE(name) library->resolve(espeak.name, #name);
        ORVANE_ESPEAK_FUNCTIONS(ORVANE_ESPEAK_RESOLVE)
#undef ORVANE_ESPEAK_RESOLVE
        if (!library->firstMissing().empty())
            return std::unexpected(fmt::format("espeak-ng's {} has no {}; reinstall it with: sudo apt-get install "
                                               "--reinstall libespeak-ng1",
                                               library->soname(), library->firstMissing()));
        return espeak;
    }();
    if (!loaded)
        return std::unexpected(loaded.error());
    return &*loaded;
}

} // namespace orvane

#include "Orvane/platform/linux/LibsecretLibrary.h"

#include "Orvane/base/LateLibrary.h"

#include <fmt/format.h>

namespace orvane {

std::expected<const LibsecretLibrary*, std::string> libsecretLibrary()
{
    static const auto loaded = []() -> std::expected<LibsecretLibrary, std::string> {
        auto library = LateLibrary::open("libsecret-1.so.0");
        if (!library)
            return std::unexpected(fmt::format("libsecret could not be loaded ({}); install it with: sudo apt-get "
                                               "install libsecret-1-0",
                                               library.error()));
        LibsecretLibrary secret;
#define ORVANE_LIBSECRET_RESOLVE(name) library->resolve(secret.name, #name);
        ORVANE_LIBSECRET_FUNCTIONS(ORVANE_LIBSECRET_RESOLVE)
#undef ORVANE_LIBSECRET_RESOLVE
        if (!library->firstMissing().empty())
            return std::unexpected(fmt::format("{} has no {}; reinstall it with: sudo apt-get install --reinstall "
                                               "libsecret-1-0",
                                               library->soname(), library->firstMissing()));
        return secret;
    }();
    if (!loaded)
        return std::unexpected(loaded.error());
    return &*loaded;
}

} // namespace orvane

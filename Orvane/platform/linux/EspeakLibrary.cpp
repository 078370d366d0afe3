#include "Orvane/platform/linux/EspeakLibrary.h"

#include <fmt/format.h>

#include <mutex>

#include <dlfcn.h>

namespace orvane {

const char* const kEspeakLibraryName = "libespeak-ng.so.1";

namespace {

std::string loaderError()
{
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

// Fills `espeak`; the library stays loaded for the life of the process.
std::expected<void, std::string> load(EspeakLibrary& espeak)
{
    void* handle = ::dlopen(kEspeakLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected(fmt::format("espeak-ng could not be loaded ({}); install it with: sudo apt-get "
                                           "install libespeak-ng1 espeak-ng-data",
                                           loaderError()));
    std::string missing;
#define ORVANE_ESPEAK_RESOLVE(name)                                                                                    \
    espeak.name = reinterpret_cast<decltype(espeak.name)>(::dlsym(handle, #name));                                     \
    if (!espeak.name && missing.empty())                                                                               \
        missing = #name;
    ORVANE_ESPEAK_FUNCTIONS(ORVANE_ESPEAK_RESOLVE)
#undef ORVANE_ESPEAK_RESOLVE
    if (!missing.empty())
        return std::unexpected(fmt::format("espeak-ng's {} has no {}; reinstall it with: sudo apt-get install "
                                           "--reinstall libespeak-ng1",
                                           kEspeakLibraryName, missing));
    return {};
}

} // namespace

std::expected<const EspeakLibrary*, std::string> espeakLibrary()
{
    static EspeakLibrary library;
    static std::expected<void, std::string> loaded;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(library); });
    if (!loaded)
        return std::unexpected(loaded.error());
    return &library;
}

} // namespace orvane

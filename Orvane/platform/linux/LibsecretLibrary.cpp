#include "Orvane/platform/linux/LibsecretLibrary.h"

#include <fmt/format.h>

#include <mutex>

#include <dlfcn.h>

namespace orvane {

const char* const kLibsecretLibraryName = "libsecret-1.so.0";

namespace {

std::string loaderError()
{
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

// Fills `secret`; the library stays loaded for the life of the process.
std::expected<void, std::string> load(LibsecretLibrary& secret)
{
    void* handle = ::dlopen(kLibsecretLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected(fmt::format("libsecret could not be loaded ({}); install it with: sudo apt-get "
                                           "install libsecret-1-0",
                                           loaderError()));
    std::string missing;
#define ORVANE_LIBSECRET_RESOLVE(name)                                                                                 \
    secret.name = reinterpret_cast<decltype(secret.name)>(::dlsym(handle, #name));                                     \
    if (!secret.name && missing.empty())                                                                               \
        missing = #name;
    ORVANE_LIBSECRET_FUNCTIONS(ORVANE_LIBSECRET_RESOLVE)
#undef ORVANE_LIBSECRET_RESOLVE
    if (!missing.empty())
        return std::unexpected(fmt::format("{} has no {}; reinstall it with: sudo apt-get install --reinstall "
                                           "libsecret-1-0",
                                           kLibsecretLibraryName, missing));
    return {};
}

} // namespace

std::expected<const LibsecretLibrary*, std::string> libsecretLibrary()
{
    static LibsecretLibrary library;
    static std::expected<void, std::string> loaded;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(library); });
    if (!loaded)
        return std::unexpected(loaded.error());
    return &library;
}

} // namespace orvane

/*
 * Opens a shared library at run time, looks up its functions by name and words the two failures an
 * operator can meet: a library that does not load and one that lacks a function.
 */
#include "Orvane/base/LateLibrary.h"

#include <fmt/format.h>

#include <dlfcn.h>

namespace orvane {

std::expected<LateLibrary, std::string> LateLibrary::open(const char* soname)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call; RTLD_LOCAL keeps the
    // library's names from libraries loaded afterwards.
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which a std::string cannot be built from.
        const char* why = ::dlerror();
        return std::unexpected(why ? why : "unknown error");
    }
    return LateLibrary(handle, soname);
}

void* LateLibrary::symbol(const char* name)
{
    void* found = ::dlsym(handle_, name);
    if (!found && missing_.empty())
        missing_ = name;
    return found;
}

std::string LateLibrary::notLoadedText(const LatePackage& package, const std::string& reason)
{
    return fmt::format("{} could not be loaded ({}); install it with: sudo apt-get install {}", package.name, reason,
                       package.install);
}

std::string LateLibrary::incompleteText(const LatePackage& package, const LateLibrary& library)
{
    return fmt::format("{}'s {} has no {}; reinstall it with: sudo apt-get install --reinstall {}", package.name,
                       library.soname(), library.firstMissing(), package.reinstall);
}

} // namespace orvane

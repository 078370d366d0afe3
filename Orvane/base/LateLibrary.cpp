#include "Orvane/base/LateLibrary.h"

#include <dlfcn.h>

namespace orvane {

std::expected<LateLibrary, std::string> LateLibrary::open(const char* soname)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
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

} // namespace orvane

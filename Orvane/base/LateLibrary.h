#pragma once
// A shared library the program does not link but opens the first time it needs it: a start the
// operator waits for should not pay for libraries (and the libraries they bring) that most
// sessions never use. The functions used are reached through a table of pointers, filled here
// by name. An opened library stays loaded for the life of the process.
//
// The caller keeps its table in a function-local static, so that the first call loads it
// (once; other threads wait) and a failure is remembered.

#include <expected>
#include <string>

namespace orvane {

class LateLibrary {
public:
    // Opens `soname`; the loader's reason when it cannot.
    static std::expected<LateLibrary, std::string> open(const char* soname);

    // Sets `function` to the library's symbol `name` (null when it has none; the first name
    // missing is remembered).
    template <class Function> void resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

    const char* soname() const { return soname_; }
    // The first symbol asked for that the library lacks; empty when it had them all.
    const std::string& firstMissing() const { return missing_; }

private:
    LateLibrary(void* handle, const char* soname) : handle_(handle), soname_(soname) { }
    void* symbol(const char* name);

    void* handle_;
    const char* soname_;
    std::string missing_;
};

} // namespace orvane

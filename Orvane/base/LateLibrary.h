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

// How the operator gets a library: its name in messages, the packages that install it and the
// one to reinstall when it lacks a function.
struct LatePackage {
    const char* name;
    const char* install;
    const char* reinstall;
};

class LateLibrary {
public:
    // Opens `soname`; the loader's reason when it cannot.
    static std::expected<LateLibrary, std::string> open(const char* soname);

    // Opens `soname` and fills a `Table` with `resolveAll(library, table)`. When the library or
    // one of its functions is missing, says so in words for the operator's log, with the package
    // to install.
    template <class Table, class ResolveAll>
    static std::expected<Table, std::string> loadTable(const char* soname, const LatePackage& package,
                                                       ResolveAll resolveAll)
    {
        auto library = open(soname);
        if (!library)
            return std::unexpected(notLoadedText(package, library.error()));
        Table table;
        resolveAll(*library, table);
        if (!library->firstMissing().empty())
            return std::unexpected(incompleteText(package, *library));
        return table;
    }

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
    static std::string notLoadedText(const LatePackage& package, const std::string& reason);
    static std::string incompleteText(const LatePackage& package, const LateLibrary& library);

    void* handle_;
    const char* soname_;
    std::string missing_;
};

// The table a loader keeps (in a function-local static), as its callers take it.
template <class Table>
std::expected<const Table*, std::string> loadedTable(const std::expected<Table, std::string>& loaded)
{
    if (!loaded)
        return std::unexpected(loaded.error());
    return &*loaded;
}

} // namespace orvane

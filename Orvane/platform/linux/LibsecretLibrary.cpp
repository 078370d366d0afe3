/*
 * Fills a table of libsecret function pointers on the first call and answers later calls from the
 * same stored result.
 */
#include "Orvane/platform/linux/LibsecretLibrary.h"

#include "Orvane/base/LateLibrary.h"

namespace orvane {

std::expected<const LibsecretLibrary*, std::string> libsecretLibrary()
{
    static const auto loaded =
        LateLibrary::loadTable<LibsecretLibrary>("libsecret-1.so.0", {"libsecret", "libsecret-1-0", "libsecret-1-0"},
                                                 [](LateLibrary& library, LibsecretLibrary& secret) {
// Expands to one lookup per listed name, so a function added to the list gets both its member and
// its resolve call.
#define ORVANE_LIBSECRET_RESOLVE(name) library.resolve(secret.name, #name);
                                                     ORVANE_LIBSECRET_FUNCTIONS(ORVANE_LIBSECRET_RESOLVE)
#undef ORVANE_LIBSECRET_RESOLVE
                                                 });
    return loadedTable(loaded);
}

} // namespace orvane

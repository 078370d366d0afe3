/*
 * Turns a stored relative path into a full path that can be opened, or into an error with a text
 * for the operator. chimeFile passes a custom chime's path through audioFile, so both apply the
 * same checks.
 */
#include "Orvane/base/Paths.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"

namespace orvane {

namespace fs = std::filesystem;

std::expected<fs::path, LibraryFileError> LibraryStore::audioFile(std::string_view relativePath) const
{
    const auto resolved = resolveInside(audioFolder(), relativePath);
    if (!resolved)
        return std::unexpected(LibraryFileError{describe(resolved.error())});
    std::error_code ec;
    // symlink_status looks at the entry itself. A symbolic link found at the resolved path is
    // therefore refused below as not a regular file, whatever it points to.
    const auto status = fs::symlink_status(*resolved, ec);
    if (ec || !fs::exists(status))
        return std::unexpected(LibraryFileError{"The file \"" + std::string(relativePath) + "\" does not exist."});
    if (!fs::is_regular_file(status))
        return std::unexpected(LibraryFileError{"\"" + std::string(relativePath) + "\" is not a file."});
    return *resolved;
}

std::expected<fs::path, LibraryFileError> LibraryStore::chimeFile(const ChimeChoice& chime) const
{
    if (const auto* custom = std::get_if<ChimeChoice::Custom>(&chime.value))
        return audioFile(custom->path);
    return std::unexpected(LibraryFileError{"The chime has no file of the library."});
}

} // namespace orvane

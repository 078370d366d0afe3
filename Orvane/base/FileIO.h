#pragma once
// Whole-file reads and atomic writes (temporary file in the same folder, then rename).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The file's bytes, or an error text (missing, unreadable).
std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& file);

// Who may read a file written anew: `shared` keeps an existing file's permissions (a new one
// gets the usual ones of the user's umask); `ownerOnly` is 0600 whatever was there.
enum class FileAccess { shared, ownerOnly };

// Creates missing parent folders. Readers see the old file or the new one, never a part:
// every write, the sync to disk and the close are checked, and when any of them fails (a full
// disk, a folder that cannot be written) the old file stays exactly as it was, the temporary
// file is removed and the error says why ("No space left on device"). A symbolic link is followed:
// the file it points at is replaced (or made, when the link leads to no file yet), the link stays.
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                                     FileAccess access = FileAccess::shared);

// Creates a new file (never over an existing one, never through a link), writes every byte and
// syncs it; on any failure the file is removed again and the error says why.
std::expected<void, std::string> writeNewFile(const std::filesystem::path& file, std::string_view bytes,
                                              FileAccess access = FileAccess::shared);

} // namespace orvane

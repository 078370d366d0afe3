#pragma once
// Whole-file reads and atomic writes (temporary file in the same folder, then rename).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

// The file's bytes, or an error text (missing, unreadable).
std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& file);

// Creates missing parent folders. Readers see the old file or the new one, never a part.
std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace orvane

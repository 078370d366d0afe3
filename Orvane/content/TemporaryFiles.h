#pragma once
// Names of the temporary files made for the system's own work: directly in the user's
// temporary folder, "ld-" + a word for their use + "-" + a fresh upper-case UUID. Any thread.

#include <filesystem>
#include <string_view>

namespace orvane {

// The user's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path userTemporaryFolder();

// folder / (prefix + fresh UUID + suffix), e.g. "ld-trim-" ... ".caf". Nothing is created.
std::filesystem::path freshTemporaryPath(const std::filesystem::path& folder, std::string_view prefix,
                                         std::string_view suffix = {});

} // namespace orvane

#pragma once
// Writing a show to an export folder: the audio of every announcement (AAC re-wrapped with its
// title and notes, everything else copied), the custom chime folder, and the manifest. Reads
// the library only. Main thread only (it reads the store).

#include "Orvane/base/Clock.h"
#include "Orvane/transfer/TransferManifest.h"

#include <QUuid>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
class LibraryStore;
}

namespace orvane::transfer {

struct ExportResult {
    std::filesystem::path folder;
    // Titles of the announcements left out because their audio file is not in the library, in
    // the store's order, for the caller to report.
    std::vector<std::string> skipped;
};

struct ExportRequest {
    std::filesystem::path to;              // the folder the export folder is made in
    std::optional<std::string> folderName; // none: "Orvane Export <UTC date of now>"
    bool includeProfile = true;
    std::string appVersion; // the application's short version, "" without one
};

// Fails with the file system's or the encoder's error text; what was written stays. `clock`
// gives the folder's date and exportedAt.
std::expected<ExportResult, std::string> exportShow(const ExportRequest& request, LibraryStore& store,
                                                    const Clock& clock);

// The default folder name: "Orvane Export YYYY-MM-DD", the day in UTC.
std::string exportFolderName(TimePoint now);

// The names of the current profile's zones whose ids are listed, in zone order; none when the
// list is empty or no zone remains.
std::optional<std::vector<std::string>> zoneNames(const std::vector<QUuid>& zoneIDs, LibraryStore& store);

} // namespace orvane::transfer

#pragma once
// Where "system-state.json" lives (the default library folder, whichever library is open)
// and the file operations on it: read, atomic write, delete, and setting aside a file that
// cannot be read so that nothing overwrites it.

#include "Orvane/devices/SystemStateSnapshot.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

struct SnapshotFileError {
    std::string message;
    bool operator==(const SnapshotFileError&) const = default;
};

struct SnapshotStore {
    static constexpr std::string_view kFileName = "system-state.json";
    static constexpr std::string_view kLibraryFolderName = "Orvane";
    // The folder an earlier version kept the file in, named after the product as users see it.
    static constexpr std::string_view kDisplayName = "Orvane";

    std::filesystem::path url;

    // Creates `applicationSupport`/Orvane (errors ignored) and moves the file once from the
    // display-name folder when only the older one exists.
    static SnapshotStore init(const std::filesystem::path& applicationSupport,
                              std::string_view displayName = kDisplayName);
    // The process's store, over the user's data folder; made on first use.
    static const SnapshotStore& shared();

    // What is at `url`.
    struct Contents {
        enum class Kind { missing, unreadable, present } kind = Kind::missing;
        std::string bytes; // present
        std::string error; // unreadable
    };
    Contents read() const;

    // Written in full to a temporary file that then replaces the target.
    std::expected<void, SnapshotFileError> write(const SystemStateSnapshot& snapshot) const;

    // Never fails: a missing file or any error is ignored.
    void remove() const;

    // Renames the file beside itself ("system-state.unreadable-<stamp>.json", numbered when
    // that exists) and gives the new path.
    std::expected<std::filesystem::path, SnapshotFileError> setAside(TimePoint now) const;
};

} // namespace orvane

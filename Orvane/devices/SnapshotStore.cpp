/*
 * Finds the place of the snapshot file and does the file work on it. init() settles the folder and
 * carries over an older copy; the other operations use only url and keep nothing in memory, so
 * each read() sees the disk as it is. read(), write() and setAside() hand failures back as values,
 * while init() and remove() ignore theirs.
 */
#include "Orvane/devices/SnapshotStore.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/model/store/LibraryStore.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace orvane {

SnapshotStore SnapshotStore::init(const fs::path& applicationSupport, std::string_view displayName)
{
    std::error_code ec;
    const fs::path library = applicationSupport / kLibraryFolderName;
    fs::create_directories(library, ec);

    SnapshotStore store{library / kFileName};
    // When both names are equal the two paths are the same file, so there is nothing to move.
    if (displayName != kLibraryFolderName) {
        const fs::path older = applicationSupport / displayName / kFileName;
        if (fs::exists(fs::symlink_status(older, ec)) && !fs::exists(fs::symlink_status(store.url, ec)))
            fs::rename(older, store.url, ec);
    }
    return store;
}

const SnapshotStore& SnapshotStore::shared()
{
    // The language runs this initialiser once, even when several threads make the first call
    // together.
    static const SnapshotStore store = init(LibraryStore::applicationSupportFolder());
    return store;
}

SnapshotStore::Contents SnapshotStore::read() const
{
    std::error_code ec;
    // symlink_status() looks at the link itself, so a link to nothing is not reported as missing
    // and goes on to the read.
    if (!fs::exists(fs::symlink_status(url, ec)))
        return {};
    auto bytes = readWholeFile(url);
    if (!bytes)
        return {Contents::Kind::unreadable, {}, bytes.error()};
    return {Contents::Kind::present, std::move(*bytes), {}};
}

std::expected<void, SnapshotFileError> SnapshotStore::write(const SystemStateSnapshot& snapshot) const
{
    auto bytes = snapshot.encoded();
    if (!bytes)
        return std::unexpected(SnapshotFileError{bytes.error().message});
    auto written = writeFileAtomically(url, *bytes);
    if (!written)
        return std::unexpected(SnapshotFileError{"Couldn't save " + url.filename().string() + ": " + written.error()});
    return {};
}

void SnapshotStore::remove() const
{
    std::error_code ec;
    fs::remove(url, ec);
}

std::expected<fs::path, SnapshotFileError> SnapshotStore::setAside(TimePoint now) const
{
    // Cut to whole seconds, since %S would otherwise print the fraction into the file name.
    const std::string stamp = fmt::format("{:%Y%m%d-%H%M%S}", std::chrono::floor<std::chrono::seconds>(now));
    std::error_code ec;
    // The first try has no number, the second ends in -2 and the last in -999. The existence check
    // matters because a rename can replace a file already at the target.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? fmt::format("system-state.unreadable-{}.json", stamp)
                                        : fmt::format("system-state.unreadable-{}-{}.json", stamp, n);
        const fs::path target = url.parent_path() / name;
        if (fs::exists(fs::symlink_status(target, ec)))
            continue;
        fs::rename(url, target, ec);
        if (ec)
            return std::unexpected(SnapshotFileError{ec.message()});
        return target;
    }
    return std::unexpected(SnapshotFileError{"no free name to set the file aside"});
}

} // namespace orvane

/*
 * Reads an export folder's manifest and accepts it only if its file names, chimes, button numbers
 * and zone channels pass their checks. readExportFolder opens and parses manifest.json, settles
 * the format version, decodes the manifest and hands it to checkManifest, which stops at the first
 * entry that fails. File names go through one InsideFolder, which remembers resolved parent
 * folders for the length of that call. Each failure comes back as a TransferError; no partial
 * manifest is returned.
 */
#include "Orvane/transfer/ExportFolder.h"

#include "Orvane/base/Paths.h"
#include "Orvane/transfer/FolderFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <map>
#include <optional>
#include <sys/stat.h>

namespace orvane::transfer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestName = "manifest.json";
constexpr std::string_view kCustomPrefix = "custom:";
constexpr std::string_view kChimesPrefix = "Chimes/";

std::unexpected<TransferError> unsafe(std::string text)
{
    return std::unexpected(TransferError::unsafeEntry(std::move(text)));
}

// An absent chime passes. The where text becomes the start of the message, so it should name the
// entry the user has to look for.
std::expected<void, TransferError> checkChime(const std::optional<std::string>& chime, std::string_view where)
{
    if (chime && !isSafeChimeString(*chime))
        return unsafe(fmt::format("{} has the chime \"{}\", which is not a file of its Chimes folder.", where, *chime));
    return {};
}

std::expected<void, TransferError> checkSlot(const std::optional<std::int64_t>& slot, std::string_view where)
{
    if (slot && (*slot < 1 || *slot > 9))
        return unsafe(fmt::format("{} names Quick Board button {}; buttons are 1 to 9.", where, *slot));
    return {};
}

// resolveInside for the many names of one folder, with the same answers: the folder and each
// parent folder are resolved once, and only a name whose last part is a link (or is unusual in
// any way) is resolved on its own. A manifest names tens of thousands of files in a few folders.
class InsideFolder {
public:
    explicit InsideFolder(const fs::path& folder) : folder_(folder)
    {
        // If the folder cannot be resolved, realFolder_ stays empty and each name is sent to
        // alone.
        std::error_code ec;
        realFolder_ = fs::weakly_canonical(folder, ec);
        if (ec)
            realFolder_.reset();
    }

    std::expected<void, PathError> check(std::string_view relative)
    {
        if (!realFolder_ || relative.empty() || relative.find('\0') != std::string_view::npos)
            return alone(relative);
        const fs::path rel(relative);
        if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
            return alone(relative);
        // Normalising drops "a/.." as plain text, yet if a is a link, ".." leads to the parent of
        // the link's target. Such names need full resolution.
        for (const auto& part : rel)
            if (part == "..")
                return alone(relative);
        const fs::path candidate = (folder_ / rel).lexically_normal();
        // A name ending in a slash, such as "Audio/", has an empty last part here and is resolved
        // on its own.
        const fs::path leaf = candidate.filename();
        if (leaf.empty() || leaf == "." || leaf == "..")
            return alone(relative);
        struct stat st { };
        // lstat looks at the entry itself, so a link as the last part is noticed instead of
        // followed. A name with no file behind it is no error here; its path is still compared
        // below.
        if (::lstat(candidate.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode))
                return alone(relative);
        } else if (errno == ENAMETOOLONG) {
            return std::unexpected(PathError::tooLong);
        }
        const fs::path parent = candidate.parent_path();
        auto known = parents_.find(parent);
        // A parent that cannot be resolved is stored as nullopt, so the failed attempt is not
        // repeated and its names go to alone.
        if (known == parents_.end()) {
            std::error_code ec;
            fs::path real = fs::weakly_canonical(parent, ec);
            known = parents_.emplace(parent, ec ? std::nullopt : std::optional<fs::path>(std::move(real))).first;
        }
        if (!known->second)
            return alone(relative);
        // The last part was not found to be a link, so appending it to the resolved parent gives
        // the real path without resolving each file.
        const fs::path real = *known->second / leaf;
        // Compares whole path parts, not characters: with the folder /x/show, the path
        // /x/show2/a.m4a shares the text "/x/show" but differs at the part "show2" and counts as
        // outside.
        auto f = realFolder_->begin();
        auto c = real.begin();
        for (; f != realFolder_->end(); ++f, ++c) {
            if (f->empty())
                continue; // trailing separator
            if (c == real.end() || *f != *c)
                return std::unexpected(PathError::outside);
        }
        // Nothing is left after the folder's own parts, so the name leads to the folder itself,
        // for instance through a link to its parent. That is not a file inside it.
        if (c == real.end())
            return std::unexpected(PathError::outside);
        return {};
    }

private:
    std::expected<void, PathError> alone(std::string_view relative) const
    {
        if (auto inside = resolveInside(folder_, relative); !inside)
            return std::unexpected(inside.error());
        return {};
    }

    fs::path folder_;
    // Empty when the folder could not be resolved.
    std::optional<fs::path> realFolder_;
    // Keyed by the parent path as the manifest spells it, after normalising; the value is its real
    // path, or nullopt if resolving failed.
    std::map<fs::path, std::optional<fs::path>> parents_;
};

} // namespace

// Only strings that start with "custom:" are examined; others pass as they are.
// "custom:Chimes/bell.wav" passes, while "custom:bell.wav" and "custom:Chimes/a/b.wav" fail,
// because exactly one name must follow the Chimes folder.
bool isSafeChimeString(std::string_view chime)
{
    if (!chime.starts_with(kCustomPrefix))
        return true;
    std::string_view path = chime.substr(kCustomPrefix.size());
    if (!path.starts_with(kChimesPrefix))
        return false;
    const std::string_view name = path.substr(kChimesPrefix.size());
    if (name.empty() || name == "." || name == "..")
        return false;
    // The backslash is refused along with the slash, so a name cannot be split into parts on any
    // platform.
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            return false;
    }
    return true;
}

// Returns the failed result from the enclosing function, which must therefore return the same
// expected type. It expands to a bare if, so an else written after it would belong to that if.
#define ORVANE_CHECK(expr)                                                                                             \
    if (auto checked = (expr); !checked)                                                                               \
        return checked;

std::expected<void, TransferError> checkManifest(const TransferManifest& manifest, const fs::path& folder)
{
    InsideFolder inside(folder);
    for (std::size_t i = 0; i < manifest.items.size(); ++i) {
        const auto& item = manifest.items[i];
        if (auto file = inside.check(item.file); !file)
            return unsafe(fmt::format("the announcement \"{}\" names the file \"{}\": {}", item.title, item.file,
                                      describe(file.error())));
        // Repeats the test made inside checkChime so that the message prefix is formatted only for
        // a failing item; a manifest may hold a great many. The slot test below does the same.
        if (item.chimeOverride && !isSafeChimeString(*item.chimeOverride))
            ORVANE_CHECK(checkChime(item.chimeOverride, fmt::format("the announcement \"{}\"", item.title)));
        if (item.quickBoardSlot && (*item.quickBoardSlot < 1 || *item.quickBoardSlot > 9))
            ORVANE_CHECK(checkSlot(item.quickBoardSlot, fmt::format("the announcement \"{}\"", item.title)));
    }
    if (manifest.sequences) {
        for (const auto& sequence : *manifest.sequences) {
            const std::string where = fmt::format("the sequence \"{}\"", sequence.title);
            ORVANE_CHECK(checkChime(sequence.chime, where));
            for (const auto& step : sequence.steps)
                ORVANE_CHECK(checkChime(step.chimeRaw, "a step of " + where));
            ORVANE_CHECK(checkSlot(sequence.quickBoardSlot, where));
        }
    }
    if (manifest.boardZones) {
        for (const auto& [key, names] : *manifest.boardZones) {
            // Keys are text, so the length is tested first: "10" and "01" are refused, and an
            // empty key never reaches key[0].
            if (key.size() != 1 || key[0] < '1' || key[0] > '9')
                return unsafe(fmt::format("the Quick Board zones name button \"{}\"; buttons are 1 to 9.", key));
        }
    }
    if (manifest.profile) {
        ORVANE_CHECK(checkChime(manifest.profile->chime, std::string("the sound settings")));
        if (manifest.profile->zones) {
            for (const auto& zone : *manifest.profile->zones) {
                const std::string where = fmt::format("the zone \"{}\"", zone.name);
                for (auto channel : zone.channels) {
                    if (channel < 0)
                        return unsafe(fmt::format("{} names the channel {}; channels count from 0.", where, channel));
                }
                if (zone.sound)
                    ORVANE_CHECK(checkChime(zone.sound->chimeRaw, where));
            }
        }
    }
    std::error_code ec;
    // symlink_status does not follow a link, so a Chimes link with a missing target still counts
    // as present and is resolved. A folder without Chimes passes.
    if (fs::exists(fs::symlink_status(folder / "Chimes", ec)) && !resolveInside(folder, "Chimes"))
        return unsafe("its Chimes folder leads outside the export folder.");
    return {};
}

#undef ORVANE_CHECK

std::expected<TransferManifest, TransferError> readExportFolder(const fs::path& folder)
{
    // The size limit is given at opening, so an oversized manifest is turned down before readAll
    // loads it.
    auto file = FolderFile::open(folder, kManifestName, TransferError::kMaxManifestBytes);
    if (!file) {
        switch (file.error().kind) {
        case FolderFileError::Kind::missing:
            return std::unexpected(TransferError::notAnExport());
        case FolderFileError::Kind::outside:
            return unsafe("its manifest.json leads outside the export folder.");
        case FolderFileError::Kind::tooLarge:
            return std::unexpected(TransferError::tooLarge());
        case FolderFileError::Kind::notRegular:
        case FolderFileError::Kind::unreadable:
            return std::unexpected(TransferError::unreadable(file.error().description));
        }
    }
    auto bytes = file->readAll();
    if (!bytes)
        return std::unexpected(TransferError::unreadable(bytes.error()));
    auto document = json::parse(*bytes);
    if (!document)
        return std::unexpected(TransferError::undecodable(document.error().message));
    // Tested on the raw document because a newer format may not decode at all; the user then hears
    // of a newer version and not of a damaged file. A version that cannot be read as an integer is
    // left to fromJson.
    if (auto version = json::requireInt(*document, "formatVersion"); version && *version >= 2)
        return std::unexpected(TransferError::newerFormat(*version));
    auto manifest = TransferManifest::fromJson(*document);
    if (!manifest)
        return std::unexpected(TransferError::undecodable(manifest.error().message));
    if (manifest->formatVersion >= 2)
        return std::unexpected(TransferError::newerFormat(manifest->formatVersion));
    // Runs last, on the decoded values, so a caller receives only a manifest that passed these
    // checks against this same folder.
    if (auto checked = checkManifest(*manifest, folder); !checked)
        return std::unexpected(checked.error());
    return std::move(*manifest);
}

} // namespace orvane::transfer

/*
 * Makes independent copies of announcements and sequences under a free title. An announcement's
 * two audio files are copied before its row is inserted, so a failed copy leaves no row behind. A
 * sequence has no files here, and its steps go on pointing to the same announcements.
 */
#include "Orvane/base/Json.h"
#include "Orvane/base/Paths.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"

#include <fmt/format.h>

#include <QString>

#include <unordered_set>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Titles compare as text, with canonically equivalent spellings equal.
std::string canonical(const std::string& title)
{
    return QString::fromStdString(title).normalized(QString::NormalizationForm_C).toStdString();
}

} // namespace

std::string LibraryStore::copyTitle(const std::string& title)
{
    // Announcements and sequences share one set of names. Both sides of the comparison go through
    // canonical, but the title returned keeps its given spelling.
    std::unordered_set<std::string> taken;
    for (const auto& a : allAnnouncements())
        taken.insert(canonical(a->title));
    for (const auto& s : allSequences())
        taken.insert(canonical(s->title));
    const std::string first = title + " copy";
    if (!taken.contains(canonical(first)))
        return first;
    // If "Bell copy" is taken, "Bell copy 2" comes next, then 3. The set is finite, so the loop
    // ends. Copying "Bell copy" itself gives "Bell copy copy".
    for (std::int64_t n = 2;; ++n) {
        std::string candidate = fmt::format("{} copy {}", title, n);
        if (!taken.contains(canonical(candidate)))
            return candidate;
    }
}

std::expected<std::string, LibraryFileError> LibraryStore::copyAudioFile(std::string_view storedPath,
                                                                         std::string_view folder, const QUuid& id)
{
    const auto source = audioFile(storedPath);
    if (!source)
        return std::unexpected(source.error());
    // Without a slash find_last_of gives npos, and adding one wraps to zero, so the whole path is
    // the name.
    const std::string_view name = storedPath.substr(storedPath.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    // "Originals/bell.wav" gives "wav". Searching only the last part keeps a dot in a folder name
    // from being taken for the extension.
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    std::string newPath = fmt::format("{}/{}.{}", folder, json::uuidText(id), extension);
    const auto destination = resolveInside(audioFolder(), newPath);
    if (!destination)
        return std::unexpected(LibraryFileError{describe(destination.error())});
    std::error_code ec;
    // With copy_options::none an existing destination is an error and is not overwritten.
    fs::copy_file(*source, *destination, fs::copy_options::none, ec);
    if (ec)
        return std::unexpected(LibraryFileError{"Couldn't copy \"" + std::string(storedPath) + "\": " + ec.message()});
    return newPath;
}

std::expected<Live<Announcement>, LibraryFileError> LibraryStore::duplicateAnnouncement(const Announcement& original)
{
    // One new id names the row and both files, so the copies can be matched to their announcement.
    const QUuid id = QUuid::createUuid();
    auto source = copyAudioFile(original.sourceFile, "Originals", id);
    if (!source)
        return std::unexpected(source.error());
    auto cache = copyAudioFile(original.cacheFile, "Cache", id);
    if (!cache) {
        // The copy of the source file belongs to no row: take it away again.
        std::error_code ec;
        if (auto made = audioFile(*source))
            fs::remove(*made, ec);
        return std::unexpected(cache.error());
    }
    // Everything not reset below is carried over, including notes, gain and content hash. The slot
    // is cleared so that the copy does not claim the original's Quick Board button.
    Announcement copy = original;
    copy.id = id;
    copy.title = copyTitle(original.title);
    copy.sourceFile = *source;
    copy.cacheFile = *cache;
    copy.createdAt = clock_.now();
    copy.lastPlayedAt.reset();
    copy.quickBoardSlot.reset();
    auto row = context_->insert(std::move(copy));
    save();
    return row;
}

Live<PlaySequence> LibraryStore::duplicateSequence(const PlaySequence& original)
{
    std::string title = copyTitle(original.title);
    auto list = steps(original);
    // Steps need ids of their own, or the copy and the original would hold steps with the same id.
    for (auto& step : list)
        step.id = QUuid::createUuid();
    auto row = context_->insert(PlaySequence::make(QUuid::createUuid(), std::move(title), original.notes,
                                                   original.chimeRaw, list, std::nullopt, clock_.now()));
    save();
    return row;
}

} // namespace orvane

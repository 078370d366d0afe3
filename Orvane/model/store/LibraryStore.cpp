/*
 * Opens the library folder and its database, and offers the fetches, saves and clean-up that the
 * rest of the program uses. migrateFormerLibrary belongs before open, because open refuses a
 * folder whose store still has its former name. After that, changes are made in context_ and reach
 * the database through save, which also tells the observers. Most fetches answer a failure with an
 * empty result, while currentProfile falls back step by step until it has a profile to give.
 */
#include "Orvane/model/store/LibraryStore.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/base/Json.h"
#include "Orvane/base/Paths.h"
#include "Orvane/base/SystemLog.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/sound/PresetStore.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/store/StoreConnection.h"
#include "Orvane/model/values/SequenceStep.h"

#include <QDateTime>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogCategory = "store";

// Renames "Ludmere.store" and its companions to the new names as one step: the companions
// first and the store last, and when one rename fails the ones already done are undone, so
// the folder never holds a store whose WAL went elsewhere. A file under a new name that is
// already there ends the renaming before anything is renamed (a rename would replace it);
// with `quietWhenBothExist`, a folder holding both stores is left as it is without a failure
// (a later launch, where the conflict was reported when the folder moved). Returns whether
// anything was renamed.
std::expected<bool, std::string> renameFormerStoreFiles(const fs::path& folder, bool quietWhenBothExist)
{
    const fs::path former = folder / LibraryStore::kFormerStoreFileName;
    const fs::path current = folder / LibraryStore::kStoreFileName;
    std::error_code ec;
    // symlink_status is used throughout so that a link counts as present even if its target is
    // missing.
    if (!fs::exists(fs::symlink_status(former, ec)))
        return false;
    if (quietWhenBothExist && fs::exists(fs::symlink_status(current, ec)))
        return false;
    // All three names are checked before the first rename, so a conflict over the -wal file alone
    // leaves the folder untouched.
    for (const char* suffix : {"", "-shm", "-wal"}) {
        fs::path from = former;
        from += suffix;
        fs::path to = current;
        to += suffix;
        if (fs::exists(fs::symlink_status(from, ec)) && fs::exists(fs::symlink_status(to, ec)))
            return std::unexpected("renaming " + from.filename().string() + ": " + to.filename().string() +
                                   " already exists");
    }
    std::vector<std::pair<fs::path, fs::path>> done;
    // The main file goes last because its former name is what a later call looks for. As long as
    // it is there, an interrupted renaming can be taken up again.
    for (const char* suffix : {"-wal", "-shm", ""}) {
        fs::path from = former;
        from += suffix;
        fs::path to = current;
        to += suffix;
        // Companion files may be missing, for instance after the database was closed in good
        // order, and that is no failure.
        if (!fs::exists(fs::symlink_status(from, ec)))
            continue;
        fs::rename(from, to, ec);
        if (ec) {
            const std::string why = "renaming " + from.filename().string() + ": " + ec.message();
            // Undone in reverse order. A failure while undoing is ignored, and the caller gets the
            // reason of the first one.
            for (auto it = done.rbegin(); it != done.rend(); ++it) {
                std::error_code back;
                fs::rename(it->second, it->first, back);
            }
            return std::unexpected(why);
        }
        done.emplace_back(from, to);
    }
    return true;
}

// Tells keys that belong to the system from the program's own, so that migrateFormerLibrary leaves
// them out. The match is case-sensitive and by prefix only: "NSWindow" is reserved, "nsWindow" is
// not.
bool hasReservedPrefix(const std::string& key)
{
    for (std::string_view prefix : {"NS", "Apple", "com.apple", "AK"})
        if (key.starts_with(prefix))
            return true;
    return false;
}

TimePoint calendarDaysBefore(TimePoint now, std::int64_t days)
{
    using namespace std::chrono;
    const qint64 ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // Days are counted on the local calendar, not as 24 hours each. One day back across a change
    // to or from summer time is 23 or 25 hours, at the same time of day.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).addDays(-days);
    return TimePoint(duration_cast<TimePoint::duration>(milliseconds(local.toMSecsSinceEpoch())));
}

// The last resort of currentProfile when the store gives no profile. It has a new id on each call
// and is never inserted.
OutputProfile flatProfile()
{
    OutputProfile p;
    p.id = QUuid::createUuid();
    p.name = "Flat";
    p.deviceUID = "";
    p.channelMap = {0, 1};
    p.chimeRaw = "builtin:threeToneRising";
    p.preRollGapMS = 600;
    if (auto text = json::dumpCompact(ProcessingChain::flat().toJson()))
        p.processingData = QByteArray::fromStdString(*text);
    p.isolationRaw = "routing";
    p.lockdownHog = true;
    p.lockdownSilenceMac = false;
    p.lockdownFocus = false;
    p.isCurrent = true;
    return p;
}

} // namespace

// ---- LibraryItem ---------------------------------------------------------------------------------

QUuid LibraryItem::id() const
{
    // An item holds either an announcement or a sequence, so whatever isn't the first is read as
    // the second. The same holds for the two methods below.
    return isAnnouncement() ? announcement()->id : sequence()->id;
}

const std::string& LibraryItem::title() const
{
    return isAnnouncement() ? announcement()->title : sequence()->title;
}

// Changes the row in the context only; the caller has to save. An empty slot takes the item off
// the board, and other items on the same slot are not cleared here.
void LibraryItem::setQuickBoardSlot(ModelContext& context, std::optional<std::int64_t> slot) const
{
    if (isAnnouncement())
        context.modify(announcement(), [&](Announcement& a) { a.quickBoardSlot = slot; });
    else
        context.modify(sequence(), [&](PlaySequence& s) { s.quickBoardSlot = slot; });
}

// ---- location and the former library -----------------------------------------------------------

fs::path LibraryStore::applicationSupportFolder()
{
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString());
}

fs::path LibraryStore::defaultBaseURL()
{
    return applicationSupportFolder() / "Orvane";
}

fs::path LibraryStore::formerDefaultsFile()
{
    return Defaults::standardFile(std::string(kFormerDefaultsDomain));
}

// Works in two independent parts: first the folder with its store files, then the settings. A
// failure in the first is logged and leaves moved false, but the settings are still copied.
LibraryStore::FormerLibraryMove LibraryStore::migrateFormerLibrary(const fs::path& applicationSupport,
                                                                   const fs::path& libraryFolder, Defaults& standard,
                                                                   const Defaults* former)
{
    FormerLibraryMove result;
    std::error_code ec;
    const fs::path formerFolder = applicationSupport / kFormerFolderName;
    std::string failure;
    bool changed = false;
    // The folder is moved only if nothing at all is at the new place, so an existing library is
    // never merged with or replaced.
    if (fs::is_directory(formerFolder, ec) && !fs::exists(fs::symlink_status(libraryFolder, ec))) {
        fs::rename(formerFolder, libraryFolder, ec);
        if (ec)
            failure = "moving the folder: " + ec.message();
        else
            changed = true;
    }
    // Also finishes a renaming that failed on an earlier launch.
    if (failure.empty() && fs::is_directory(libraryFolder, ec)) {
        // If the folder was moved just now, two stores side by side are reported as a failure. On
        // a later launch changed is still false here and the same state passes quietly.
        const auto renamed = renameFormerStoreFiles(libraryFolder, /*quietWhenBothExist=*/!changed);
        if (!renamed)
            failure = renamed.error();
        else
            changed = changed || *renamed;
    }
    if (!failure.empty())
        systemLog(kLogCategory, "Orvane: couldn't move the old Ludmere library: " + failure);
    result.moved = failure.empty() && changed;

    // A flag that is absent or false both let the copy run. With no former settings given the flag
    // stays unset, so a later call can still copy them.
    if (standard.boolValue(std::string(kMigratedFlagKey)) != true && former) {
        Json values = Json::object();
        // A file that is missing, unreadable or not a JSON object leaves values empty. The flag is
        // set below even then, and the copy is not tried again.
        if (const auto text = readWholeFile(former->file()))
            if (auto parsed = json::parse(*text); parsed && parsed->is_object())
                values = std::move(*parsed);
        for (const auto& [key, value] : values.items()) {
            // Settings already made under the new name win over the old ones.
            if (hasReservedPrefix(key) || standard.contains(key))
                continue;
            if (standard.set(key, value))
                ++result.keysCopied;
        }
        standard.set(std::string(kMigratedFlagKey), true);
    }
    return result;
}

// ---- opening -------------------------------------------------------------------------------------

LibraryStore::LibraryStore(fs::path baseURL, bool inMemory, const Clock& clock,
                           std::unique_ptr<StoreConnection> connection)
    : baseURL_(std::move(baseURL)),
      inMemory_(inMemory),
      clock_(clock),
      connection_(std::move(connection)),
      context_(std::make_unique<ModelContext>(connection_->database()))
{
}

LibraryStore::~LibraryStore()
{
    // The context was built on the connection's database, so it has to go while that connection
    // still exists.
    context_.reset();
    connection_.reset();
}

std::expected<std::unique_ptr<LibraryStore>, StoreError> LibraryStore::open(fs::path baseURL, bool inMemory,
                                                                            const Clock& clock)
{
    // The folders are made for an in-memory store too: only the database stays off the disk, audio
    // and presets still live under baseURL.
    for (const fs::path& folder : {baseURL, baseURL / "Audio" / "Originals", baseURL / "Audio" / "Cache",
                                   baseURL / "Audio" / "Chimes", baseURL / "Presets"}) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            return std::unexpected(StoreError{"couldn't create the folder " + folder.string() + ": " + ec.message()});
    }
    const fs::path file = baseURL / kStoreFileName;
    if (!inMemory) {
        // A show left under the former name that could not be renamed yet: opening would put an
        // empty store beside it and stop the renaming for good.
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(file, ec)) &&
            fs::exists(fs::symlink_status(baseURL / kFormerStoreFileName, ec)))
            return std::unexpected(StoreError{"the library folder still holds " + std::string(kFormerStoreFileName) +
                                              ", which has not been renamed; not opening an empty store over it"});
    }
    auto connection = StoreConnection::open(inMemory ? QString::fromLatin1(StoreConnection::kInMemory)
                                                     : QString::fromStdString(file.string()));
    if (!connection)
        return std::unexpected(connection.error());
    std::unique_ptr<LibraryStore> store(new LibraryStore(std::move(baseURL), inMemory, clock, std::move(*connection)));
    // A store is handed out only once it has a current profile. If that fails, the unique_ptr
    // closes everything again.
    if (auto seeded = store->ensureDefaultProfile(); !seeded)
        return std::unexpected(seeded.error());
    return store;
}

// Handles three cases: a current profile exists and nothing is written; profiles exist but none is
// current, and the first fetched becomes it; or there are none, and one is built from the default
// preset and saved.
std::expected<void, StoreError> LibraryStore::ensureDefaultProfile()
{
    const auto profiles = context_->fetch<OutputProfile>();
    if (!profiles)
        return std::unexpected(profiles.error());
    if (std::any_of(profiles->begin(), profiles->end(), [](const auto& p) { return p->isCurrent; }))
        return {};
    if (!profiles->empty()) {
        context_->modify(profiles->front(), [](OutputProfile& p) { p.isCurrent = true; });
        return context_->save();
    }
    const auto presets = PresetStore::builtInPresets();
    const auto preset =
        std::find_if(presets.begin(), presets.end(), [](const auto& p) { return p.name == kDefaultProfileName; });
    if (preset == presets.end())
        return std::unexpected(StoreError{"the built-in preset " + std::string(kDefaultProfileName) + " is missing"});
    // The chain is encoded before the row is built, so a failure leaves nothing inserted in the
    // context.
    const auto chain = json::dumpCompact(preset->chain.toJson());
    if (!chain)
        return std::unexpected(StoreError{"encoding the default sound chain: " + chain.error().message});
    OutputProfile p;
    p.id = QUuid::createUuid();
    p.name = std::string(kDefaultProfileName);
    p.deviceUID = "";
    p.channelMap = {0, 1};
    p.chimeRaw = "builtin:threeToneRising";
    p.preRollGapMS = 600;
    p.processingData = QByteArray::fromStdString(*chain);
    p.presetName = std::string(kDefaultProfileName);
    p.isolationRaw = "routing";
    p.lockdownHog = true;
    p.lockdownSilenceMac = false;
    p.lockdownFocus = false;
    p.isCurrent = true;
    context_->insert(std::move(p));
    return context_->save();
}

// Removes the parked files of every delete. An undo after this still restores the rows, but not
// their audio. Errors are ignored.
void LibraryStore::emptyTrash()
{
    std::error_code ec;
    fs::remove_all(trashFolder(), ec);
}

// An empty path asks about the Audio folder itself. Unlike audioFile this accepts folders as well
// and follows links, so a true answer does not mean that audioFile will return the path.
bool LibraryStore::audioFileExists(std::string_view relativePath) const
{
    std::error_code ec;
    if (relativePath.empty())
        return fs::exists(audioFolder(), ec);
    const auto resolved = resolveInside(audioFolder(), relativePath);
    return resolved && fs::exists(*resolved, ec);
}

// ---- profile, saving, events ---------------------------------------------------------------------

Live<OutputProfile> LibraryStore::currentProfile()
{
    // Takes the first profile marked current, otherwise the first in the list, and null only for
    // an empty list.
    auto pick = [](const std::vector<Live<OutputProfile>>& list) -> Live<OutputProfile> {
        for (const auto& p : list)
            if (p->isCurrent)
                return p;
        return list.empty() ? nullptr : list.front();
    };
    std::vector<Live<OutputProfile>> profiles;
    if (auto fetched = context_->fetch<OutputProfile>())
        profiles = std::move(*fetched);
    else
        systemLog(kLogCategory, "Orvane profile fetch failed: " + fetched.error().message);
    Live<OutputProfile> answer = pick(profiles);
    // A failed fetch and an empty table look the same here. The profile from the last call is
    // preferred to creating a new one, so a passing read error doesn't change the sound.
    if (!answer && lastProfile_)
        answer = lastProfile_;
    // Reached only when no earlier call left a profile. The result of the seeding is ignored
    // because the second fetch shows whether it worked.
    if (!answer) {
        (void)ensureDefaultProfile();
        if (auto again = context_->fetch<OutputProfile>())
            answer = pick(*again);
    }
    if (!answer)
        answer = std::make_shared<const OutputProfile>(flatProfile()); // detached: nothing done to it is stored
    // The detached profile is remembered as well, so repeated calls without a readable store
    // return the same one with the same id.
    lastProfile_ = answer;
    return answer;
}

// Writes everything pending in the context, not just the caller's last change. A success clears
// the stored failure and runs the observers; a failure is logged, kept in saveFailure_ and passed
// to onSaveFailure_, and the observers are not called.
bool LibraryStore::save()
{
    const auto saved = context_->save();
    if (saved) {
        saveFailure_.reset();
        // A copy: an observer may add or remove observers.
        const auto observers = saveObservers_;
        // An observer removed during this round is still called once, and one added is first
        // called at the next save. An observer that itself calls save would start this loop again.
        for (const auto& [id, observer] : observers)
            observer();
        return true;
    }
    systemLog(kLogCategory, "Orvane store save failed: " + saved.error().message);
    saveFailure_ = saved.error().message;
    if (onSaveFailure_)
        onSaveFailure_(saved.error().message);
    return false;
}

LibraryStore::SaveObserverID LibraryStore::addSaveObserver(std::function<void()> observer)
{
    // Ids come from a counter that only goes up, so an old id never removes a newer observer.
    const SaveObserverID id = nextSaveObserverID_++;
    saveObservers_.emplace_back(id, std::move(observer));
    return id;
}

void LibraryStore::removeSaveObserver(SaveObserverID id)
{
    std::erase_if(saveObservers_, [id](const auto& entry) { return entry.first == id; });
}

Live<SystemEvent> LibraryStore::logSystemEvent(std::string title, SystemEventOutcome outcome, std::string source,
                                               std::string detail)
{
    // Saves at once, and with it any other change waiting in the context. Code that wants its own
    // changes saved separately must do so before logging, as deleteItems does.
    auto row = context_->insert(SystemEvent{QUuid::createUuid(), clock_.now(), std::move(title),
                                            std::string(rawValue(outcome)), std::move(source), std::move(detail)});
    save();
    return row;
}

// Reads the setting in whatever type it was stored, trying whole number, real number, boolean and
// text in turn. A missing key means 400 days. A value that can't be read gives 0, which
// pruneOldEvents takes as keeping everything.
std::int64_t LibraryStore::logRetentionDays(const Defaults& defaults)
{
    const std::string key(kRetentionKey);
    if (!defaults.contains(key))
        return 400;
    if (auto i = defaults.intValue(key))
        return *i;
    // The fraction is cut off, so 30.9 gives 30 and 0.5 gives 0. Infinity and NaN must be kept out
    // because converting them to an integer is undefined.
    if (auto d = defaults.doubleValue(key); d && std::isfinite(*d))
        return std::int64_t(*d);
    if (auto b = defaults.boolValue(key))
        return *b ? 1 : 0;
    if (auto s = defaults.stringValue(key)) {
        bool ok = false;
        // The whole text must be a number once the spaces around it are trimmed: " 90 " gives 90,
        // "90 days" gives 0.
        const qlonglong v = QString::fromStdString(*s).trimmed().toLongLong(&ok);
        return ok ? std::int64_t(v) : 0;
    }
    return 0;
}

std::size_t LibraryStore::pruneOldEvents(std::int64_t days)
{
    // Zero and negative values switch the pruning off. Without this check a negative number would
    // put the cutoff in the future and remove all events.
    if (days <= 0)
        return 0;
    const TimePoint cutoff = calendarDaysBefore(clock_.now(), days);
    std::size_t removed = 0;
    // An event exactly at the cutoff stays. The request works for both event types because each
    // has an "at" attribute.
    const FetchRequest older{{Condition{"at", cutoff, Comparison::less}}, {}, {}};
    if (auto rows = context_->fetch<PlaybackEvent>(older)) {
        for (const auto& r : *rows)
            context_->remove(r);
        removed += rows->size();
    }
    if (auto rows = context_->fetch<SystemEvent>(older)) {
        for (const auto& r : *rows)
            context_->remove(r);
        removed += rows->size();
    }
    save();
    return removed;
}

// ---- fetches -------------------------------------------------------------------------------------

template <typename E> std::vector<Live<E>> LibraryStore::fetchOrEmpty(const FetchRequest& request)
{
    // The error is dropped here, so callers can't tell a failed fetch from one that found nothing.
    auto found = context_->fetch<E>(request);
    return found ? std::move(*found) : std::vector<Live<E>>{};
}

template <typename E> Live<E> LibraryStore::fetchFirst(std::vector<Condition> where)
{
    // The limit of one comes without a sort key. If several rows match, which one is returned is
    // not determined here.
    auto found = fetchOrEmpty<E>(FetchRequest{std::move(where), {}, 1});
    return found.empty() ? nullptr : found.front();
}

std::vector<Live<Announcement>> LibraryStore::allAnnouncements()
{
    return fetchOrEmpty<Announcement>({{}, {SortKey{"title", true, true}}, {}});
}

std::vector<Live<PlaySequence>> LibraryStore::allSequences()
{
    return fetchOrEmpty<PlaySequence>({{}, {SortKey{"title", true, true}}, {}});
}

std::vector<Live<Cue>> LibraryStore::allCues()
{
    return fetchOrEmpty<Cue>({{}, {SortKey{"createdAt"}}, {}});
}

Live<Announcement> LibraryStore::announcementWithID(const QUuid& id)
{
    return fetchFirst<Announcement>({Condition{"id", id}});
}

Live<PlaySequence> LibraryStore::sequenceWithID(const QUuid& id)
{
    return fetchFirst<PlaySequence>({Condition{"id", id}});
}

Live<Announcement> LibraryStore::announcementOnSlot(std::int64_t slot)
{
    return fetchFirst<Announcement>({Condition{"quickBoardSlot", slot}});
}

std::optional<LibraryItem> LibraryStore::itemOnSlot(std::int64_t slot)
{
    // If an announcement and a sequence hold the same slot, the announcement wins.
    if (auto a = announcementOnSlot(slot))
        return LibraryItem{a};
    if (auto s = fetchFirst<PlaySequence>({Condition{"quickBoardSlot", slot}}))
        return LibraryItem{s};
    return std::nullopt;
}

Live<Announcement> LibraryStore::announcementWithContentHash(const std::string& hash)
{
    return fetchFirst<Announcement>({Condition{"contentHash", hash}});
}

std::vector<Live<Cue>> LibraryStore::cuesForAnnouncement(const QUuid& id)
{
    // Despite its name this also finds the cues of a sequence when given a sequence's id;
    // deleteItems relies on that.
    return fetchOrEmpty<Cue>({{Condition{"announcementID", id}}, {}, {}});
}

std::vector<Live<Cue>> LibraryStore::cuesForAnnouncements(const std::vector<QUuid>& ids)
{
    std::vector<Live<Cue>> out;
    for (const auto& id : ids) {
        // One fetch for each id, with the results in the order of ids. An id listed twice gives
        // its cues twice.
        auto cues = cuesForAnnouncement(id);
        out.insert(out.end(), cues.begin(), cues.end());
    }
    return out;
}

std::vector<Live<PlaySequence>> LibraryStore::sequencesUsingAnnouncement(const QUuid& id)
{
    // The steps lie inside each sequence's stored data, so all sequences are fetched and filtered
    // here. The title order of allSequences is kept.
    auto all = allSequences();
    std::erase_if(all, [&](const auto& s) {
        const auto list = steps(*s);
        return std::none_of(list.begin(), list.end(), [&](const SequenceStep& st) { return st.announcementID == id; });
    });
    return all;
}

// ---- zones ---------------------------------------------------------------------------------------

std::vector<Live<ZoneOutput>> LibraryStore::zoneOutputs(const QUuid& profileID)
{
    return fetchOrEmpty<ZoneOutput>({{Condition{"profileID", profileID}}, {SortKey{"order"}}, {}});
}

Live<ZoneTarget> LibraryStore::zoneTarget(ZoneTargetKind kind, const std::string& key)
{
    // Kind and key together identify a target, so the same key may be used under different kinds.
    return fetchFirst<ZoneTarget>({Condition{"kindRaw", std::string(rawValue(kind))}, Condition{"key", key}});
}

void LibraryStore::setZoneTarget(const std::vector<QUuid>& zoneIDs, ZoneTargetKind kind, const std::string& key)
{
    // A target without zones is stored as no row at all. An empty list removes the existing row,
    // or does nothing if there is none, though save still runs.
    if (auto existing = zoneTarget(kind, key)) {
        if (zoneIDs.empty())
            context_->remove(existing);
        else
            context_->modify(existing, [&](ZoneTarget& t) { t.zoneIDs = zoneIDs; });
    } else if (!zoneIDs.empty()) {
        context_->insert(ZoneTarget{QUuid::createUuid(), std::string(rawValue(kind)), key, zoneIDs});
    }
    save();
}

std::vector<Live<Zone>> LibraryStore::legacyZones(const QUuid& profileID)
{
    return fetchOrEmpty<Zone>({{Condition{"profileID", profileID}}, {SortKey{"order"}}, {}});
}

std::vector<Live<ZoneDevice>> LibraryStore::legacyZoneDevices(const QUuid& profileID)
{
    return fetchOrEmpty<ZoneDevice>({{Condition{"profileID", profileID}}, {SortKey{"order"}}, {}});
}

// Turns the old zone and device rows of one profile into ZoneOutput rows, then removes the old
// ones. With nothing old to convert it returns without a save, so it can be called repeatedly.
void LibraryStore::migrateLegacyZones(const QUuid& profileID, const std::string& paDeviceUID,
                                      const std::string& paDeviceName)
{
    const auto zones = legacyZones(profileID);
    const auto devices = legacyZoneDevices(profileID);
    if (zones.empty() && devices.empty())
        return;
    // Outputs that already exist are left alone, and the old rows then stay in the store too.
    if (!zoneOutputs(profileID).empty())
        return;
    // With two or more devices, each becomes an output of its own with an empty channel list. With
    // one or none, the zones are taken as channel groups of the PA device: three zones and one
    // device give three outputs on paDeviceUID, and the single device row is dropped.
    if (devices.size() >= 2) {
        for (const auto& d : devices)
            context_->insert(
                ZoneOutput{d->id, profileID, d->zoneName, d->deviceUID, d->deviceName, {}, d->order, std::nullopt});
    } else {
        for (const auto& z : zones)
            context_->insert(
                ZoneOutput{z->id, profileID, z->name, paDeviceUID, paDeviceName, z->channels, z->order, std::nullopt});
    }
    // The old rows go only after the new ones are inserted from their values. The new rows carry
    // the same ids, so anything that refers to a zone by id still finds its output.
    for (const auto& z : zones)
        context_->remove(z);
    for (const auto& d : devices)
        context_->remove(d);
    save();
}

} // namespace orvane

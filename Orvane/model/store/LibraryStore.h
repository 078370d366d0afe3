#pragma once
// The library: the folder that holds the show's audio and presets, and the store beside it
// through which every subsystem fetches, changes and saves the show.
//
// After opening, nothing here throws or returns an error to the caller: a failed save is
// logged ("Orvane store save failed: ...") and its changes stay pending for the next save; a
// failed fetch reads as nothing found. Main thread only.

#include "Orvane/base/Clock.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/LegacyZone.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/store/LibraryFileError.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/store/StoreError.h"
#include "Orvane/model/values/SystemEventOutcome.h"
#include "Orvane/model/zones/ZoneTarget.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class Defaults;
class StoreConnection;
struct ChimeChoice;
struct DeletionImpact;
struct LibraryDeletion;

class LibraryStore {
public:
    static constexpr std::string_view kStoreFileName = "Orvane.store";
    static constexpr std::string_view kFormerStoreFileName = "Ludmere.store";
    static constexpr std::string_view kFormerFolderName = "Ludmere";
    static constexpr std::string_view kFormerDefaultsDomain = "com.qandor.ludmere";
    static constexpr std::string_view kMigratedFlagKey = "migratedFromLudmere";
    static constexpr std::string_view kRetentionKey = "logRetentionDays";
    static constexpr std::string_view kDefaultProfileName = "VOD AUX1 (Kestrelton)";

    // ---- location and the former product's library ----------------------------------------

    // The user's data folder ("Application Support") and the library folder inside it.
    static std::filesystem::path applicationSupportFolder();
    static std::filesystem::path defaultBaseURL();

    struct FormerLibraryMove {
        bool moved = false;
        int keysCopied = 0;
    };
    // The former product's defaults: Defaults over this file, when it exists, is the `former`
    // argument below (null when it does not).
    static std::filesystem::path formerDefaultsFile();

    // Moves "Ludmere" to the library folder when only the former exists, then renames its
    // store files all together (companions first, the store last; undone if one fails), and
    // retries the renaming on a later launch while "Ludmere.store" is still there without an
    // "Orvane.store". Copies the former defaults once. Never fails outward.
    static FormerLibraryMove migrateFormerLibrary(const std::filesystem::path& applicationSupport,
                                                  const std::filesystem::path& libraryFolder, Defaults& standard,
                                                  const Defaults* former);

    // ---- opening -----------------------------------------------------------------------------

    // Creates the folders, opens (or creates, or migrates) the store and makes sure a current
    // output profile exists. In memory, the folders are made but no store file.
    static std::expected<std::unique_ptr<LibraryStore>, StoreError> open(std::filesystem::path baseURL, bool inMemory,
                                                                         const Clock& clock);
    ~LibraryStore();
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    const std::filesystem::path& baseURL() const { return baseURL_; }
    std::filesystem::path audioFolder() const { return baseURL_ / "Audio"; }
    std::filesystem::path originalsFolder() const { return audioFolder() / "Originals"; }
    std::filesystem::path cacheFolder() const { return audioFolder() / "Cache"; }
    std::filesystem::path chimesFolder() const { return audioFolder() / "Chimes"; }
    std::filesystem::path trashFolder() const { return audioFolder() / "Trash"; }
    std::filesystem::path presetsFolder() const { return baseURL_ / "Presets"; }
    std::filesystem::path storeFile() const { return baseURL_ / kStoreFileName; }
    bool isInMemory() const { return inMemory_; }

    // The one context through which the show is read and changed.
    ModelContext& context() { return *context_; }

    std::expected<void, StoreError> ensureDefaultProfile();
    // Removes Audio/Trash with everything in it; failures are ignored.
    void emptyTrash();
    // True when Audio/<relativePath> exists; "" asks for the Audio folder itself. A path that
    // would leave the Audio folder is never found.
    bool audioFileExists(std::string_view relativePath) const;

    // ---- profile, saving, events -------------------------------------------------------------

    // The first current profile, else the first profile, else the last one returned, else a
    // newly seeded one, else a detached "Flat" profile. Never null.
    Live<OutputProfile> currentProfile();
    const Live<OutputProfile>& lastProfile() const { return lastProfile_; }

    // Writes every pending change. On failure: one system log line, the handler is told, the
    // changes stay pending, and saveFailure() holds the description until a save succeeds.
    // Returns whether everything was written.
    bool save();
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }
    // Called with the error's description at every failed save (the operator log).
    void setSaveFailureHandler(std::function<void(const std::string&)> handler) { onSaveFailure_ = std::move(handler); }
    // Called after every successful save, on the saving thread (the main thread), in the order
    // added. An observer may save again; it is then called again after that save.
    using SaveObserverID = std::uint64_t;
    SaveObserverID addSaveObserver(std::function<void()> observer);
    void removeSaveObserver(SaveObserverID id);

    // The only writer of SystemEvent rows: inserts one and saves the whole context.
    Live<SystemEvent> logSystemEvent(std::string title, SystemEventOutcome outcome, std::string source,
                                     std::string detail);

    // The value under "logRetentionDays", 400 when nothing is stored there, 0 when it does not
    // read as an integer.
    static std::int64_t logRetentionDays(const Defaults& defaults);
    // Deletes play log and system event rows from before `days` calendar days ago, then saves.
    // 0 or less keeps everything. Returns how many rows went.
    std::size_t pruneOldEvents(std::int64_t days);

    // ---- fetches (none fails: failure reads as nothing found) ---------------------------------

    std::vector<Live<Announcement>> allAnnouncements();
    std::vector<Live<PlaySequence>> allSequences();
    std::vector<Live<Cue>> allCues();
    Live<Announcement> announcementWithID(const QUuid& id);
    Live<PlaySequence> sequenceWithID(const QUuid& id);
    Live<Announcement> announcementOnSlot(std::int64_t slot);
    std::optional<LibraryItem> itemOnSlot(std::int64_t slot);
    Live<Announcement> announcementWithContentHash(const std::string& hash);
    std::vector<Live<Cue>> cuesForAnnouncement(const QUuid& id);
    std::vector<Live<Cue>> cuesForAnnouncements(const std::vector<QUuid>& ids);
    std::vector<Live<PlaySequence>> sequencesUsingAnnouncement(const QUuid& id);

    // ---- zones -------------------------------------------------------------------------------

    std::vector<Live<ZoneOutput>> zoneOutputs(const QUuid& profileID);
    Live<ZoneTarget> zoneTarget(ZoneTargetKind kind, const std::string& key);
    // Replaces, deletes or adds the one target of the cue or slot, then saves.
    void setZoneTarget(const std::vector<QUuid>& zoneIDs, ZoneTargetKind kind, const std::string& key);
    std::vector<Live<Zone>> legacyZones(const QUuid& profileID);
    std::vector<Live<ZoneDevice>> legacyZoneDevices(const QUuid& profileID);
    // Moves one profile's older zone rows into ZoneOutput rows that keep their ids: two or more
    // zone devices become whole-box zones, otherwise the channel groups become zones on the PA
    // device (paDeviceUID, paDeviceName). The older rows are then deleted and the store saved.
    // Does nothing when there are no older rows or the profile already has zone outputs.
    void migrateLegacyZones(const QUuid& profileID, const std::string& paDeviceUID, const std::string& paDeviceName);

    // ---- deleting, undoing and duplicating items ---------------------------------------------

    // The regular file at Audio/<relativePath>. Refused: an empty or absolute path, one with a
    // ".." component or leading outside the Audio folder, and anything but a regular file there.
    std::expected<std::filesystem::path, LibraryFileError> audioFile(std::string_view relativePath) const;
    // The file of a custom chime, checked as above; built-in chimes and no chime have none.
    std::expected<std::filesystem::path, LibraryFileError> chimeFile(const ChimeChoice& chime) const;

    // Deletes the items with their cues and the steps of other sequences that play a deleted
    // announcement, parks the announcements' audio in a new trash folder, logs and saves.
    LibraryDeletion deleteItems(const std::set<QUuid>& announcementIDs, const std::set<QUuid>& sequenceIDs);
    // Puts back everything the record holds, with the same ids and bytes; logs and saves.
    void undoDelete(const LibraryDeletion& record);
    // What deleting these items would also take away. Reads only.
    DeletionImpact deletionImpact(const std::set<QUuid>& announcementIDs, const std::set<QUuid>& sequenceIDs);

    // "<title> copy", else "<title> copy 2", "... copy 3": the first no announcement or sequence has.
    std::string copyTitle(const std::string& title);
    // Copies Audio/<storedPath> to Audio/<folder>/<ID>.<extension>; returns the new stored path.
    std::expected<std::string, LibraryFileError> copyAudioFile(std::string_view storedPath, std::string_view folder,
                                                               const QUuid& id);
    // A copy with files of its own, a free title, no slot, never played; saved.
    std::expected<Live<Announcement>, LibraryFileError> duplicateAnnouncement(const Announcement& original);
    // A copy whose steps have new ids, under a free title; saved.
    Live<PlaySequence> duplicateSequence(const PlaySequence& original);

private:
    LibraryStore(std::filesystem::path baseURL, bool inMemory, const Clock& clock,
                 std::unique_ptr<StoreConnection> connection);

    template <typename E> std::vector<Live<E>> fetchOrEmpty(const FetchRequest& request);
    template <typename E> Live<E> fetchFirst(std::vector<Condition> where);

    std::filesystem::path baseURL_;
    bool inMemory_;
    const Clock& clock_;
    std::unique_ptr<StoreConnection> connection_;
    std::unique_ptr<ModelContext> context_;
    Live<OutputProfile> lastProfile_;
    std::optional<std::string> saveFailure_;
    std::function<void(const std::string&)> onSaveFailure_;
    std::vector<std::pair<SaveObserverID, std::function<void()>>> saveObservers_;
    SaveObserverID nextSaveObserverID_ = 1;
};

} // namespace orvane

#pragma once
// The logic of the inspector of one schedule: its rule draft (opening writes nothing; only a
// valid, changed rule is saved), what it plays, on/off, the chime text, and the four actions
// (preview here, play on the PA, skip the rest of today, delete). While the setup is locked the
// edits and the delete are refused; the operational actions stay. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/ui/schedule/CueDraft.h"
#include "Orvane/ui/schedule/SchedulePickers.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;
class ScheduleApp;
class ScheduleAudition;
struct Announcement;
struct Cue;
struct LibraryItem;
struct PlaySequence;

class CueInspectorModel {
public:
    CueInspectorModel(LibraryStore& store, ScheduleApp& app, ScheduleAudition& audition, const Calendar& calendar,
                      const Clock& clock, QUuid cueID);

    void setLocked(bool locked) { locked_ = locked; }
    bool locked() const { return locked_; }
    // Called after the schedule has been deleted (the page clears its selection).
    std::function<void()> onDelete;

    // The schedule; null once it is gone.
    Live<Cue> cue();
    // Its item: the announcement with its id, else the sequence; none when missing.
    std::optional<LibraryItem> item();

    // On appear: the stored rule as the draft (the default draft when it does not decode).
    void load();
    const CueDraft& draft() const { return draft_; }
    bool loaded() const { return loaded_; }
    // An edit of the rule: the draft changes; the rule is saved when loaded, valid and
    // different from the stored one. Returns whether the store was written. Refused (false,
    // nothing changes) while locked.
    bool setDraft(CueDraft draft);

    // The "Plays" picker: the playable items, and "Missing announcement" (tagged with the
    // cue's item id) when that id is none of the listed items.
    struct PlaysPicker {
        PlayablePickerItems items;
        std::optional<PlayableItem> missing;
    };
    PlaysPicker playsPicker(const std::vector<Live<Announcement>>& announcements,
                            const std::vector<Live<PlaySequence>>& sequences);
    bool setPlays(const QUuid& itemID);
    bool setEnabled(bool enabled);
    // "Its own: <chime>" or "Default (<label>)".
    std::string chimeText(const std::vector<Live<Announcement>>& announcements,
                          const std::vector<Live<PlaySequence>>& sequences);
    // The lock footer while locked.
    std::optional<std::string> footer() const;

    bool canPlayNow() const;
    bool canDelete() const { return !locked_; }
    std::string deleteHelp() const;

    void previewOnThisMac();
    void playNowOnPA();
    // lastFiredAt = the start of today + 1 day − 1 s, saved.
    void skipRestOfToday();
    // The confirmation's "Delete": removes the schedule, saves, calls onDelete. Refused while
    // locked.
    bool deleteCue();

private:
    // Changes the stored schedule and saves; refused while locked or once it is gone.
    bool editCue(const std::function<void(Cue&)>& change);

    LibraryStore& store_;
    ScheduleApp& app_;
    ScheduleAudition& audition_;
    const Calendar& calendar_;
    const Clock& clock_;
    QUuid cueID_;
    bool locked_ = false;
    CueDraft draft_;
    bool loaded_ = false;
    // A preview waiting for the emergency-tone confirmation runs only while this model lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane

#pragma once
// The logic of the new-schedule sheet: the defaults set on appear (the first announcement, else
// the first sequence; the shown day's weekday at the next whole hour, from the earlier of the
// shown day and today), the save rule, and the stored schedule with its zones. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/ui/schedule/CueDraft.h"
#include "Orvane/ui/schedule/SchedulePickers.h"

#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;
struct Announcement;
struct PlaySequence;

class NewScheduleSheetModel {
public:
    NewScheduleSheetModel(LibraryStore& store, const Calendar& calendar, const Clock& clock,
                          std::vector<Live<Announcement>> announcements, std::vector<Live<PlaySequence>> sequences,
                          TimePoint day);

    // Told the new schedule's id after a save.
    std::function<void(const QUuid&)> onCreate;

    void appear();

    std::optional<QUuid> announcementID;
    CueDraft draft;
    std::vector<QUuid> zoneIDs;

    // No current item: emergency-tone items are not offered.
    PlayablePickerItems pickerItems() const;
    bool canSave() const;
    // Stores the schedule (and its zone target when zones were chosen), calls onCreate and
    // returns its id; nothing when it cannot be saved.
    std::optional<QUuid> save();

private:
    LibraryStore& store_;
    const Calendar& calendar_;
    const Clock& clock_;
    std::vector<Live<Announcement>> announcements_;
    std::vector<Live<PlaySequence>> sequences_;
    TimePoint day_;
};

} // namespace orvane

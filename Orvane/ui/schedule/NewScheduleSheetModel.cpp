/*
 * Fills in the form for a new schedule and writes it to the store on saving. appear() sets the
 * first choices from the day shown and the clock, and overwrites earlier values of the fields it
 * sets, so it belongs before any editing. save() then builds the rule from the draft, inserts the
 * schedule, gives it its zones and reports the new id.
 */
#include "Orvane/ui/schedule/NewScheduleSheetModel.h"

#include "Orvane/base/Json.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/schedule/WallClock.h"

#include <algorithm>

namespace orvane {

NewScheduleSheetModel::NewScheduleSheetModel(LibraryStore& store, const Calendar& calendar, const Clock& clock,
                                             std::vector<Live<Announcement>> announcements,
                                             std::vector<Live<PlaySequence>> sequences, TimePoint day)
    : draft(CueDraft::makeDefault(clock.now())),
      store_(store),
      calendar_(calendar),
      clock_(clock),
      announcements_(std::move(announcements)),
      sequences_(std::move(sequences)),
      day_(day)
{
}

void NewScheduleSheetModel::appear()
{
    const auto now = clock_.now();
    if (!announcements_.empty())
        announcementID = announcements_.front()->id;
    else if (!sequences_.empty())
        announcementID = sequences_.front()->id;
    else
        announcementID.reset();

    // The rule starts at midnight of the earlier of the shown day and today: on a Wednesday, a
    // form opened for Friday starts on Wednesday, one opened for Monday starts on Monday. If the
    // calendar gives no day, the start stays as it was.
    if (const auto first = calendar_.dayOf(std::min(day_, now))) {
        if (const auto start = calendar_.startOfDay(*first))
            draft.start = *start;
    }
    const auto shown = calendar_.dayOf(day_);
    if (shown)
        draft.weekdays = {Calendar::weekday(*shown)};
    // The next full hour, held at 23 so that it stays within the day: 14:20 gives 15:00, and 23:10
    // gives 23:00.
    draft.time = TimeOfDay{std::min(wallClockOf(now, calendar_).hour + 1, 23), 0};
    // A fallback, replaced below by the shown day at the hour just chosen when the calendar can
    // work that out.
    draft.onceAt = day_;
    if (shown) {
        if (const auto once = calendar_.instantOf(*shown, static_cast<int>(draft.time.hour), 0))
            draft.onceAt = *once;
    }
}

PlayablePickerItems NewScheduleSheetModel::pickerItems() const
{
    return PlayablePickerItems::make(store_, announcements_, sequences_, std::nullopt);
}

bool NewScheduleSheetModel::canSave() const
{
    return announcementID.has_value() && !draft.validationMessage();
}

std::optional<QUuid> NewScheduleSheetModel::save()
{
    // Also guards the use of announcementID below, which must hold a value.
    if (!canSave())
        return std::nullopt;
    const auto cue =
        store_.context().insert(Cue::make(*announcementID, draft.recurrence(), std::nullopt, clock_.now()));
    store_.save();
    // Without chosen zones no zone target is written. The callback follows this step, so its
    // receiver finds the schedule with its zones already set.
    if (!zoneIDs.empty())
        store_.setZoneTarget(zoneIDs, ZoneTargetKind::cue, json::uuidText(cue->id));
    const auto id = cue->id;
    if (onCreate)
        onCreate(id);
    return id;
}

} // namespace orvane

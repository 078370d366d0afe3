/*
 * Holds the Schedule page's state and moves it between day, selection, inspector and dialogs.
 * Adding and deleting pass through gate(), which runs the action at once or parks it until
 * codeSheetClosed() finds the lock open. Deleting takes two steps: requestDelete() only fills
 * confirmDelete, and confirmDeleteNow() removes the schedules and clears the selection.
 */
#include "Orvane/ui/schedule/SchedulePageModel.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/library/CountText.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

namespace orvane {

SchedulePageModel::SchedulePageModel(LibraryStore& store, Scheduler& scheduler, VolunteerLock& volunteer,
                                     Defaults& defaults, const Calendar& calendar, const Clock& clock)
    : store_(store),
      scheduler_(scheduler),
      volunteer_(volunteer),
      defaults_(defaults),
      calendar_(calendar),
      clock_(clock)
{
    // This reads clock_ and calendar_, so it has to follow the member initialisation.
    backToToday();
}

bool SchedulePageModel::codeNeeded() const
{
    return volunteer_.isLocked();
}

void SchedulePageModel::previousDay()
{
    // Steps by calendar day, because 24 hours would miss the day's start across a 23- or 25-hour
    // day. Without a result the shown day stays.
    if (const auto moved = calendar_.movedByDays(day, -1))
        day = *moved;
}

void SchedulePageModel::nextDay()
{
    if (const auto moved = calendar_.movedByDays(day, 1))
        day = *moved;
}

void SchedulePageModel::backToToday()
{
    if (const auto bounds = ScheduleTimeline::dayBounds(clock_.now(), calendar_))
        day = bounds->start;
}

std::string SchedulePageModel::dayButtonText() const
{
    return calendar_.formatSkeleton(day, "EEEMMMd");
}

std::string SchedulePageModel::scheduleButtonHelp()
{
    if (codeNeeded())
        return "Needs the setup code";
    if (store_.allAnnouncements().empty())
        return "Add an announcement to the Library first";
    return "Choose an announcement and when it plays";
}

void SchedulePageModel::scheduleAnnouncement()
{
    // The library is checked inside the action, so after a code prompt it is judged as it is then,
    // not as it was at the click.
    gate([this] {
        if (!store_.allAnnouncements().empty() || !store_.allSequences().empty())
            scheduling = true;
        else
            libraryEmpty = true;
    });
}

bool SchedulePageModel::isHeld() const
{
    return scheduler_.isHeld();
}

void SchedulePageModel::setHeld(bool held)
{
    scheduler_.setHeld(held);
}

void SchedulePageModel::goToLibrary()
{
    defaults_.set(kSidebarKey, "library");
}

SchedulePageModel::Inspector SchedulePageModel::inspector()
{
    if (!moreCues.empty())
        return Inspector::bulk;
    if (selectedCue) {
        // selectedCue can name a schedule deleted meanwhile, so its id is looked up before the
        // single inspector is shown.
        for (const auto& cue : store_.allCues()) {
            if (cue->id == *selectedCue)
                return Inspector::single;
        }
    }
    return Inspector::nothing;
}

std::set<QUuid> SchedulePageModel::bulkIDs() const
{
    auto ids = moreCues;
    if (selectedCue)
        ids.insert(*selectedCue);
    return ids;
}

void SchedulePageModel::created(const QUuid& cueID)
{
    selectedCue = cueID;
    showInspector = true;
}

void SchedulePageModel::requestDelete(std::set<QUuid> ids)
{
    // The closure owns the ids because it may run long after this call returns.
    gate([this, ids = std::move(ids)] { confirmDelete = ids; });
}

std::string SchedulePageModel::confirmTitle() const
{
    const auto count = confirmDelete ? confirmDelete->size() : 0;
    if (count == 1)
        return "Delete this schedule?";
    return "Delete " + countText(count, "schedule") + "?";
}

void SchedulePageModel::confirmDeleteNow()
{
    if (!confirmDelete)
        return;
    for (const auto& id : *confirmDelete) {
        for (const auto& cue : store_.allCues()) {
            if (cue->id == id) {
                // The break ends the walk right after the removal; an id already gone is passed
                // over.
                store_.context().remove(cue);
                break;
            }
        }
    }
    // One save after the loop covers all removals, so save observers are not run for each
    // schedule.
    store_.save();
    selectedCue.reset();
    moreCues.clear();
    confirmDelete.reset();
}

void SchedulePageModel::codeSheetClosed()
{
    askingCode = false;
    // The action is taken out and the member cleared first, so closing the sheet without unlocking
    // drops it instead of leaving it for a later unlock.
    auto action = std::move(afterUnlock_);
    afterUnlock_ = nullptr;
    if (!codeNeeded() && action)
        action();
}

void SchedulePageModel::gate(std::function<void()> action)
{
    if (codeNeeded()) {
        // Only one action can wait; a new request replaces the earlier one.
        afterUnlock_ = std::move(action);
        askingCode = true;
        return;
    }
    action();
}

} // namespace orvane

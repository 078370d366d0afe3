/*
 * Holds only the ids of the selection and looks the schedules up in the store on each call, so
 * titles, counts and edits follow what the store holds at that moment. The texts and the on/off
 * edit go through selected(), while the delete hands the ids to a callback and removes nothing
 * itself. The lock is fixed at construction, and both actions test it before they do anything.
 */
#include "Orvane/ui/schedule/BulkScheduleModel.h"

#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/library/CountText.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

namespace orvane {

BulkScheduleModel::BulkScheduleModel(LibraryStore& store, std::set<QUuid> ids, bool locked)
    : store_(store), ids_(std::move(ids)), locked_(locked)
{
}

std::vector<Live<Cue>> BulkScheduleModel::selected()
{
    std::vector<Live<Cue>> cues;
    for (auto& cue : store_.allCues()) {
        // With three ids of which one schedule has since been deleted, two schedules come back and
        // the header counts 2, not 3.
        if (ids_.contains(cue->id))
            cues.push_back(std::move(cue));
    }
    return cues;
}

std::string BulkScheduleModel::header()
{
    return countText(selected().size(), "schedule") + " selected";
}

std::vector<std::string> BulkScheduleModel::rowTitles()
{
    std::vector<std::string> titles;
    for (const auto& cue : selected()) {
        // A label makes both lookups needless, and the sequence is looked up only when no
        // announcement has the id.
        const auto announcement = cue->label ? nullptr : store_.announcementWithID(cue->announcementID);
        const auto sequence = cue->label || announcement ? nullptr : store_.sequenceWithID(cue->announcementID);
        titles.push_back(ScheduleDayModel::cueTitle(*cue, announcement, sequence));
    }
    return titles;
}

std::string BulkScheduleModel::deleteTitle()
{
    return "Delete " + countText(selected().size(), "Schedule") + "\u2026";
}

std::string BulkScheduleModel::footer() const
{
    if (locked_)
        return std::string(schedule_text::kLockedFooter);
    return "Ctrl-click adds or removes a row, Shift-click selects a range, Ctrl+A selects all, Delete deletes.";
}

bool BulkScheduleModel::setAllEnabled(bool enabled)
{
    if (locked_)
        return false;
    for (const auto& cue : selected())
        store_.context().modify(cue, [&](Cue& c) { c.isEnabled = enabled; });
    store_.save();
    return true;
}

bool BulkScheduleModel::requestDelete()
{
    if (locked_)
        return false;
    // The request counts as made even when no callback is set, so true means only that the lock
    // did not refuse it.
    if (onDelete)
        onDelete(ids_);
    return true;
}

} // namespace orvane

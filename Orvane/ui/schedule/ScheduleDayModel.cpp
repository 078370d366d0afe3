/*
 * Turns the store's schedules and playback events into one day's rows, header texts and schedules
 * list. rows() is the centre: when a store save has marked the inputs stale it rebuilds them
 * through cueInfos() and eventInfos(), then passes them to ScheduleTimeline with the occurrence
 * cache. summary() and the static selection helpers work on rows the caller already holds and do
 * not read the store. setEnabled() writes back, and its save makes the next rows() fetch again.
 */
#include "Orvane/ui/schedule/ScheduleDayModel.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/ui/schedule/ScheduleApp.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include <map>

namespace orvane {

using ScheduleTimeline::Row;
using ScheduleTimeline::StatusKind;

namespace {

// Indexing a list once makes each schedule's lookup a map search instead of a walk through all
// items.
template <typename E> std::map<QUuid, Live<E>> byID(const std::vector<Live<E>>& list)
{
    std::map<QUuid, Live<E>> map;
    for (const auto& item : list)
        map.emplace(item->id, item); // the first with an id wins
    return map;
}

template <typename E> Live<E> find(const std::map<QUuid, Live<E>>& map, const QUuid& id)
{
    const auto it = map.find(id);
    // An unknown id gives a null Live, which the callers test in order to fall through from
    // announcement to sequence.
    return it == map.end() ? nullptr : it->second;
}

} // namespace

ScheduleDayModel::ScheduleDayModel(LibraryStore& store, ScheduleApp& app, const Calendar& calendar, TimePoint day)
    : store_(store), app_(app), calendar_(calendar), day_(day)
{
    // The observer only sets a flag, so several saves between two redraws cost one fetch.
    saveObserver_ = store_.addSaveObserver([this] { inputsStale_ = true; });
}

ScheduleDayModel::~ScheduleDayModel()
{
    // The callback holds `this`; left registered, it would write into a destroyed model on the
    // next save. The store must therefore outlive the model.
    store_.removeSaveObserver(saveObserver_);
}

std::string ScheduleDayModel::cueTitle(const Cue& cue, const Live<Announcement>& announcement,
                                       const Live<PlaySequence>& sequence)
{
    if (cue.label)
        return *cue.label;
    if (announcement)
        return announcement->title;
    if (sequence)
        return sequence->title;
    return std::string(schedule_text::kMissingAnnouncement);
}

std::vector<ScheduleTimeline::CueInfo> ScheduleDayModel::cueInfos()
{
    const auto announcements = byID(store_.allAnnouncements());
    const auto sequences = byID(store_.allSequences());
    std::vector<ScheduleTimeline::CueInfo> infos;
    for (const auto& cue : store_.allCues()) {
        auto rule = recurrence(*cue);
        // A rule that does not decode keeps the schedule off the timeline, though scheduleList()
        // still lists it.
        if (!rule)
            continue;
        // announcementID may hold the id of an announcement or of a sequence, so both maps are
        // searched and the announcement wins.
        const auto announcement = find(announcements, cue->announcementID);
        const auto sequence = find(sequences, cue->announcementID);
        std::string label;
        if (announcement) {
            std::optional<ChimeChoice> own;
            if (announcement->chimeOverrideRaw)
                own = ChimeChoice::parse(*announcement->chimeOverrideRaw);
            label = app_.chimeLabel(own, cue->id);
        } else if (sequence) {
            label = app_.sequenceChimeLabel(*sequence, cue->id);
        } else {
            // Neither item exists any more: the row stays, with the missing-item title unless it
            // has a label, and the default chime text.
            label = app_.chimeLabel(std::nullopt, cue->id);
        }
        infos.push_back(
            {cue->id, cueTitle(*cue, announcement, sequence), std::move(*rule), cue->isEnabled, chimeCellText(label)});
    }
    return infos;
}

std::vector<ScheduleTimeline::EventInfo> ScheduleDayModel::eventInfos()
{
    std::vector<ScheduleTimeline::EventInfo> infos;
    const auto bounds = ScheduleTimeline::dayBounds(day_, calendar_);
    if (!bounds)
        return infos;
    // The lower end counts from day_ itself, not from bounds->start, so day_ has to be the start
    // of a day. For a day starting at 00:00 the query begins at 23:50 the evening before.
    const TimePoint lower = day_ - kPlayLead;
    const FetchRequest request{
        {Condition{"at", lower, Comparison::greaterOrEqual}, Condition{"at", bounds->end, Comparison::less}}, {}, {}};
    const auto events = store_.context().fetch<PlaybackEvent>(request);
    if (!events)
        return infos;
    for (const auto& event : *events) {
        infos.push_back({event->cueID, event->at, playOutcomeFromRaw(event->outcomeRaw).value_or(PlayOutcome::played)});
    }
    return infos;
}

std::vector<Row> ScheduleDayModel::rows(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire)
{
    // The flag starts true, so the first call loads the inputs. Later calls reuse them until a
    // save, and only `now` and the next fire change the result.
    if (inputsStale_) {
        cueInputs_ = cueInfos();
        eventInputs_ = eventInfos();
        inputsStale_ = false;
    }
    return ScheduleTimeline::rows(day_, cueInputs_, eventInputs_, now, nextFire, calendar_, &cache_);
}

std::string ScheduleDayModel::summary(const std::vector<Row>& rows, TimePoint now,
                                      const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive) const
{
    std::size_t played = 0;
    std::size_t skipped = 0;
    for (const auto& row : rows) {
        // The first figure of the text counts all rows, finished ones included: 12 rows with 7
        // played still read "12 to play". Late and held skips share one figure, so one of each
        // gives "2 skipped".
        played += row.status.kind == StatusKind::played ? 1 : 0;
        skipped += (row.status.kind == StatusKind::skippedLate || row.status.kind == StatusKind::skippedHeld) ? 1 : 0;
    }
    std::string text = std::to_string(rows.size()) + " to play \u00b7 " + std::to_string(played) + " played \u00b7 " +
        std::to_string(skipped) + " skipped";
    // Comparing calendar days instead of instants lets a fire at any time of the shown day match.
    if (nextFire && calendar_.dayOf(nextFire->at) == calendar_.dayOf(day_)) {
        text += " \u00b7 ";
        text += isLive ? "next in " + countdownText(std::chrono::duration<double>(nextFire->at - now).count())
                       : std::string("Standby");
    }
    return upperCased(text);
}

std::string ScheduleDayModel::dateTitle() const
{
    return upperCased(calendar_.formatSkeleton(day_, "EEEEMMMMd"));
}

std::string ScheduleDayModel::emptyDescription() const
{
    return "Nothing is scheduled on " + calendar_.formatSkeleton(day_, "EEEEMMMMdy") + ".";
}

// A selected row that is no longer among the current rows gives nothing, as does an empty
// selection.
std::optional<QUuid> ScheduleDayModel::cueOfRow(const std::vector<Row>& rows, const std::optional<std::string>& rowID)
{
    if (!rowID)
        return std::nullopt;
    for (const auto& row : rows) {
        if (ScheduleTimeline::rowID(row) == *rowID)
            return row.cueID;
    }
    return std::nullopt;
}

std::set<QUuid> ScheduleDayModel::cuesOfRows(const std::vector<Row>& rows, const std::set<std::string>& ids,
                                             const std::optional<QUuid>& without)
{
    std::set<QUuid> cues;
    for (const auto& row : rows) {
        // The set merges rows of one schedule: its 9:00 and 9:30 rows, both selected, give a
        // single id. An empty `without` differs from each id, so it excludes nothing.
        if (ids.contains(ScheduleTimeline::rowID(row)) && row.cueID != without)
            cues.insert(row.cueID);
    }
    return cues;
}

std::optional<std::string> ScheduleDayModel::initialScrollID(const std::vector<Row>& rows)
{
    for (const auto& row : rows) {
        // Finished rows are passed over: played, skippedLate, upcoming scrolls to the third row. A
        // day with only finished rows falls through to its last one.
        const auto kind = row.status.kind;
        if (kind == StatusKind::playing || kind == StatusKind::next || kind == StatusKind::upcoming ||
            kind == StatusKind::disabled)
            return ScheduleTimeline::rowID(row);
    }
    if (rows.empty())
        return std::nullopt;
    return ScheduleTimeline::rowID(rows.back());
}

std::vector<ScheduleDayModel::ListRow> ScheduleDayModel::scheduleList()
{
    const auto announcements = byID(store_.allAnnouncements());
    const auto sequences = byID(store_.allSequences());
    std::vector<ListRow> list;
    for (const auto& cue : store_.allCues()) {
        const auto rule = recurrence(*cue);
        // Unlike cueInfos(), this keeps schedules without a readable rule, so they can still be
        // seen and switched. The same placeholder stands for a schedule that has not fired yet.
        list.push_back({cue->id, cue->isEnabled,
                        cueTitle(*cue, find(announcements, cue->announcementID), find(sequences, cue->announcementID)),
                        rule ? rule->summary(calendar_) : std::string(schedule_text::kNoRule),
                        cue->lastFiredAt ? calendar_.formatSkeleton(*cue->lastFiredAt, "yMMMdjmm")
                                         : std::string(schedule_text::kNoRule)});
    }
    return list;
}

bool ScheduleDayModel::setEnabled(const QUuid& cueID, bool enabled, bool locked)
{
    // The lock is tested before the store is touched, so a refused click changes and saves
    // nothing.
    if (locked)
        return false;
    for (const auto& cue : store_.allCues()) {
        if (cue->id == cueID) {
            // The change must come before the save, whose observer marks the inputs stale so that
            // the next rows() shows the new state.
            store_.context().modify(cue, [&](Cue& c) { c.isEnabled = enabled; });
            store_.save();
            return true;
        }
    }
    return false;
}

} // namespace orvane

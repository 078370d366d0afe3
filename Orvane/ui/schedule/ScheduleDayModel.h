#pragma once
// The logic of the day view: the timeline's inputs from the store (titles, chime texts, the
// plays around the day), its rows with the per-day occurrence cache, the header's summary,
// the mapping of row selections to schedules, the initial scroll position, and the schedules
// list with its on/off switch. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;
class ScheduleApp;
struct Announcement;
struct Cue;
struct PlaySequence;

class ScheduleDayModel {
public:
    // The plays of the last ten minutes before the day belong to the day's query.
    static constexpr std::chrono::seconds kPlayLead{600};

    ScheduleDayModel(LibraryStore& store, ScheduleApp& app, const Calendar& calendar, TimePoint day);
    ~ScheduleDayModel();
    ScheduleDayModel(const ScheduleDayModel&) = delete;
    ScheduleDayModel& operator=(const ScheduleDayModel&) = delete;

    TimePoint day() const { return day_; }

    // The row title of a schedule: its label (an empty one too), else its announcement's title,
    // else its sequence's, else "Missing announcement".
    static std::string cueTitle(const Cue& cue, const Live<Announcement>& announcement,
                                const Live<PlaySequence>& sequence);
    // One input per schedule whose rule decodes, in creation order.
    std::vector<ScheduleTimeline::CueInfo> cueInfos();
    // The plays from kPlayLead before the day up to the next day's start, in store order; an
    // unknown outcome counts as played.
    std::vector<ScheduleTimeline::EventInfo> eventInfos();
    // The scheduler's published next fire as the timeline takes it (the same instant, so the
    // match is exact).
    template <typename SchedulerNextFire>
    static std::optional<ScheduleTimeline::NextFire> nextFireOf(const std::optional<SchedulerNextFire>& next)
    {
        if (!next)
            return std::nullopt;
        return ScheduleTimeline::NextFire{next->at, next->cueID};
    }
    // One redraw's rows. The schedules and plays are fetched again after each store save (the
    // queries follow the store); between saves a redraw recomputes only the statuses.
    std::vector<ScheduleTimeline::Row> rows(TimePoint now, const std::optional<ScheduleTimeline::NextFire>& nextFire);

    // "12 to play · 7 played · 1 skipped · next in 04:09", upper-cased; the next-fire part only
    // when the next fire lies on the day ("Standby" outside Live).
    std::string summary(const std::vector<ScheduleTimeline::Row>& rows, TimePoint now,
                        const std::optional<ScheduleTimeline::NextFire>& nextFire, bool isLive) const;
    // "MONDAY, JUNE 1": the full weekday, month and day, upper-cased.
    std::string dateTitle() const;
    // "Nothing is scheduled on Monday, June 1, 2026."
    std::string emptyDescription() const;

    // Selections of rows to schedules.
    static std::optional<QUuid> cueOfRow(const std::vector<ScheduleTimeline::Row>& rows,
                                         const std::optional<std::string>& rowID);
    static std::set<QUuid> cuesOfRows(const std::vector<ScheduleTimeline::Row>& rows, const std::set<std::string>& ids,
                                      const std::optional<QUuid>& without = std::nullopt);
    // The first playing, next, upcoming or disabled row, else the last row, else none.
    static std::optional<std::string> initialScrollID(const std::vector<ScheduleTimeline::Row>& rows);

    // The schedules list, in creation order.
    struct ListRow {
        QUuid id;
        bool isEnabled = true;
        std::string title;
        std::string when; // the rule in words, "—" when it does not decode
        std::string lastFired;
        bool operator==(const ListRow&) const = default;
    };
    std::vector<ListRow> scheduleList();
    // The ON checkbox: saves at once; refused (false) while locked or for an unknown schedule.
    bool setEnabled(const QUuid& cueID, bool enabled, bool locked);

    const ScheduleTimeline::OccurrenceCache& cache() const { return cache_; }

private:
    LibraryStore& store_;
    ScheduleApp& app_;
    const Calendar& calendar_;
    TimePoint day_;
    ScheduleTimeline::OccurrenceCache cache_;
    std::uint64_t saveObserver_ = 0;
    bool inputsStale_ = true;
    std::vector<ScheduleTimeline::CueInfo> cueInputs_;
    std::vector<ScheduleTimeline::EventInfo> eventInputs_;
};

} // namespace orvane

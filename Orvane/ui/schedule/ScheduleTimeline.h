#pragma once
// The rows of the day timeline: every time on one calendar day at which a schedule falls due,
// with what was logged for it or what will happen, in time order, flagged when a row starts in
// the same calendar minute as the row before it. `rows` is a pure function of its arguments;
// an OccurrenceCache, when given, keeps each rule's occurrences and summary for the day so a
// redraw recomputes only the statuses. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/values/PlayOutcome.h"

#include <QUuid>

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane {

class Calendar;

namespace ScheduleTimeline {

// At most this many rows a schedule a day.
inline constexpr std::size_t kOccurrenceLimit = 2000;

struct CueInfo {
    QUuid id;
    std::string title;
    Recurrence recurrence;
    bool isEnabled = true;
    std::string chime;
    bool operator==(const CueInfo&) const = default;
};

struct EventInfo {
    std::optional<QUuid> cueID;
    TimePoint at;
    PlayOutcome outcome = PlayOutcome::played;
};

enum class StatusKind { played, skippedLate, skippedHeld, failed, playing, next, upcoming, missed, disabled };

struct Status {
    StatusKind kind = StatusKind::upcoming;
    TimePoint playedAt; // the logged start of the play; only for `played`

    static Status played(TimePoint at) { return {StatusKind::played, at}; }
    static Status of(StatusKind kind) { return {kind, {}}; }
    bool operator==(const Status& other) const
    {
        return kind == other.kind && (kind != StatusKind::played || playedAt == other.playedAt);
    }
};

struct Row {
    TimePoint at;
    QUuid cueID;
    std::string title;
    std::string rule;
    std::string chime;
    Status status;
    bool overlaps = false;
    bool operator==(const Row&) const = default;
};

struct NextFire {
    TimePoint at;
    QUuid cueID;
};

// The rows' identifier: "<UUID>-<seconds since 1970>", the seconds as the shortest decimal
// that reads back the same, with a fractional part (".0" when whole).
std::string rowID(const QUuid& cueID, TimePoint at);
inline std::string rowID(const Row& row)
{
    return rowID(row.cueID, row.at);
}

// The day's first instant and the first instant of the next day (calendar arithmetic).
struct DayBounds {
    TimePoint start;
    TimePoint end;
};
std::optional<DayBounds> dayBounds(TimePoint day, const Calendar& calendar);

// Every occurrence of the rule in [start, end), at most kOccurrenceLimit.
std::vector<TimePoint> occurrences(const Recurrence& rule, const DayBounds& bounds, const Calendar& calendar);

// Keeps, per day and schedule, the occurrences and the summary of the rule they were made
// from; a changed rule, day or calendar is computed afresh.
class OccurrenceCache {
public:
    struct Entry {
        Recurrence rule;
        std::vector<TimePoint> times;
        std::string summary;
    };
    const Entry& entry(const QUuid& cueID, const Recurrence& rule, const DayBounds& bounds, const Calendar& calendar);
    std::size_t computed() const { return computed_; }

private:
    TimePoint dayStart_;
    std::string calendarKey_;
    std::map<QUuid, Entry> entries_;
    std::size_t computed_ = 0;
};

// Row A before row B: earlier time; at equal times the title in code-point order
// (canonically equivalent titles are equal).
bool rowOrder(const Row& a, const Row& b);

std::vector<Row> rows(TimePoint day, std::span<const CueInfo> cues, std::span<const EventInfo> events, TimePoint now,
                      const std::optional<NextFire>& nextFire, const Calendar& calendar,
                      OccurrenceCache* cache = nullptr);

} // namespace ScheduleTimeline
} // namespace orvane

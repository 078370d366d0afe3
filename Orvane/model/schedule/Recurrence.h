#pragma once
// The schedule rule of a cue: once, daily, weekly, every N minutes inside a daily window, or
// the nth (or last) weekday of the month. A plain value, stored as a one-key JSON object:
//   {"once":{"_0":t}}
//   {"daily":{"time":{...},"start":t,"end":t}}
//   {"weekly":{"weekdays":[..],"time":{...},"start":t,"end":t}}
//   {"interval":{"minutes":n,"windowStart":{...},"windowEnd":{...},"weekdays":[..],"start":t,"end":t}}
//   {"monthly":{"week":n,"weekday":n,"months":[..],"time":{...},"start":t,"end":t}}
// with instants as seconds since 2001-01-01 00:00:00 UTC (or, in the export manifest, ISO 8601
// text). Optional members are left out when
// absent and read a null as absent.
//
// Weekday numbers are 1 = Sunday … 7 = Saturday, months 1 = January … 12 = December. No value
// is range-checked when built or read: the search and the description decide what an
// out-of-range number means (it never matches, and is never named).

#include "Orvane/base/Clock.h"
#include "Orvane/base/DateForm.h"
#include "Orvane/base/Json.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/TimeOfDay.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane {

struct Recurrence {
    // One play at an exact instant.
    struct Once {
        TimePoint at;
        bool operator==(const Once&) const = default;
    };
    // Every day at `time`, from the start's calendar day through the end's.
    struct Daily {
        TimeOfDay time;
        TimePoint start;
        std::optional<TimePoint> end;
        bool operator==(const Daily&) const = default;
    };
    // At `time` on the listed weekdays; an empty set never plays.
    struct Weekly {
        std::set<std::int64_t> weekdays;
        TimeOfDay time;
        TimePoint start;
        std::optional<TimePoint> end;
        bool operator==(const Weekly&) const = default;
    };
    // Every `minutes` from windowStart through windowEnd each day (a window whose end is not
    // after its start runs past midnight; equal times give 24 hours). No weekday set means
    // every day; an empty set never plays.
    struct Interval {
        std::int64_t minutes = 0;
        TimeOfDay windowStart;
        TimeOfDay windowEnd;
        std::optional<std::set<std::int64_t>> weekdays;
        TimePoint start;
        std::optional<TimePoint> end;
        bool operator==(const Interval&) const = default;
    };
    // The `week`th (1–4, or 5 = last) `weekday` of the month at `time`, in every month or
    // only in the listed ones (an empty set never plays).
    struct Monthly {
        std::int64_t week = 1;
        std::int64_t weekday = 1;
        std::optional<std::set<std::int64_t>> months;
        TimeOfDay time;
        TimePoint start;
        std::optional<TimePoint> end;
        bool operator==(const Monthly&) const = default;
    };

    using Value = std::variant<Once, Daily, Weekly, Interval, Monthly>;
    Value value = Once{};

    // The factories hold each instant as the stored form keeps it (see storedInstant), so the
    // rule the program holds is the rule it reads back.
    static Recurrence once(TimePoint at) { return {Once{storedInstant(at)}}; }
    static Recurrence daily(TimeOfDay time, TimePoint start, std::optional<TimePoint> end = std::nullopt)
    {
        return Recurrence{Daily{time, start, end}}.stored();
    }
    static Recurrence weekly(std::set<std::int64_t> weekdays, TimeOfDay time, TimePoint start,
                             std::optional<TimePoint> end = std::nullopt)
    {
        return Recurrence{Weekly{std::move(weekdays), time, start, end}}.stored();
    }
    static Recurrence interval(std::int64_t minutes, TimeOfDay windowStart, TimeOfDay windowEnd,
                               std::optional<std::set<std::int64_t>> weekdays, TimePoint start,
                               std::optional<TimePoint> end = std::nullopt)
    {
        return Recurrence{Interval{minutes, windowStart, windowEnd, std::move(weekdays), start, end}}.stored();
    }
    static Recurrence monthly(std::int64_t week, std::int64_t weekday, std::optional<std::set<std::int64_t>> months,
                              TimeOfDay time, TimePoint start, std::optional<TimePoint> end = std::nullopt)
    {
        return Recurrence{Monthly{week, weekday, std::move(months), time, start, end}}.stored();
    }

    // The instant the stored form (a double of seconds since 2001) gives back for `t`: the
    // clock's nanoseconds rounded to the nearest number a double holds. Whole microseconds
    // stay as they are; an instant outside the stored range is left alone (it is refused when
    // written).
    static TimePoint storedInstant(TimePoint t);
    // This rule with every instant as the stored form keeps it.
    Recurrence stored() const;

    bool operator==(const Recurrence&) const = default;
    std::size_t hashValue() const;

    // ---- JSON ------------------------------------------------------------------------------

    // Instants in the given form: stored seconds (the library) or ISO 8601 text (the export
    // manifest, which refuses fractions of a second on reading and drops them on writing).
    Json toJson(DateForm form = DateForm::referenceSeconds) const;
    static JsonResult<Recurrence> fromJson(const Json& document, DateForm form = DateForm::referenceSeconds);
    // The stored text: compact, members in writing order.
    JsonResult<std::string> toJsonText() const;
    static JsonResult<Recurrence> fromJsonText(std::string_view text);

    // ---- next occurrence -------------------------------------------------------------------

    // The minutes of day at which a rule plays in one day's turn, ascending; a minute of day
    // of 1440 or more lies on a following day. Empty: no play that day.
    using DayTimes = std::span<const std::int64_t>;
    using DayRule = std::function<DayTimes(const CalendarDay& day, const Calendar& calendar)>;

    // The earliest play strictly later than `after`, or nothing. Pure: the same arguments give
    // the same answer, so calling again with each answer lists the plays in order.
    std::optional<TimePoint> nextOccurrence(TimePoint after, const Calendar& calendar) const;

    // The day-by-day search behind the daily, weekly, interval and monthly rules: from the
    // later of the start's day and the day before `after`'s, for at most 400 days, stopping
    // after the end's day. Start and end count only by their calendar day.
    static std::optional<TimePoint> nextDailyOccurrence(TimePoint after, TimePoint start, std::optional<TimePoint> end,
                                                        const Calendar& calendar, TimeOfDay time);
    static std::optional<TimePoint> nextMatchingOccurrence(TimePoint after, TimePoint start,
                                                           std::optional<TimePoint> end, const Calendar& calendar,
                                                           const DayRule& dayRule);

    // Day rules. Each gives `times` when the day qualifies, else nothing.
    static DayTimes weeklyDayTimes(const CalendarDay& day, const std::set<std::int64_t>& weekdays,
                                   const Calendar& calendar, DayTimes times);
    static DayTimes intervalDayTimes(const CalendarDay& day, const std::optional<std::set<std::int64_t>>& weekdays,
                                     const Calendar& calendar, DayTimes slotList);
    static DayTimes monthlyDayTimes(const CalendarDay& day, std::int64_t week, std::int64_t weekday,
                                    const std::optional<std::set<std::int64_t>>& months, const Calendar& calendar,
                                    DayTimes times);
    // The minutes of day of one interval window: windowStart, then every `minutes` up to and
    // including windowEnd. Empty when minutes is below 1.
    static std::vector<std::int64_t> intervalSlots(std::int64_t minutes, TimeOfDay windowStart, TimeOfDay windowEnd);

    // ---- description -----------------------------------------------------------------------

    // One line of text: "Every day at 9:00 AM", "Weekdays at 7:30 AM until Jun 5",
    // "Every 15 min, 9:00 AM–5:00 PM, Weekends", "Last Friday of every month at 6:00 PM".
    // The fixed words are English; names, times and dates follow the calendar's locale.
    std::string summary(const Calendar& calendar) const;
    // "Every day", "Weekdays", "Weekends", "Mon–Thu", "Tue & Thu", "Mon, Wed, Fri", "".
    // Numbers outside 1–7 have no name and are left out.
    static std::string weekdaysSummary(const std::set<std::int64_t>& weekdays, const Calendar& calendar);
    // " until Jun 5", or nothing without an end.
    static std::string untilSuffix(std::optional<TimePoint> end, const Calendar& calendar);
};

} // namespace orvane

template <> struct std::hash<orvane::Recurrence> {
    std::size_t operator()(const orvane::Recurrence& r) const noexcept { return r.hashValue(); }
};

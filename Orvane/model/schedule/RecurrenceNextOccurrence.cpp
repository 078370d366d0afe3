// The next play of a schedule rule: a day-by-day search in the given calendar.

#include "Orvane/model/schedule/Recurrence.h"

#include <algorithm>
#include <array>
#include <limits>

namespace orvane {

namespace {

constexpr int kSearchDays = 400;
constexpr std::int64_t kMinutesPerDay = 1440;
// Minutes of day this many days out or more lie beyond any instant the calendar can form.
constexpr std::int64_t kMaxDayOffset = 1'000'000;
constexpr std::int64_t kMaxFormableMinute = kMaxDayOffset * kMinutesPerDay - 1;
// A window longer than three days cannot come from the rule editor (only from hand-made JSON);
// its slot list is cut there so that it stays small.
constexpr std::size_t kMaxSlots = 3 * kMinutesPerDay + 1;

// The instant of minute of day m in the turn of `day`: m / 1440 days later, at the wall time
// m mod 1440. Nothing for a negative minute or one the calendar cannot form.
std::optional<TimePoint> candidateAt(const Calendar& calendar, const CalendarDay& day, std::int64_t m)
{
    if (m < 0 || m > kMaxFormableMinute)
        return std::nullopt;
    const CalendarDay base = m >= kMinutesPerDay ? Calendar::addingDays(day, m / kMinutesPerDay) : day;
    const std::int64_t wall = m % kMinutesPerDay;
    return calendar.instantOf(base, int(wall / 60), int(wall % 60));
}

// The earliest play of the day's list that is strictly later than `after`.
// `sorted` says whether the list is ascending (the day rules give ascending lists; a list made
// elsewhere may not be).
std::optional<TimePoint> bestOfDay(const Calendar& calendar, const CalendarDay& day, Recurrence::DayTimes times,
                                   bool sorted, TimePoint after)
{
    if (times.empty())
        return std::nullopt;

    if (!sorted) {
        std::optional<TimePoint> best;
        for (std::int64_t m : times) {
            auto candidate = candidateAt(calendar, day, m);
            if (candidate && *candidate > after && (!best || *candidate < *best))
                best = candidate;
        }
        return best;
    }

    // In an ascending list the instants never decrease (a skipped wall time moves forward to
    // the transition, a repeated one takes its first occurrence), so the earliest play later
    // than `after` is the first such slot: found by bisection, a few calendar calls a day even
    // for an every-minute window.
    auto first = std::lower_bound(times.begin(), times.end(), std::int64_t{0});
    auto last = std::upper_bound(first, times.end(), kMaxFormableMinute);
    auto isLater = [&](std::int64_t m) {
        auto candidate = candidateAt(calendar, day, m);
        return candidate && *candidate > after;
    };
    if (first == last || !isLater(*(last - 1)))
        return std::nullopt;
    // Invariant: the slot at last - 1 is later than `after`.
    auto lo = first;
    auto hi = last - 1;
    while (lo < hi) {
        auto mid = lo + (hi - lo) / 2;
        if (isLater(*mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return candidateAt(calendar, day, *lo);
}

bool contains(const std::set<std::int64_t>& set, std::int64_t value)
{
    return set.find(value) != set.end();
}

// The day-by-day search. `ascending`: the day rule is known to give ascending lists (the
// rules built here do), so their order need not be checked day by day.
std::optional<TimePoint> searchDays(TimePoint after, TimePoint start, std::optional<TimePoint> end,
                                    const Calendar& calendar, const Recurrence::DayRule& dayRule, bool ascending)
{
    const auto startDay = calendar.dayOf(start);
    const auto afterDay = calendar.dayOf(after);
    if (!startDay || !afterDay)
        return std::nullopt;
    std::optional<CalendarDay> endDay;
    if (end) {
        endDay = calendar.dayOf(*end);
        if (!endDay)
            return std::nullopt;
    }

    // Begin one day before `after`'s day, so that a window which opened the evening before and
    // runs past midnight is seen; never before the start's day.
    CalendarDay day = std::max(*startDay, Calendar::addingDays(*afterDay, -1));
    for (int step = 0; step < kSearchDays; ++step) {
        if (endDay && day > *endDay)
            return std::nullopt;
        const Recurrence::DayTimes times = dayRule(day, calendar);
        const bool sorted = ascending || std::is_sorted(times.begin(), times.end());
        if (auto best = bestOfDay(calendar, day, times, sorted, after))
            return best;
        day = Calendar::addingDays(day, 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<TimePoint> Recurrence::nextMatchingOccurrence(TimePoint after, TimePoint start,
                                                            std::optional<TimePoint> end, const Calendar& calendar,
                                                            const DayRule& dayRule)
{
    return searchDays(after, start, end, calendar, dayRule, false);
}

std::optional<TimePoint> Recurrence::nextDailyOccurrence(TimePoint after, TimePoint start, std::optional<TimePoint> end,
                                                         const Calendar& calendar, TimeOfDay time)
{
    const std::array<std::int64_t, 1> times{time.minuteOfDay()};
    return searchDays(
        after, start, end, calendar, [&](const CalendarDay&, const Calendar&) { return DayTimes(times); }, true);
}

Recurrence::DayTimes Recurrence::weeklyDayTimes(const CalendarDay& day, const std::set<std::int64_t>& weekdays,
                                                const Calendar&, DayTimes times)
{
    return contains(weekdays, Calendar::weekday(day)) ? times : DayTimes{};
}

Recurrence::DayTimes Recurrence::intervalDayTimes(const CalendarDay& day,
                                                  const std::optional<std::set<std::int64_t>>& weekdays,
                                                  const Calendar&, DayTimes slotList)
{
    // The weekday is that of the day the window opens on: the slotList after midnight of a Friday
    // window belong to Friday.
    if (weekdays && !contains(*weekdays, Calendar::weekday(day)))
        return {};
    return slotList;
}

Recurrence::DayTimes Recurrence::monthlyDayTimes(const CalendarDay& day, std::int64_t week, std::int64_t weekday,
                                                 const std::optional<std::set<std::int64_t>>& months, const Calendar&,
                                                 DayTimes times)
{
    if (Calendar::weekday(day) != weekday)
        return {};
    if (months && !contains(*months, day.month))
        return {};
    if (week >= 1 && week <= 4)
        return (day.day - 1) / 7 + 1 == week ? times : DayTimes{};
    // Week 5 is the last such weekday of the month: the same weekday a week later is in
    // another month.
    if (week == 5)
        return Calendar::addingDays(day, 7).month != day.month ? times : DayTimes{};
    return {};
}

std::vector<std::int64_t> Recurrence::intervalSlots(std::int64_t minutes, TimeOfDay windowStart, TimeOfDay windowEnd)
{
    std::vector<std::int64_t> slotList;
    if (minutes < 1)
        return slotList;
    const std::int64_t s = windowStart.minuteOfDay();
    std::int64_t e = windowEnd.minuteOfDay();
    // A window that does not end after it starts runs past midnight (equal times: 24 hours).
    if (e <= s && __builtin_add_overflow(e, kMinutesPerDay, &e))
        e = std::numeric_limits<std::int64_t>::max();
    if (e < s)
        return slotList;
    // (e − s) / minutes + 1 slots, computed without overflow and cut at kMaxSlots.
    const std::uint64_t span = std::uint64_t(e) - std::uint64_t(s);
    const std::uint64_t count = std::min<std::uint64_t>(span / std::uint64_t(minutes) + 1, kMaxSlots);
    slotList.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
        slotList[i] = std::int64_t(std::uint64_t(s) + i * std::uint64_t(minutes));
    return slotList;
}

std::optional<TimePoint> Recurrence::nextOccurrence(TimePoint after, const Calendar& calendar) const
{
    return std::visit(
        [&](const auto& rule) -> std::optional<TimePoint> {
            using T = std::decay_t<decltype(rule)>;
            if constexpr (std::is_same_v<T, Once>) {
                if (rule.at > after)
                    return rule.at;
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Daily>) {
                return nextDailyOccurrence(after, rule.start, rule.end, calendar, rule.time);
            } else if constexpr (std::is_same_v<T, Weekly>) {
                if (rule.weekdays.empty())
                    return std::nullopt;
                const std::array<std::int64_t, 1> times{rule.time.minuteOfDay()};
                return searchDays(
                    after, rule.start, rule.end, calendar,
                    [&](const CalendarDay& day, const Calendar& cal) {
                        return weeklyDayTimes(day, rule.weekdays, cal, times);
                    },
                    true);
            } else if constexpr (std::is_same_v<T, Interval>) {
                if (rule.minutes < 1)
                    return std::nullopt;
                const std::vector<std::int64_t> slotList =
                    intervalSlots(rule.minutes, rule.windowStart, rule.windowEnd);
                return searchDays(
                    after, rule.start, rule.end, calendar,
                    [&](const CalendarDay& day, const Calendar& cal) {
                        return intervalDayTimes(day, rule.weekdays, cal, slotList);
                    },
                    true);
            } else {
                if (rule.week < 1 || rule.week > 5)
                    return std::nullopt;
                if (rule.weekday < 1 || rule.weekday > 7)
                    return std::nullopt;
                if (rule.months && rule.months->empty())
                    return std::nullopt;
                const std::array<std::int64_t, 1> times{rule.time.minuteOfDay()};
                return searchDays(
                    after, rule.start, rule.end, calendar,
                    [&](const CalendarDay& day, const Calendar& cal) {
                        return monthlyDayTimes(day, rule.week, rule.weekday, rule.months, cal, times);
                    },
                    true);
            }
        },
        value);
}

} // namespace orvane

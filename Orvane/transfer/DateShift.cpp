/*
 * Moves recurrence rules to other dates. firstScheduleDate finds the earliest date of a manifest,
 * weekShift turns the distance between two dates into a multiple of 7 days, and shiftRecurrence
 * applies a day count to one rule.
 */
#include "Orvane/transfer/DateShift.h"

#include <chrono>
#include <cmath>
#include <type_traits>

namespace orvane::transfer {

namespace {

TimePoint ruleDate(const Recurrence& rule)
{
    return std::visit(
        [](const auto& r) -> TimePoint {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Recurrence::Once>)
                return r.at;
            else
                return r.start;
        },
        rule.value);
}

// Converts to a serial day count, so subtracting two dates counts calendar days even where a clock
// change makes a day 23 or 25 hours long.
std::chrono::sys_days civilDay(const CalendarDay& d)
{
    using namespace std::chrono;
    return sys_days{year{d.year} / month{unsigned(d.month)} / day{unsigned(d.day)}};
}

} // namespace

std::optional<TimePoint> firstScheduleDate(const TransferManifest& manifest)
{
    std::optional<TimePoint> first;
    for (const auto& cue : manifest.cues) {
        const TimePoint t = ruleDate(cue.recurrence);
        if (!first || t < *first)
            first = t;
    }
    return first;
}

std::int64_t weekShift(TimePoint from, TimePoint to, const Calendar& calendar)
{
    const auto a = calendar.dayOf(from);
    const auto b = calendar.dayOf(to);
    if (!a || !b)
        return 0;
    const std::int64_t days = (civilDay(*b) - civilDay(*a)).count();
    // Rounds to the nearest week: 10 days give 1.43, so 7; 11 days give 1.57, so 14; -4 days give
    // -7.
    const auto weeks = std::llround(double(days) / 7.0); // halves away from zero
    return std::int64_t(weeks) * 7;
}

Recurrence shiftRecurrence(const Recurrence& rule, std::int64_t days, const Calendar& calendar)
{
    if (days == 0)
        return rule;
    auto move = [&](TimePoint t) { return calendar.movedByDays(t, days).value_or(t); };
    // Only the dates in this copy move. A rule's weekdays stay as they are, so a count that is not
    // a multiple of 7 would put the start on another weekday.
    Recurrence out = rule;
    std::visit(
        [&](auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, Recurrence::Once>) {
                r.at = move(r.at);
            } else {
                r.start = move(r.start);
                if (r.end)
                    r.end = move(*r.end);
            }
        },
        out.value);
    return out.stored();
}

} // namespace orvane::transfer

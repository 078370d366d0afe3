/*
 * Converts between a stored rule and the flat fields of the editor. fromRecurrence() starts from
 * the default draft and overwrites the fields that the rule's own kind carries; recurrence() goes
 * the other way, reads the fields of the chosen kind and pulls out-of-range values into range.
 * validationMessage() is a separate check that changes nothing, so a caller has to ask it before
 * storing the rule.
 */
#include "Orvane/ui/schedule/CueDraft.h"

#include "Orvane/ui/schedule/WallClock.h"

#include <algorithm>
#include <type_traits>

namespace orvane {

namespace {

// Indexed by the enum's value, so the words must stay in the order in which Kind declares its
// values: Kind::weekly is 2 and gives "weekly".
constexpr std::array<std::string_view, 5> kKindWords{"once", "daily", "weekly", "interval", "monthly"};

// start, hasEnd and end of a dated rule.
void takeRange(CueDraft& draft, TimePoint start, const std::optional<TimePoint>& end)
{
    draft.start = start;
    draft.hasEnd = end.has_value();
    // Without an end date the field takes the start, so turning the end on in the editor begins at
    // the start date and not at the default one.
    draft.end = end.value_or(start);
}

} // namespace

std::string_view CueDraft::rawValue(Kind kind)
{
    return kKindWords[static_cast<std::size_t>(kind)];
}

std::optional<CueDraft::Kind> CueDraft::kindFromRaw(std::string_view raw)
{
    // The match is exact and case-sensitive: "daily" gives Kind::daily, "Daily" gives nothing.
    for (const auto kind : kKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

CueDraft CueDraft::makeDefault(TimePoint now)
{
    CueDraft draft;
    draft.onceAt = now;
    draft.start = now;
    draft.end = now;
    return draft;
}

CueDraft CueDraft::fromRecurrence(const Recurrence& rule, const Calendar& calendar, TimePoint now)
{
    CueDraft draft = makeDefault(now);
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Recurrence::Once>) {
                draft.kind = Kind::once;
                draft.onceAt = value.at;
                // A one-time rule holds only an instant. Its hour and minute on the calendar's
                // wall clock also go into the shared time field, so switching the kind to daily or
                // weekly begins at the same time of day.
                const auto wall = wallClockOf(value.at, calendar);
                draft.time = TimeOfDay{wall.hour, wall.minute};
            } else if constexpr (std::is_same_v<T, Recurrence::Daily>) {
                draft.kind = Kind::daily;
                draft.time = value.time;
                takeRange(draft, value.start, value.end);
            } else if constexpr (std::is_same_v<T, Recurrence::Weekly>) {
                draft.kind = Kind::weekly;
                draft.weekdays = value.weekdays;
                draft.time = value.time;
                takeRange(draft, value.start, value.end);
            } else if constexpr (std::is_same_v<T, Recurrence::Interval>) {
                draft.kind = Kind::interval;
                draft.everyMinutes = value.minutes;
                draft.windowStart = value.windowStart;
                draft.windowEnd = value.windowEnd;
                // A rule without a weekday set runs on all days. The flag has to carry that,
                // because the empty set stored on the next line would otherwise read as no day
                // picked.
                draft.intervalAllDays = !value.weekdays.has_value();
                draft.weekdays = value.weekdays.value_or(std::set<std::int64_t>{});
                takeRange(draft, value.start, value.end);
            } else {
                draft.kind = Kind::monthly;
                draft.monthlyWeek = value.week;
                draft.monthlyWeekday = value.weekday;
                // No limit on months becomes an empty set, and recurrence() turns an empty set
                // back into no limit.
                draft.monthlyMonths = value.months.value_or(std::set<std::int64_t>{});
                draft.time = value.time;
                takeRange(draft, value.start, value.end);
            }
        },
        rule.value);
    return draft;
}

Recurrence CueDraft::recurrence() const
{
    // An end before the start is raised to the start: start on day 10 and end on day 3 give an end
    // on day 10. The draft's own end field stays as entered, and it is ignored while hasEnd is
    // false.
    const std::optional<TimePoint> endDate = hasEnd ? std::optional(std::max(start, end)) : std::nullopt;
    switch (kind) {
    case Kind::once:
        return Recurrence::once(onceAt);
    case Kind::daily:
        return Recurrence::daily(time, start, endDate);
    case Kind::weekly:
        return Recurrence::weekly(weekdays, time, start, endDate);
    case Kind::interval:
        // Zero or negative minutes become 1, so a rule comes out even of a draft that
        // validationMessage() refuses. The weekdays are passed on only when the all-days flag is
        // off.
        return Recurrence::interval(std::max<std::int64_t>(everyMinutes, 1), windowStart, windowEnd,
                                    intervalAllDays ? std::nullopt : std::optional(weekdays), start, endDate);
    case Kind::monthly:
        return Recurrence::monthly(monthlyWeek, monthlyWeekday,
                                   monthlyMonths.empty() ? std::nullopt : std::optional(monthlyMonths), time, start,
                                   endDate);
    }
    // Reached only if kind holds a value that the enum does not name.
    return Recurrence::once(onceAt);
}

std::optional<std::string> CueDraft::validationMessage() const
{
    static const std::string kPickDay = "Pick at least one day.";
    if (kind == Kind::weekly && weekdays.empty())
        return kPickDay;
    if (kind == Kind::interval) {
        // Tested before the minutes, so an interval draft with no day and 0 minutes shows the
        // message about days first.
        if (!intervalAllDays && weekdays.empty())
            return kPickDay;
        if (everyMinutes <= 0)
            return "Interval must be at least 1 minute.";
    }
    return std::nullopt;
}

} // namespace orvane

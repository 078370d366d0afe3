// One-line descriptions of schedule rules. The fixed words are English; weekday and month
// names, times and dates come from the calendar's locale and time zone.

#include "Orvane/model/schedule/Recurrence.h"

#include "Orvane/base/Joined.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace orvane {

namespace {

// Turns a recurrence rule into one line of text. summary visits the rule variant and joins a fixed
// phrase per kind with the time, the days or months and, where the rule repeats, an optional end
// date. The helpers cope with out-of-range numbers in two ways: sets of weekdays and months drop
// them, while single week and weekday values are clamped to the nearest valid one. No state is
// kept between calls.
constexpr std::string_view kEnDash = "\u2013";

// Entry `number − 1` of a list of names, for a number the caller has checked.
const std::string& nameOf(const std::vector<std::string>& names, std::int64_t number)
{
    // There is no bounds check: 0 would wrap to a huge index, so callers filter or clamp first.
    return names[std::size_t(number - 1)];
}

std::string stepText(std::int64_t minutes)
{
    // Only whole hours use the short form: 120 gives "2 h", but 90 stays "90 min".
    if (minutes % 60 == 0)
        return fmt::format("{} h", minutes / 60);
    return fmt::format("{} min", minutes);
}

std::string ordinalText(std::int64_t week)
{
    // Week 5 means the last one in the month; 0 or less reads as "1st", and 6 or more as "Last".
    switch (std::clamp<std::int64_t>(week, 1, 5)) {
    case 1:
        return "1st";
    case 2:
        return "2nd";
    case 3:
        return "3rd";
    case 4:
        return "4th";
    default:
        return "Last";
    }
}

std::string monthPart(const std::optional<std::set<std::int64_t>>& months, const Calendar& calendar)
{
    // No set at all means no restriction, which differs from a set that is present but empty.
    if (!months)
        return "of every month";
    // A number outside 1–12 names no month and is left out.
    const auto names = calendar.shortMonthSymbols();
    std::vector<std::string> parts;
    for (std::int64_t month : *months) {
        if (month >= 1 && month <= 12)
            parts.push_back(nameOf(names, month));
    }
    return "of " + joined(parts, ", ");
}

} // namespace

std::string Recurrence::weekdaysSummary(const std::set<std::int64_t>& weekdays, const Calendar& calendar)
{
    // Ascending and free of numbers outside 1–7, which name no day.
    std::vector<std::int64_t> days;
    for (std::int64_t d : weekdays) {
        if (d >= 1 && d <= 7)
            days.push_back(d);
    }
    const std::vector<std::int64_t> everyDay{1, 2, 3, 4, 5, 6, 7};
    // The set yields ascending, unique days, so plain vector equality is enough. These fixed
    // phrases must be tried before the run check, which would otherwise turn 2–6 into a range of
    // names.
    if (days == everyDay)
        return "Every day";
    if (days == std::vector<std::int64_t>{2, 3, 4, 5, 6})
        return "Weekdays";
    if (days == std::vector<std::int64_t>{1, 7})
        return "Weekends";

    const auto names = calendar.shortWeekdaySymbols();
    const auto count = std::int64_t(days.size());
    // Days are unique and sorted, so a run has no gaps when last minus first equals count - 1: {3,
    // 4, 5} gives 5 - 3 = 2. For the wrapped case, {1, 5, 6, 7} has count 4 = 9 - 5 and reads from
    // day 5 through day 1. Two days are never shown as a range.
    if (count >= 3) {
        if (days.back() - days.front() == count - 1)
            return nameOf(names, days.front()) + std::string(kEnDash) + nameOf(names, days.back());
        // Sunday plus a run that ends on Saturday reads as one run through the weekend.
        if (days.front() == 1 && days.back() == 7 && count == 9 - days[1])
            return nameOf(names, days[1]) + std::string(kEnDash) + nameOf(names, 1);
    }
    std::vector<std::string> parts;
    for (std::int64_t d : days)
        parts.push_back(nameOf(names, d));
    return joined(parts, count == 2 ? " & " : ", ");
}

std::string Recurrence::untilSuffix(std::optional<TimePoint> end, const Calendar& calendar)
{
    // The text carries its own leading space, so callers can append it unconditionally.
    if (!end)
        return {};
    return " until " + calendar.formatSkeleton(*end, "MMMd");
}

std::string Recurrence::summary(const Calendar& calendar) const
{
    return std::visit(
        [&](const auto& rule) -> std::string {
            using T = std::decay_t<decltype(rule)>;
            if constexpr (std::is_same_v<T, Once>) {
                return calendar.formatSkeleton(rule.at, "EEEMMMdjmm");
            } else if constexpr (std::is_same_v<T, Daily>) {
                return "Every day at " + rule.time.displayText(calendar) + untilSuffix(rule.end, calendar);
            } else if constexpr (std::is_same_v<T, Weekly>) {
                return weekdaysSummary(rule.weekdays, calendar) + " at " + rule.time.displayText(calendar) +
                    untilSuffix(rule.end, calendar);
            } else if constexpr (std::is_same_v<T, Interval>) {
                std::string text = "Every " + stepText(rule.minutes) + ", " + rule.windowStart.displayText(calendar) +
                    std::string(kEnDash) + rule.windowEnd.displayText(calendar);
                // Without a weekday set the day part is omitted, whereas a set of all seven adds
                // "Every day".
                if (rule.weekdays)
                    text += ", " + weekdaysSummary(*rule.weekdays, calendar);
                return text + untilSuffix(rule.end, calendar);
            } else {
                const auto weekdayNames = calendar.weekdaySymbols();
                return ordinalText(rule.week) + " " +
                    nameOf(weekdayNames, std::clamp<std::int64_t>(rule.weekday, 1, 7)) + " " +
                    monthPart(rule.months, calendar) + " at " + rule.time.displayText(calendar) +
                    untilSuffix(rule.end, calendar);
            }
        },
        value);
}

} // namespace orvane

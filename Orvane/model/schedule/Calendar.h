#pragma once
// The calendar that schedule rules are evaluated and described in: Gregorian, in one time zone
// and one locale. It wraps ICU; nothing outside Calendar.cpp sees an ICU type.
//
// Wall times follow the scheduling rules: a wall time that a day skips (the hour lost when
// daylight-saving time begins) gives the next existing time, and a wall time that occurs twice
// (the hour repeated when it ends) gives the first of the two.
//
// A Calendar keeps a working ICU calendar inside, so one instance must not be used from two
// threads at once; copies are independent.

#include "Orvane/base/Clock.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A civil date: year, month 1–12, day of month 1–31.
struct CalendarDay {
    std::int32_t year = 1970;
    std::int32_t month = 1;
    std::int32_t day = 1;
    auto operator<=>(const CalendarDay&) const = default;
};

class Calendar {
public:
    // A calendar in an IANA time zone ("America/New_York") and an ICU locale ("en_US"). An
    // unknown zone name falls back to GMT, as ICU does.
    Calendar(std::string_view timeZoneId, std::string_view localeId);
    // The user's calendar: the system's time zone and the default locale.
    static Calendar current();

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    std::string timeZoneId() const;
    std::string localeId() const;

    // ---- days and wall times ----------------------------------------------------------------

    // The calendar day that contains the instant, in this calendar's time zone.
    std::optional<CalendarDay> dayOf(TimePoint instant) const;
    // The instant of a wall time on a day, under the skipped/repeated rules above. Hour and
    // minute must be in range (0–23, 0–59); nothing when the instant cannot be represented.
    std::optional<TimePoint> instantOf(const CalendarDay& day, int hour, int minute) const;
    // The first instant of the day (its midnight, or the first existing time after it).
    std::optional<TimePoint> startOfDay(const CalendarDay& day) const { return instantOf(day, 0, 0); }
    // Whole calendar days later (or earlier for a negative count).
    static CalendarDay addingDays(const CalendarDay& day, std::int64_t days);
    // The instant `days` calendar days later (earlier when negative) at the same wall time, under
    // the skipped/repeated rules above; nothing when the calendar cannot give that date.
    std::optional<TimePoint> movedByDays(TimePoint instant, std::int64_t days) const;
    // 1 = Sunday … 7 = Saturday, whatever the locale's first day of the week.
    static int weekday(const CalendarDay& day);

    // ---- names and formatting (the calendar's locale and time zone) ------------------------

    // Seven entries each, the first for Sunday: "Sunday"…, "Sun"….
    std::vector<std::string> weekdaySymbols() const;
    std::vector<std::string> shortWeekdaySymbols() const;
    // Twelve entries, the first for January: "Jan"….
    std::vector<std::string> shortMonthSymbols() const;
    // The instant formatted from a date-field skeleton ("MMMd", "EEEMMMdjmm"): the locale picks
    // the order and punctuation of the fields. Here and in shortTimeText, AM and PM follow a
    // plain space ("9:00 AM"), not ICU's narrow no-break space.
    std::string formatSkeleton(TimePoint instant, std::string_view skeleton) const;
    // The locale's pattern for a skeleton, in ICU's letters ("EEE, MMM d, y" for "yMMMEd" in
    // English): for controls that format dates themselves.
    std::string skeletonPattern(std::string_view skeleton) const;
    // The time only, in the locale's short style ("9:00 AM", "09:00").
    std::string shortTimeText(TimePoint instant) const;

private:
    struct Impl;
    explicit Calendar(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace orvane

#pragma once
// A wall-clock time of day as the schedule rules carry it. No range is checked: a time read
// from stored JSON may hold an hour of 25 or a minute of 70, and the next-occurrence search
// places a minute of day of 1440 or more on a following day.

#include "Orvane/base/Json.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

class Calendar;

struct TimeOfDay {
    std::int64_t hour = 0;
    std::int64_t minute = 0;

    // hour × 60 + minute, saturated at the limits of int64 for values no editor can make.
    std::int64_t minuteOfDay() const;

    // Ordered by minute of day (1:70 sorts after 2:00); equal only when both fields are equal,
    // so 1:70 and 2:10 are equivalent in order but not equal.
    std::weak_ordering operator<=>(const TimeOfDay& other) const { return minuteOfDay() <=> other.minuteOfDay(); }
    bool operator==(const TimeOfDay&) const = default;

    // The locale's short time text ("9:00 AM", "09:00") in the calendar's locale and zone.
    std::string displayText(const Calendar& calendar) const;

    Json toJson() const;
    static JsonResult<TimeOfDay> fromJson(const Json& object);

    std::size_t hashValue() const;
};

} // namespace orvane

template <> struct std::hash<orvane::TimeOfDay> {
    std::size_t operator()(const orvane::TimeOfDay& t) const noexcept { return t.hashValue(); }
};

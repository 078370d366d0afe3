/*
 * Writes instants as ISO 8601 text in UTC and reads them back. Reading goes by fixed character
 * positions: the length picks the form, then digits, separators and ranges are checked before the
 * calendar date and the offset are applied.
 */
#include "Orvane/base/DateForm.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>

namespace orvane {

namespace {

using namespace std::chrono;

// Digits at [pos, pos + count) as a number, or -1.
int digits(std::string_view text, std::size_t pos, std::size_t count)
{
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::string iso8601Text(TimePoint instant)
{
    // Rounds toward the past, so half a second before 1970 gives 23:59:59 on 1969-12-31 and the
    // time of day is never negative.
    const auto secs = floor<seconds>(instant);
    const auto day = floor<days>(secs);
    const year_month_day date{day};
    const hh_mm_ss time{secs - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(date.year()), unsigned(date.month()),
                       unsigned(date.day()), time.hours().count(), time.minutes().count(), time.seconds().count());
}

std::optional<TimePoint> parseIso8601(std::string_view text)
{
    // 2025-06-14T09:30:00Z (20) or 2025-06-14T09:30:00+02:00 (25)
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    const int y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const int h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // A leap second written as 60 is refused.
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // TimePoint counts nanoseconds in 64 bits: about the years 1678 to 2262.
    if (y < 1680 || y > 2260)
        return std::nullopt;
    // The day was only checked to be two digits; ok() applies month lengths and leap years, so
    // 2024-02-29 passes and 2025-02-29 is refused.
    const year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (!date.ok())
        return std::nullopt;
    std::int64_t offsetSeconds = 0;
    const char designator = text[19];
    if (text.size() == 20) {
        if (designator != 'Z' && designator != 'z')
            return std::nullopt;
    } else {
        const int oh = digits(text, 20, 2), om = digits(text, 23, 2);
        if ((designator != '+' && designator != '-') || text[22] != ':' || oh < 0 || om < 0 || oh > 23 || om > 59)
            return std::nullopt;
        // Signed seconds ahead of UTC: +02:00 gives 7200, -05:30 gives -19800.
        offsetSeconds = (oh * 3600 + om * 60) * (designator == '-' ? -1 : 1);
    }
    // Subtracting the offset turns local time into UTC, so 09:30:00+02:00 becomes 07:30:00Z,
    // crossing midnight where needed.
    const auto local = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
    return TimePoint(duration_cast<system_clock::duration>((local - seconds{offsetSeconds}).time_since_epoch()));
}

} // namespace orvane

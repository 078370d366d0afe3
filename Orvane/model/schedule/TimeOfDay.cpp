/*
 * Turns an unchecked hour and minute into one signed minute count, a localised clock text, JSON
 * and a hash. Order and display both go through minuteOfDay, so out-of-range fields roll over
 * alike in both. JSON and the hash keep the two raw fields, so 1:70 comes back as 1:70 and not as
 * 2:10.
 */
#include "Orvane/model/schedule/TimeOfDay.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/RuleHash.h"

#include <chrono>
#include <limits>

namespace orvane {

std::int64_t TimeOfDay::minuteOfDay() const
{
    std::int64_t product = 0;
    std::int64_t sum = 0;
    if (__builtin_mul_overflow(hour, std::int64_t{60}, &product) || __builtin_add_overflow(product, minute, &sum)) {
        // The hour gives the sign of the overflow: the product takes its sign, and the sum can
        // only overflow when the minute pulls the same way.
        const bool negative = hour < 0 || (hour == 0 && minute < 0);
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

std::string TimeOfDay::displayText(const Calendar& calendar) const
{
    // The time is placed on one fixed day (1970-01-04 00:00 UTC, taken in the calendar's zone)
    // so that the text does not depend on today's daylight-saving state. Out-of-range values
    // show the wall time they play at: 1:70 reads as 2:10.
    constexpr std::int64_t kMinutesPerDay = 1440;
    const std::int64_t m = minuteOfDay();
    // The second step lifts a negative remainder into the day: -30 gives -30 + 1440 = 1410, shown
    // as 23:30.
    const std::int64_t wall = ((m % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    const TimePoint fixedDay = TimePoint(std::chrono::seconds(3 * 86400));
    std::optional<TimePoint> instant;
    if (auto day = calendar.dayOf(fixedDay))
        instant = calendar.instantOf(*day, int(wall / 60), int(wall % 60));
    // If the calendar yields no day or instant, the minutes are counted from the fixed instant
    // itself.
    return calendar.shortTimeText(instant.value_or(fixedDay + std::chrono::minutes(wall)));
}

Json TimeOfDay::toJson() const
{
    Json out = Json::object();
    out["hour"] = hour;
    out["minute"] = minute;
    return out;
}

JsonResult<TimeOfDay> TimeOfDay::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(JsonError{"Expected an object for TimeOfDay."});
    auto h = json::requireInt(object, "hour");
    if (!h)
        return std::unexpected(h.error());
    auto m = json::requireInt(object, "minute");
    if (!m)
        return std::unexpected(m.error());
    return TimeOfDay{*h, *m};
}

std::size_t TimeOfDay::hashValue() const
{
    std::size_t seed = 0;
    rulehash::mixInt(seed, hour);
    rulehash::mixInt(seed, minute);
    return seed;
}

} // namespace orvane

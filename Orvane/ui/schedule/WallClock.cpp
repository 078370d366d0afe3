/*
 * Converts instants to local clock numbers with an ICU time zone. Every reading starts in
 * localMilliseconds(), which adds the zone's offset at that instant. The minute count and the time
 * of day are then cut from that sum by floor division, which also holds before 1970.
 */
#include "Orvane/ui/schedule/WallClock.h"

#include "Orvane/model/schedule/Calendar.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace orvane {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const auto q = a / b;
    // Plain division rounds toward zero: -1 / 60000 is 0, and the differing signs with a remainder
    // correct it to -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

WallClockReader::WallClockReader(const Calendar& calendar)
{
    const auto id = calendar.timeZoneId();
    zone_.reset(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<std::int32_t>(id.size())))));
}

// Defined here, where icu::TimeZone is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
WallClockReader::~WallClockReader() = default;

std::int64_t WallClockReader::localMilliseconds(TimePoint instant) const
{
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (zone_)
        zone_->getOffset(static_cast<UDate>(ms), false, raw, dst, status);
    // On failure, or with no zone, the reading is plain UTC.
    if (U_FAILURE(status))
        return ms;
    return ms + raw + dst;
}

std::int64_t WallClockReader::localMinute(TimePoint instant) const
{
    return floorDiv(localMilliseconds(instant), 60'000);
}

WallClock WallClockReader::wallClock(TimePoint instant) const
{
    // For -1 ms local time the day is -1, leaving 86,399,999 ms, which reads as 23:59:59.
    const auto inDay = localMilliseconds(instant) - floorDiv(localMilliseconds(instant), kDayMs) * kDayMs;
    const auto seconds = inDay / 1000;
    return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

WallClock wallClockOf(TimePoint instant, const Calendar& calendar)
{
    return WallClockReader(calendar).wallClock(instant);
}

} // namespace orvane

#pragma once
// Wall-clock readings of instants in a calendar's time zone: the hour, minute and second, and
// a count of local minutes that tells whether two instants share a calendar minute. A reader
// holds its time zone, so one made per redraw reads many instants cheaply. Main thread (a
// reader is used from one thread at a time).

#include "Orvane/base/Clock.h"

#include <cstdint>
#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace orvane {

class Calendar;

struct WallClock {
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const WallClock&) const = default;
};

class WallClockReader {
public:
    explicit WallClockReader(const Calendar& calendar);
    ~WallClockReader();
    WallClockReader(const WallClockReader&) = delete;
    WallClockReader& operator=(const WallClockReader&) = delete;

    // Milliseconds since 1970 as the wall clock reads them (UTC plus the zone's offset then).
    std::int64_t localMilliseconds(TimePoint instant) const;
    // Equal for two instants exactly when they fall in the same year, month, day, hour and
    // minute of the wall clock (also in an hour that a clock change repeats).
    std::int64_t localMinute(TimePoint instant) const;
    WallClock wallClock(TimePoint instant) const;

private:
    std::unique_ptr<icu::TimeZone> zone_;
};

WallClock wallClockOf(TimePoint instant, const Calendar& calendar);

} // namespace orvane

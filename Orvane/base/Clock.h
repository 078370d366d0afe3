#pragma once
// Wall-clock time, injected everywhere time matters so tests can run a show day on a fake clock.

#include <chrono>

namespace orvane {

using TimePoint = std::chrono::system_clock::time_point;
using Milliseconds = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint start = TimePoint{}) : now_(start) { }
    TimePoint now() const override { return now_; }
    void set(TimePoint t) { now_ = t; }
    void advance(std::chrono::system_clock::duration d) { now_ += d; }

private:
    TimePoint now_;
};

// Seconds since 2001-01-01 00:00:00 UTC, the stored form of dates, and back. A TimePoint is
// written as the nearest double; a double is read as the shortest decimal that gives it back
// (to the nanosecond). So a stored number read and written again is the same double, bit for
// bit (every number from April 2001 on, where a double is coarser than a nanosecond, and any
// number of at most nine decimals before), and an instant of whole microseconds written and
// read again is the same instant.
double toReferenceSeconds(TimePoint t);
// For a number that `canHoldReferenceSeconds` accepts.
TimePoint fromReferenceSeconds(double seconds);
// Finite, and within the years a TimePoint holds (about 1678-2262) with a margin of some
// years, so that later arithmetic on days does not overflow.
bool canHoldReferenceSeconds(double seconds);

} // namespace orvane

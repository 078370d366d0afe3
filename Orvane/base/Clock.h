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

// Seconds since 2001-01-01 00:00:00 UTC, the stored form of dates.
double toReferenceSeconds(TimePoint t);
TimePoint fromReferenceSeconds(double seconds);

} // namespace orvane

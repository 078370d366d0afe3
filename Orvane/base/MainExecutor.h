#pragma once
// Work for the main thread: now, after a delay, or repeating. Services take one of these
// instead of creating timers, so tests can drive them with FakeExecutor on a FakeClock.

#include "Orvane/base/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;

namespace orvane {

using TaskId = std::uint64_t;

class MainExecutor {
public:
    virtual ~MainExecutor() = default;
    virtual void post(std::function<void()> task) = 0;
    virtual TaskId postDelayed(Milliseconds delay, std::function<void()> task) = 0;
    virtual TaskId repeating(Milliseconds interval, std::function<void()> task) = 0;
    // Cancelling an id that already ran or was cancelled does nothing.
    virtual void cancel(TaskId id) = 0;
};

// Runs tasks on the Qt event loop of the thread that owns it. A Qt timer holds an int of
// milliseconds (under 25 days), so a longer delay is held in steps of at most `longestStep`,
// each re-armed for what is left on the steady clock; a task never runs before its time. Each
// waiting task holds one timer of the event loop's own (no timer object is made per task: a
// clock that ticks while something plays posts a task every second).
class QtMainExecutor final : public MainExecutor {
public:
    static constexpr Milliseconds kLongestStep{std::chrono::hours(24)};

    explicit QtMainExecutor(Milliseconds longestStep = kLongestStep);
    ~QtMainExecutor() override;
    void post(std::function<void()> task) override;
    TaskId postDelayed(Milliseconds delay, std::function<void()> task) override;
    TaskId repeating(Milliseconds interval, std::function<void()> task) override;
    void cancel(TaskId id) override;

    std::size_t pendingCount() const { return tasks_.size(); }

private:
    class TimerOwner;
    struct Task {
        int timer = 0; // the event loop's timer id, 0 while none runs
        std::chrono::steady_clock::time_point due;
        Milliseconds interval;
        bool repeat;
        std::function<void()> fn;
    };
    TaskId start(Milliseconds interval, bool repeat, std::function<void()> task);
    // Starts the task's timer for what is left of its wait, at most one step.
    void arm(TaskId id, Task& task);
    void disarm(Task& task);
    void fired(int timer);
    Milliseconds longestStep_;
    std::unique_ptr<TimerOwner> context_;
    std::map<TaskId, Task> tasks_;
    std::map<int, TaskId> byTimer_;
    TaskId nextId_ = 1;
};

// Deterministic executor for tests: tasks run only when the test advances time.
class FakeExecutor final : public MainExecutor {
public:
    explicit FakeExecutor(FakeClock& clock) : clock_(clock) { }
    void post(std::function<void()> task) override;
    TaskId postDelayed(Milliseconds delay, std::function<void()> task) override;
    TaskId repeating(Milliseconds interval, std::function<void()> task) override;
    void cancel(TaskId id) override;

    // Runs every task due at the current time (including ones they post for now).
    void runPending();
    // Moves the clock forward, running each task at its due time, in order.
    void advance(Milliseconds by);
    std::size_t pendingCount() const { return tasks_.size(); }

private:
    struct Task {
        TimePoint due;
        Milliseconds interval;
        bool repeat;
        std::function<void()> fn;
    };
    TaskId add(TimePoint due, Milliseconds interval, bool repeat, std::function<void()> fn);
    bool runNextDue(TimePoint limit);
    FakeClock& clock_;
    std::map<TaskId, Task> tasks_;
    TaskId nextId_ = 1;
};

} // namespace orvane

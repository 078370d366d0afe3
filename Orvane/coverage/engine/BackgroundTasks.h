#pragma once
// Work done away from the main thread whose outcome is handed back to it.
//
// A task is a function that runs in the background and returns the continuation to run on the
// main thread. Services take a TaskRunner, so tests decide when (and in which order) tasks finish.

#include <deque>
#include <functional>

namespace orvane {

using MainContinuation = std::function<void()>;
using BackgroundWork = std::function<MainContinuation()>;

class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    virtual void start(BackgroundWork work) = 0;
};

// Runs the work on the global thread pool and queues the continuation to the Qt event loop of
// the application's main thread. Needs a QCoreApplication; continuations still queued when it
// goes are dropped.
class ThreadPoolTaskRunner final : public TaskRunner {
public:
    void start(BackgroundWork work) override;
};

// Keeps tasks until told to run them, each with its continuation, on the calling thread.
class ManualTaskRunner final : public TaskRunner {
public:
    void start(BackgroundWork work) override { queue_.push_back(std::move(work)); }
    std::size_t pendingCount() const { return queue_.size(); }
    // Runs the oldest (or the given) task and its continuation; false when there is none.
    bool runNext() { return runAt(0); }
    bool runAt(std::size_t index);
    void runAll();

private:
    std::deque<BackgroundWork> queue_;
};

// Runs the work and its continuation at once, inside start().
class ImmediateTaskRunner final : public TaskRunner {
public:
    void start(BackgroundWork work) override
    {
        if (MainContinuation next = work())
            next();
    }
};

} // namespace orvane

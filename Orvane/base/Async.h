#pragma once
// Long work off the main thread, its answer back on the main thread: the one asynchronous style
// of the application.
//
// - A main-thread operation hands work to a BackgroundRunner. The work runs on a worker and
//   returns the continuation that the runner then runs on the main thread, where alone the
//   store and its rows are touched. runInBackground() is the usual way in: the work returns a
//   value, and a main-thread callback receives it.
// - An operation that takes time reports through a Completion<T>, called exactly once on the
//   main thread (for an operation that may fail, T is a std::expected).
// - Services take the runner as a parameter: the application passes the shared thread pool,
//   tests a ManualRunner (work and continuation run when the test says) or an InlineRunner.
// - SerialQueue runs asynchronous operations one after another.
//
// Objects a continuation uses must outlive it; a continuation queued when the application
// object is gone is dropped.
//
//   void Sheet::save(Completion<std::expected<Item, Error>> done) // main thread
//   {
//       runInBackground(runner_, [file = file_] { return measure(file); },  // a worker
//                       [this, done](Measured m) { done(storeRow(m)); });    // main thread
//   }
//
// Work done item by item (a show import) calls its next step from the previous completion.

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

using MainContinuation = std::function<void()>;
using BackgroundWork = std::function<MainContinuation()>;

template <typename T> using Completion = std::function<void(T)>;

class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;
    // Runs `work` off the main thread, then the continuation it returns (when not empty) on the
    // main thread.
    virtual void start(BackgroundWork work) = 0;
};

// Qt's global thread pool; continuations go to the event loop of the application's thread.
class ThreadPoolRunner final : public BackgroundRunner {
public:
    void start(BackgroundWork work) override;
};

// The process's shared ThreadPoolRunner.
BackgroundRunner& sharedBackgroundRunner();

// Keeps the work until the test runs it; runs it and its continuation on the calling thread.
class ManualRunner final : public BackgroundRunner {
public:
    void start(BackgroundWork work) override { queue_.push_back(std::move(work)); }
    std::size_t pendingCount() const { return queue_.size(); }
    // Runs the oldest work and its continuation; false when none waits.
    bool runNext();
    // Runs work until none waits, including work that continuations start.
    void runAll();

private:
    std::deque<BackgroundWork> queue_;
};

// Runs the work and its continuation at once, inside start().
class InlineRunner final : public BackgroundRunner {
public:
    void start(BackgroundWork work) override
    {
        if (MainContinuation next = work())
            next();
    }
};

// Runs `work()` through the runner and hands its result to `done(result)` on the main thread.
template <typename Work, typename Done> void runInBackground(BackgroundRunner& runner, Work work, Done done)
{
    runner.start([work = std::move(work), done = std::move(done)]() mutable -> MainContinuation {
        // Shared, because a std::function must be copyable and the result may not be.
        auto result = std::make_shared<decltype(work())>(work());
        return [done = std::move(done), result]() mutable { done(std::move(*result)); };
    });
}

// Asynchronous operations that run one at a time, in the order they were added. Each one is
// given a `finished` callback and must call it once when it is done; the next then starts
// (later calls are ignored). The queue must outlive its operations. Main thread.
class SerialQueue {
public:
    using Operation = std::function<void(std::function<void()> finished)>;

    void enqueue(Operation operation);
    // True when nothing runs or waits.
    bool idle() const { return !running_ && waiting_.empty(); }

private:
    void pump();

    std::deque<Operation> waiting_;
    bool running_ = false;
    bool pumping_ = false;
};

} // namespace orvane

#pragma once
// A thread that sleeps until it is woken and then runs one function: the taps drain the render
// thread's rings this way, so the render thread never waits on them and nothing runs while the
// rings stay empty. Waking is one write to an eventfd, and only the first wake after the
// function last started writes at all, so the render thread may wake it every block.
//
// Main thread: start and stop. Any thread (the render thread included): wake.

#include <atomic>
#include <functional>
#include <thread>

namespace orvane {

class WakeThread {
public:
    WakeThread();
    ~WakeThread();
    WakeThread(const WakeThread&) = delete;
    WakeThread& operator=(const WakeThread&) = delete;

    // Starts the thread; `work` runs once at once and then after every wake. Nothing when
    // already running.
    void start(std::function<void()> work);
    // Stops and waits for the thread; nothing when not running.
    void stop();
    // Never blocks, never allocates.
    void wake();

private:
    int fd_ = -1;
    std::atomic<bool> pending_{false};
    std::atomic<bool> stopping_{false};
    std::jthread thread_;
};

} // namespace orvane

#pragma once
// Watches the main thread from a thread of its own: the main thread beats (a timer, so a beat
// means it serves events, in a nested dialog loop too); when no beat comes for the given time,
// or the run outlives its end, it prints the monkey's record and the main thread's stack and ends
// the process with a failure. beat() from the main thread; the rest from it too.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace orvane::monkey {

class HangWatchdog {
public:
    // `stall`: the longest the main thread may serve no event; `latest`: from now, when the whole
    // run must have ended.
    HangWatchdog(std::chrono::seconds stall, std::chrono::seconds latest);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    void beat();

private:
    void watch();
    [[noreturn]] void fail(const char* reason);

    const std::chrono::seconds stall_;
    const std::chrono::steady_clock::time_point latest_;
    const pthread_t mainThread_;
    std::atomic<std::int64_t> lastBeat_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace orvane::monkey

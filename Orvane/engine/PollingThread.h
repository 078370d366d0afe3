#pragma once
// A thread that calls one function every few milliseconds until it is stopped: the taps drain
// the render thread's rings this way, so the render thread never waits on them.

#include <chrono>
#include <functional>
#include <thread>

namespace orvane {

class PollingThread {
public:
    static constexpr std::chrono::milliseconds kPeriod{5};

    ~PollingThread() { stop(); }

    // Starts calling `poll`; nothing when already running.
    void start(std::function<void()> poll)
    {
        if (thread_.joinable())
            return;
        thread_ = std::jthread([poll = std::move(poll)](std::stop_token stop) {
            while (!stop.stop_requested()) {
                poll();
                std::this_thread::sleep_for(kPeriod);
            }
        });
    }

    // Stops and waits for the thread; nothing when not running.
    void stop()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }

private:
    std::jthread thread_;
};

} // namespace orvane

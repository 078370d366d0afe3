/*
 * A second thread wakes every 250 ms and compares the time of the main thread's last beat, and the
 * run's latest end, with the clock. Past either limit it prints the action log, signals the main
 * thread to print its own stack, and ends the process. The destructor stops the thread and waits
 * for it.
 */
#include "HangWatchdog.h"

#include "ActionLog.h"

#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace orvane::monkey {

namespace {

std::int64_t nowTicks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// Runs on the main thread when the watchdog signals it: where it is stuck.
void printStack(int)
{
    static const char heading[] = "monkey: the main thread's stack:\n";
    [[maybe_unused]] auto written = ::write(2, heading, sizeof heading - 1);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), 2);
#endif
}

} // namespace

HangWatchdog::HangWatchdog(std::chrono::seconds stall, std::chrono::seconds latest)
    : stall_(stall),
      latest_(std::chrono::steady_clock::now() + latest),
      mainThread_(::pthread_self()),
      lastBeat_(nowTicks())
{
    struct sigaction action { };
    action.sa_handler = printStack;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR2, &action, nullptr);
    // Started last, since watch() reads the other members and the signal handler must be in place
    // before fail() can use it.
    thread_ = std::thread([this] { watch(); });
}

HangWatchdog::~HangWatchdog()
{
    {
        // The flag changes under the mutex, so the thread cannot miss the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HangWatchdog::beat()
{
    lastBeat_.store(nowTicks(), std::memory_order_relaxed);
}

void HangWatchdog::watch()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
        const auto now = std::chrono::steady_clock::now();
        const auto last = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastBeat_.load(std::memory_order_relaxed)));
        if (now - last > stall_)
            fail("HANG: the main thread served no event for the watchdog's limit");
        if (now > latest_)
            fail("HANG: the program did not end after the run's time");
    }
}

void HangWatchdog::fail(const char* reason)
{
    ActionLog::shared().dump(2, reason);
    ::pthread_kill(mainThread_, SIGUSR2);
    // pthread_kill returns without waiting for the handler, so the main thread gets time to write
    // its stack before _exit ends everything.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    std::fflush(stderr);
    ::_exit(3);
}

} // namespace orvane::monkey

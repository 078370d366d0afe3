#include "Orvane/engine/WakeThread.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvane {

WakeThread::WakeThread() : fd_(::eventfd(0, EFD_CLOEXEC))
{
}

WakeThread::~WakeThread()
{
    stop();
    if (fd_ >= 0)
        ::close(fd_);
}

void WakeThread::start(std::function<void()> work)
{
    if (thread_.joinable() || fd_ < 0)
        return;
    stopping_ = false;
    pending_ = true; // the first round runs at once
    thread_ = std::jthread([this, work = std::move(work)] {
        std::uint64_t count = 0;
        for (;;) {
            if (stopping_.load())
                return;
            // Cleared before the round: a wake during it writes again and brings another round.
            pending_.store(false);
            work();
            if (::read(fd_, &count, sizeof count) < 0 && errno != EINTR)
                return;
        }
    });
}

void WakeThread::stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)::write(fd_, &one, sizeof one);
    // A count left in the eventfd gives the next start one extra round: harmless.
    thread_.join();
}

void WakeThread::wake()
{
    if (pending_.exchange(true))
        return;
    const std::uint64_t one = 1;
    (void)::write(fd_, &one, sizeof one);
}

} // namespace orvane

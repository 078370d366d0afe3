#include "Orvane/platform/linux/LinuxSystemNotifications.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr const char* kLoginService = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

} // namespace

LinuxSystemNotifications::LinuxSystemNotifications(QDBusConnection bus, QObject* parent)
    : SystemNotifications(parent), bus_(std::move(bus))
{
    listensForWake_ = bus_.isConnected() &&
        bus_.connect(kLoginService, kLoginPath, kLoginManager, "PrepareForSleep", this, SLOT(prepareForSleep(bool)));

    timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0 && !armClockTimer()) {
        ::close(timerFd_);
        timerFd_ = -1;
    }
    if (timerFd_ >= 0) {
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { clockTimerReady(); });
    }
}

LinuxSystemNotifications::~LinuxSystemNotifications()
{
    if (listensForWake_)
        bus_.disconnect(kLoginService, kLoginPath, kLoginManager, "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    delete notifier_;
    if (timerFd_ >= 0)
        ::close(timerFd_);
}

void LinuxSystemNotifications::prepareForSleep(bool starting)
{
    // The same signal announces the sleep (true) and the wake (false).
    if (!starting)
        emit didWake();
}

bool LinuxSystemNotifications::armClockTimer()
{
    // An absolute expiry far ahead never fires by itself; cancel-on-set makes a read fail with
    // ECANCELED as soon as the clock is set, which is the only thing listened for.
    itimerspec spec{};
    spec.it_value.tv_sec = std::time(nullptr) + 10L * 365 * 24 * 3600;
    return ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

bool LinuxSystemNotifications::clockTimerQuiet() const
{
    if (timerFd_ < 0)
        return false;
    itimerspec left{};
    if (::timerfd_gettime(timerFd_, &left) != 0 || left.it_value.tv_sec < 365L * 24 * 3600 ||
        left.it_interval.tv_sec != 0 || left.it_interval.tv_nsec != 0)
        return false;
    pollfd ready{timerFd_, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 0;
}

void LinuxSystemNotifications::clockTimerReady()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
    const bool set = n < 0 && errno == ECANCELED;
    armClockTimer(); // a cancelled timer must be armed again to hear the next change
    if (set)
        emit clockChanged();
}

} // namespace orvane

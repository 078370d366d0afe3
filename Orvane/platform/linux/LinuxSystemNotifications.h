#pragma once
// Wake from the login manager's PrepareForSleep(false) signal on the system bus; clock changes
// from a timer file descriptor on the real-time clock armed with cancel-on-set, which the
// kernel wakes whenever the clock is set discontinuously. Main thread.

#include "Orvane/platform/SystemNotifications.h"

#include <QDBusConnection>

class QSocketNotifier;

namespace orvane {

class LinuxSystemNotifications final : public SystemNotifications {
    Q_OBJECT

public:
    // `bus` is the system bus in the application; tests pass a private one.
    explicit LinuxSystemNotifications(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    ~LinuxSystemNotifications() override;

    bool listensForWake() const { return listensForWake_; }
    bool listensForClockChanges() const { return timerFd_ >= 0; }
    // The clock timer is armed (years ahead) and has nothing to say: reading it would not wake
    // the event loop. False when it is not armed or a clock change waits to be read.
    bool clockTimerQuiet() const;

private slots:
    void prepareForSleep(bool starting);

private:
    bool armClockTimer();
    void clockTimerReady();

    QDBusConnection bus_;
    bool listensForWake_ = false;
    int timerFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvane

#pragma once
// Holds an "idle:sleep" inhibitor lock of the login manager: Inhibit() hands back a file
// descriptor, and the lock lasts as long as that descriptor stays open.

#include "Orvane/platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace orvane {

class LogindSleepInhibitor final : public SleepInhibitor {
public:
    // `bus` is the system bus in the application; tests pass a private one. A call that gets
    // no answer within `timeoutMs` counts as refused.
    explicit LogindSleepInhibitor(QDBusConnection bus = QDBusConnection::systemBus(), int timeoutMs = 5000);
    ~LogindSleepInhibitor() override;

    bool acquire() override;
    void release() override;
    bool isHeld() const override { return lock_.isValid(); }
    // Why the last acquire was refused; empty after a grant.
    const QString& lastError() const { return lastError_; }

private:
    QDBusConnection bus_;
    int timeoutMs_;
    QDBusUnixFileDescriptor lock_;
    QString lastError_;
};

} // namespace orvane

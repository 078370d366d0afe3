/*
 * Keeps the computer from sleeping by holding the descriptor that the login manager's Inhibit call
 * returns. acquire() stores it in lock_, release() replaces it with an empty one, and isHeld()
 * reads the same member, so no separate flag can disagree with the lock.
 */
#include "Orvane/platform/linux/LogindSleepInhibitor.h"

#include <QDBusMessage>

namespace orvane {

LogindSleepInhibitor::LogindSleepInhibitor(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs)
{
}

LogindSleepInhibitor::~LogindSleepInhibitor()
{
    release();
}

bool LogindSleepInhibitor::acquire()
{
    // Acquires are not counted: a repeated one takes no second lock, and a single release() ends
    // the hold.
    if (isHeld())
        return true;
    if (!bus_.isConnected()) {
        lastError_ = QStringLiteral("no connection to the system bus");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // In order: what to inhibit, who asks, why, and the mode. "block" lasts until the lock ends,
    // where "delay" would only postpone sleep for a limited time.
    call << QStringLiteral("idle:sleep") << QStringLiteral("Orvane") << QStringLiteral("Orvane is Live")
         << QStringLiteral("block");
    const QDBusMessage reply = bus_.call(call, QDBus::Block, timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        !reply.arguments().front().canConvert<QDBusUnixFileDescriptor>()) {
        lastError_ = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                                : QStringLiteral("unexpected reply to Inhibit");
        return false;
    }
    lock_ = reply.arguments().front().value<QDBusUnixFileDescriptor>();
    // An invalid descriptor leaves isHeld() false, so the next acquire() asks again.
    if (!lock_.isValid()) {
        lastError_ = QStringLiteral("Inhibit gave no file descriptor");
        return false;
    }
    lastError_.clear();
    return true;
}

void LogindSleepInhibitor::release()
{
    // The copy closes its descriptor when replaced; the lock ends with the last one.
    lock_ = QDBusUnixFileDescriptor();
}

} // namespace orvane

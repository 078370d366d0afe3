// Wake and clock-change notifications: the wake from a stand-in login manager on a private
// message bus. No test sets the machine's clock, so the clock timer is only checked to be armed
// and quiet.

#include "Orvane/platform/linux/LinuxSystemNotifications.h"
#include "platform/PrivateBus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using LinuxSystemNotificationsTest = test::PrivateBusTest;

void sendPrepareForSleep(QDBusConnection& emitter, bool starting)
{
    QDBusMessage signal =
        QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << starting;
    ASSERT_TRUE(emitter.send(signal));
}

TEST_F(LinuxSystemNotificationsTest, TheEndOfASleepIsAWakeAndItsStartIsNot)
{
    LinuxSystemNotifications notifications(client());
    ASSERT_TRUE(notifications.listensForWake());
    EXPECT_TRUE(notifications.listensForClockChanges());
    QSignalSpy woke(&notifications, &SystemNotifications::didWake);
    QSignalSpy clock(&notifications, &SystemNotifications::clockChanged);

    QDBusConnection emitter = QDBusConnection::connectToBus(address, "login-manager");
    ASSERT_TRUE(emitter.registerService("org.freedesktop.login1"));
    sendPrepareForSleep(emitter, true);
    sendPrepareForSleep(emitter, false);
    ASSERT_TRUE(woke.wait(10000));
    EXPECT_EQ(woke.count(), 1);

    // Another sender may not pose as the login manager.
    QDBusConnection impostor = QDBusConnection::connectToBus(address, "impostor");
    sendPrepareForSleep(impostor, false);
    sendPrepareForSleep(emitter, false); // a second real wake marks the end of the wait
    ASSERT_TRUE(woke.wait(10000));
    QTest::qWait(100); // an impostor's wake, had it been taken, would have come first anyway
    EXPECT_EQ(woke.count(), 2);
    // The event loop ran through both wakes: a clock timer that fired would have been read by
    // now. It stays armed years ahead with nothing waiting, so it never wakes the loop.
    EXPECT_EQ(clock.count(), 0);
    EXPECT_TRUE(notifications.clockTimerQuiet());

    QDBusConnection::disconnectFromBus("login-manager");
    QDBusConnection::disconnectFromBus("impostor");
}

TEST_F(LinuxSystemNotificationsTest, WithoutABusOnlyTheClockIsHeard)
{
    LinuxSystemNotifications notifications(QDBusConnection("never-connected"));
    EXPECT_FALSE(notifications.listensForWake());
    EXPECT_TRUE(notifications.listensForClockChanges());
    EXPECT_TRUE(notifications.clockTimerQuiet());
}

} // namespace
} // namespace orvane

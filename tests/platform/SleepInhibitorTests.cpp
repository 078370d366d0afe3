// The login manager's inhibitor lock, against a private message bus on which a stand-in
// login manager hands out one end of a pipe: the lock is held while the other end stays open.

#include "Orvane/platform/SleepInhibitorChoice.h"
#include "Orvane/platform/linux/LogindSleepInhibitor.h"
#include "platform/PulseTestServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace orvane {
namespace {

class FakeLoginManager final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Inhibit") return false;
        int ends[2];
        if (::pipe(ends) != 0) return false;
        {
            std::lock_guard lock(mutex);
            arguments = message.arguments();
            readEnd = ends[0];
            ++calls;
        }
        QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1])));
        ::close(ends[1]);
        connection.send(reply);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::mutex mutex;
    QVariantList arguments;
    int readEnd = -1;
    int calls = 0;
};

// Runs the stand-in on its own connection and thread, so that the blocking call of the
// inhibitor on the test's thread gets its answer.
class ServiceThread final : public QThread {
public:
    ServiceThread(QString address, bool registerName) : address_(std::move(address)), registerName_(registerName) {
        service.moveToThread(this);
    }
    ~ServiceThread() override {
        quit();
        wait();
    }
    void run() override {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address_, "fake-login-manager");
            bus.registerVirtualObject("/org/freedesktop/login1", &service);
            if (registerName_) bus.registerService("org.freedesktop.login1");
            ready.release();
            exec();
            bus.unregisterObject("/org/freedesktop/login1");
        }
        QDBusConnection::disconnectFromBus("fake-login-manager");
    }
    FakeLoginManager service;
    QSemaphore ready;

private:
    QString address_;
    bool registerName_;
};

class LogindSleepInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::coreApplication();
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!daemon.waitForStarted(10000)) GTEST_SKIP() << "no dbus-daemon";
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {}
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("inhibitor-client");
        daemon.kill();
        daemon.waitForFinished(10000);
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(address, "inhibitor-client"); }

    QProcess daemon;
    QString address;
};

bool hungUp(int fd, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char c;
    return (p.revents & POLLHUP) || ::read(fd, &c, 1) == 0;
}

TEST_F(LogindSleepInhibitorTest, HoldsTheDescriptorWhileHeldAndClosesItOnRelease) {
    ServiceThread thread(address, true);
    thread.start();
    thread.ready.acquire();
    {
        LogindSleepInhibitor inhibitor(client());
        const bool held = inhibitor.acquire();
        ASSERT_TRUE(held) << inhibitor.lastError().toStdString();
        EXPECT_TRUE(inhibitor.isHeld());
        EXPECT_TRUE(inhibitor.acquire());
        int readEnd;
        {
            std::lock_guard lock(thread.service.mutex);
            EXPECT_EQ(thread.service.calls, 1);
            EXPECT_EQ(thread.service.arguments,
                      (QVariantList{"idle:sleep", "Orvane", "Orvane is Live", "block"}));
            readEnd = thread.service.readEnd;
        }
        EXPECT_FALSE(hungUp(readEnd, 0));

        inhibitor.release();
        EXPECT_FALSE(inhibitor.isHeld());
        // The limit only bounds the wait for the server side's own copy to go.
        EXPECT_TRUE(hungUp(readEnd, 10000));
        ::close(readEnd);
    }
}

TEST_F(LogindSleepInhibitorTest, NoLoginManagerOrNoBusIsARefusal) {
    LogindSleepInhibitor nobody(client());
    EXPECT_FALSE(nobody.acquire());
    EXPECT_FALSE(nobody.isHeld());
    EXPECT_FALSE(nobody.lastError().isEmpty());

    LogindSleepInhibitor noBus(QDBusConnection("never-connected"));
    EXPECT_FALSE(noBus.acquire());
    noBus.release(); // nothing held: nothing happens
}

TEST(SleepInhibitorChoice, WithoutALoginManagerTheStandInRefusesSoThatGoLiveWarns) {
    test::coreApplication();
    auto choice = chooseSleepInhibitor();
    ASSERT_TRUE(choice.inhibitor);
    EXPECT_FALSE(choice.logLine.empty());
    if (choice.isReal) GTEST_SKIP() << "this machine has a login manager";
    EXPECT_FALSE(choice.inhibitor->acquire());
}

} // namespace
} // namespace orvane

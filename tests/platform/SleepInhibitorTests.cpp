// The login manager's inhibitor lock, against a private message bus on which a stand-in
// login manager hands out one end of a pipe: the lock is held while the other end stays open.

#include "Orvane/platform/SleepInhibitorChoice.h"
#include "Orvane/platform/linux/LogindSleepInhibitor.h"
#include "platform/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace orvane {
namespace {

// Answers Inhibit with the write end of a new pipe and keeps the read end, so a test sees the lock
// being dropped as a hang-up on readEnd. The mutex guards the other fields, which the handler
// writes while the test thread reads them.
class FakeLoginManager final : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the call unhandled, and Qt then answers the caller with an error.
        if (message.member() != "Inhibit")
            return false;
        int ends[2];
        if (::pipe(ends) != 0)
            return false;
        {
            std::lock_guard lock(mutex);
            arguments = message.arguments();
            readEnd = ends[0];
            ++calls;
        }
        // QDBusUnixFileDescriptor duplicates the descriptor it is given, so the local write end is
        // closed right after. Left open, it would keep the pipe from hanging up when the client
        // releases its copy.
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

using LogindSleepInhibitorTest = test::PrivateBusTest;

bool hungUp(int fd, int waitMs)
{
    // POLLHUP is reported without being asked for. A timeout or an error counts as not hung up.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0)
        return false;
    // Nothing is written to the pipe, so a read of 0 bytes means end of file: no write end is
    // left.
    char c;
    return (p.revents & POLLHUP) || ::read(fd, &c, 1) == 0;
}

TEST_F(LogindSleepInhibitorTest, HoldsTheDescriptorWhileHeldAndClosesItOnRelease)
{
    FakeLoginManager login;
    test::ServiceThread thread(address, login, "/org/freedesktop/login1", "org.freedesktop.login1");
    thread.startAndWait();
    {
        LogindSleepInhibitor inhibitor(client());
        const bool held = inhibitor.acquire();
        ASSERT_TRUE(held) << inhibitor.lastError().toStdString();
        EXPECT_TRUE(inhibitor.isHeld());
        // A second acquire while held succeeds without another Inhibit call, which is why calls is
        // still 1 below.
        EXPECT_TRUE(inhibitor.acquire());
        int readEnd;
        {
            std::lock_guard lock(login.mutex);
            EXPECT_EQ(login.calls, 1);
            EXPECT_EQ(login.arguments, (QVariantList{"idle:sleep", "Orvane", "Orvane is Live", "block"}));
            readEnd = login.readEnd;
        }
        // A wait of 0 ms looks at the present state without blocking.
        EXPECT_FALSE(hungUp(readEnd, 0));

        inhibitor.release();
        EXPECT_FALSE(inhibitor.isHeld());
        // The limit only bounds the wait for the server side's own copy to go.
        EXPECT_TRUE(hungUp(readEnd, 10000));
        ::close(readEnd);
    }
}

TEST_F(LogindSleepInhibitorTest, NoLoginManagerOrNoBusIsARefusal)
{
    // This test starts no login manager on the bus, so the request fails and lastError holds a
    // reason.
    LogindSleepInhibitor nobody(client());
    EXPECT_FALSE(nobody.acquire());
    EXPECT_FALSE(nobody.isHeld());
    EXPECT_FALSE(nobody.lastError().isEmpty());

    LogindSleepInhibitor noBus(QDBusConnection("never-connected"));
    EXPECT_FALSE(noBus.acquire());
    noBus.release(); // nothing held: nothing happens
}

TEST(SleepInhibitorChoice, WithoutALoginManagerTheStandInRefusesSoThatGoLiveWarns)
{
    test::coreApplication();
    auto choice = chooseSleepInhibitor();
    ASSERT_TRUE(choice.inhibitor);
    EXPECT_FALSE(choice.logLine.empty());
    if (choice.isReal)
        GTEST_SKIP() << "this machine has a login manager";
    EXPECT_FALSE(choice.inhibitor->acquire());
}

} // namespace
} // namespace orvane

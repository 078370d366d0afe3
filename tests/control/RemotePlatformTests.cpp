// The remote's platform layers on this machine: the service announcement without an Avahi
// daemon and against a real one on a private system bus (a daemon that starts late or
// restarts, a name another service holds), and the secret store chosen without a Secret
// Service.

#include "ControlTestSupport.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/base/SystemLog.h"
#include "Orvane/platform/SecretStoreChoice.h"
#include "Orvane/platform/linux/AvahiServiceAdvertiser.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvane {
namespace {

bool avahiRuns()
{
    return std::filesystem::exists("/run/avahi-daemon/socket");
}

TEST(AvahiServiceAdvertiser, WithoutADaemonLogsAndCarriesOn)
{
    if (avahiRuns())
        GTEST_SKIP() << "an Avahi daemon runs here; this checks the machine without one";
    std::vector<std::string> lines;
    setSystemLogSink([&](std::string_view, std::string_view text) { lines.emplace_back(text); });
    {
        AvahiServiceAdvertiser advertiser;
        advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4711);
        EXPECT_FALSE(advertiser.isPublished());
        advertiser.withdraw();
        advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4712);
    }
    setSystemLogSink({});
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("Phone remote: ")) << lines[0];
}

// Held by one process of the machine at a time: an Avahi daemon keeps its pid file and socket in
// /run/avahi-daemon whatever bus it is on, so the tests that start one take turns, whichever
// test program they run in. The lock goes with the process, should it die.
class AvahiTurn {
public:
    AvahiTurn() : fd_(::open("/tmp/orvane-tests-avahi.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~AvahiTurn()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    AvahiTurn(const AvahiTurn&) = delete;
    AvahiTurn& operator=(const AvahiTurn&) = delete;

private:
    int fd_;
};

// A private system bus with an Avahi daemon on it that the test starts and stops; this process
// talks to it through DBUS_SYSTEM_BUS_ADDRESS. The bus library reads that variable once per
// process, so a test using it runs in a process of its own (as CTest runs each test).
class PrivateAvahi {
public:
    enum class Bus { now, later };
    explicit PrivateAvahi(Bus when = Bus::now)
    {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
            !std::filesystem::exists("/usr/sbin/avahi-daemon")) {
            skip = "dbus-daemon or avahi-daemon is not installed (scripts/setup installs them)";
            return;
        }
        if (::geteuid() != 0) {
            skip = "avahi-daemon keeps its pid file in /run/avahi-daemon, which only root may write";
            return;
        }
        if (avahiRuns()) {
            skip = "an Avahi daemon runs here already; a second one can't share its runtime folder";
            return;
        }
        const std::filesystem::path folder = dir.path().toStdString();
        busAddress = "unix:path=" + (folder / "bus").string();
        writeFileAtomically(folder / "bus.conf",
                            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>system</type><listen>" +
                                busAddress +
                                "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                "<allow user=\"*\"/><allow own=\"*\"/>"
                                "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/>"
                                "<allow send_type=\"method_return\"/><allow send_type=\"error\"/>"
                                "<allow receive_type=\"method_call\"/><allow receive_type=\"signal\"/>"
                                "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/>"
                                "</policy></busconfig>\n");
        // Loopback only: the test announces nothing on the machine's network.
        writeFileAtomically(folder / "avahi.conf",
                            "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n"
                            "enable-dbus=yes\n[publish]\npublish-addresses=no\n"
                            "publish-hinfo=no\npublish-workstation=no\n");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.c_str(), 1);
        auto env = QProcessEnvironment::systemEnvironment();
        daemon.setProcessEnvironment(env);
        holder.setProcessEnvironment(env);
        if (when == Bus::now && !startBus())
            skip = "the private message bus did not start";
    }
    bool startBus()
    {
        bus.start("dbus-daemon", {"--config-file=" + dir.path() + "/bus.conf", "--nofork"});
        return bus.waitForStarted(10000) &&
            testing::spinUntil(
                   [&] { return std::filesystem::exists(std::filesystem::path(dir.path().toStdString()) / "bus"); },
                   10000);
    }
    ~PrivateAvahi()
    {
        stopHolder();
        stopDaemon();
        bus.terminate();
        bus.waitForFinished(10000);
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    bool startDaemon()
    {
        daemon.start("/usr/sbin/avahi-daemon",
                     {"-f", dir.path() + "/avahi.conf", "--no-drop-root", "--no-chroot", "--no-rlimits"});
        return daemon.waitForStarted(10000);
    }
    void stopDaemon()
    {
        daemon.terminate();
        daemon.waitForFinished(10000);
    }
    // Another service that holds `name` through avahi-publish; true once the daemon says so.
    bool holdName(const QString& name)
    {
        holder.setProcessChannelMode(QProcess::MergedChannels);
        holder.start("avahi-publish", {"-s", name, "_orvanelink._tcp", "4000"});
        QByteArray said;
        return holder.waitForStarted(10000) &&
            testing::spinUntil(
                   [&] {
                       said += holder.readAll();
                       return said.contains("Established");
                   },
                   20000);
    }
    void stopHolder()
    {
        holder.terminate();
        holder.waitForFinished(10000);
    }

    AvahiTurn turn; // first: taken before anything starts, given back after everything stopped
    std::string skip;
    std::string busAddress;
    QTemporaryDir dir;
    QProcess bus;
    QProcess daemon;
    QProcess holder;
};

TEST(AvahiServiceAdvertiser, FollowsTheDaemonAndTakesTheAlternativeOfAHeldName)
{
    testing::coreApplication();
    PrivateAvahi avahi;
    if (!avahi.skip.empty())
        GTEST_SKIP() << avahi.skip;
    std::vector<std::string> notices;
    auto noticed = [&](const std::string& text) {
        return testing::spinUntil(
            [&] { return std::ranges::any_of(notices, [&](auto& n) { return n.find(text) != std::string::npos; }); },
            20000);
    };
    AvahiServiceAdvertiser advertiser;
    advertiser.setNotices([&](const std::string& line) { notices.push_back(line); });

    // Announced before the daemon runs: the operator hears so, and it is published once it starts.
    advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4711);
    EXPECT_TRUE(noticed("no Avahi daemon runs")) << ::testing::PrintToString(notices);
    ASSERT_TRUE(avahi.startDaemon());
    ASSERT_TRUE(testing::spinUntil([&] { return advertiser.isPublished(); }, 20000));
    EXPECT_EQ(advertiser.publishedName(), "Orvane on Test");
    EXPECT_TRUE(noticed("announced on the network as \"Orvane on Test\""));

    // Another service holds the name: the daemon's alternative is taken.
    advertiser.withdraw();
    ASSERT_TRUE(avahi.holdName("Orvane on Test"));
    notices.clear();
    advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4711);
    ASSERT_TRUE(testing::spinUntil([&] { return advertiser.isPublished(); }, 20000));
    EXPECT_EQ(advertiser.publishedName(), "Orvane on Test #2");
    EXPECT_TRUE(noticed("announced as \"Orvane on Test #2\" instead")) << ::testing::PrintToString(notices);

    // The daemon restarts: the announcement goes, the operator hears it, and it comes back.
    avahi.stopHolder();
    avahi.stopDaemon();
    EXPECT_TRUE(noticed("the network announcement stopped")) << ::testing::PrintToString(notices);
    EXPECT_FALSE(advertiser.isPublished());
    ASSERT_TRUE(avahi.startDaemon());
    EXPECT_TRUE(testing::spinUntil([&] { return advertiser.isPublished(); }, 20000));
    advertiser.withdraw();
}

// No system bus yet when the announcement starts (the program started before it): the client is
// tried again and the service is published once the bus and the daemon are there.
TEST(AvahiServiceAdvertiser, WaitsForASystemBusThatIsNotThereYet)
{
    testing::coreApplication();
    PrivateAvahi avahi(PrivateAvahi::Bus::later);
    if (!avahi.skip.empty())
        GTEST_SKIP() << avahi.skip;
    std::vector<std::string> notices;
    AvahiServiceAdvertiser advertiser;
    advertiser.setNotices([&](const std::string& line) { notices.push_back(line); });
    advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4711);
    ASSERT_TRUE(testing::spinUntil([&] { return !notices.empty(); }));
    EXPECT_TRUE(notices[0].starts_with("Phone remote: no network announcement yet")) << notices[0];

    ASSERT_TRUE(avahi.startBus());
    ASSERT_TRUE(avahi.startDaemon());
    EXPECT_TRUE(testing::spinUntil([&] { return advertiser.isPublished(); }, 60000))
        << "notices: " << ::testing::PrintToString(notices) << "\ndaemon "
        << (avahi.daemon.state() == QProcess::Running ? "running" : "not running") << ", said:\n"
        << avahi.daemon.readAllStandardError().toStdString() << avahi.daemon.readAllStandardOutput().toStdString();
    advertiser.withdraw();
}

TEST(SecretStoreChoice, FallsBackToPrivateFiles)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "secrets";
    auto choice = chooseSecretStore(folder);
    ASSERT_TRUE(choice.store);
    if (choice.isSecretService)
        GTEST_SKIP() << "a Secret Service answers here";
    const std::vector<std::uint8_t> data = {9, 8, 7};
    ASSERT_TRUE(choice.store->store("com.example.test", data));
    EXPECT_TRUE(std::filesystem::exists(folder / "com.example.test"));
    EXPECT_EQ(choice.store->read("com.example.test"), data);
}

} // namespace
} // namespace orvane

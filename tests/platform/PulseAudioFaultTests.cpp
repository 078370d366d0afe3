// The PulseAudio backend against a server that dies, hangs or drops the connection at the
// wrong moment: a private server per test, reached through a proxy that cuts the connection at
// an exact point of the conversation.

#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "platform/PrivatePulseServer.h"
#include "platform/PulseProxy.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// 0 for a success, else the status.
template <class T> OSStatus statusOf(const HardwareResult<T>& result)
{
    return result ? 0 : result.error();
}

// A private server with an output, a second output and an input, reached through a proxy.
class PulseFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        test::coreApplication();
        server = std::make_unique<test::PrivatePulseServer>(
            QStringList{"module-null-sink sink_name=orvane_private", "module-null-sink sink_name=orvane_private_other",
                        "module-null-source source_name=orvane_private_in"});
        ASSERT_TRUE(server->start());
        proxy = std::make_unique<test::PulseProxy>((server->folder() + "/proxy").toStdString(),
                                                   server->socket().toStdString());
        ASSERT_TRUE(proxy->listening());
    }

    // Connects through the proxy and counts what the backend reports.
    void connect(std::chrono::milliseconds deadline = PulseAudioHardware::kCallDeadline)
    {
        server->pointAt(QString::fromStdString(proxy->path()));
        std::string why;
        hw = PulseAudioHardware::connect(&why, deadline);
        ASSERT_NE(hw, nullptr) << why;
        hw->addPropertyListener(kAudioSystemObject, audioSelector::devices, [this] { ++lists; });
        hw->addPropertyListener(kAudioSystemObject, audioSelector::defaultOutputDevice, [this] { ++outputs; });
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (AudioObjectID id : hw->deviceIDs().value_or(std::vector<AudioObjectID>{})) {
            auto uid = hw->deviceUID(id);
            out.push_back(uid && *uid ? **uid : "?");
        }
        return out;
    }
    const std::vector<std::string> everyDevice{"orvane_private", "orvane_private_other", "orvane_private_in"};

    AudioObjectID idOf(const std::string& uid)
    {
        for (AudioObjectID id : hw->deviceIDs().value_or(std::vector<AudioObjectID>{}))
            if (auto u = hw->deviceUID(id); u && *u == uid)
                return id;
        return kAudioNoDevice;
    }

    // The loss is reported and calls say the server is gone; then the backend finds the
    // server again by itself and reports the whole list once more.
    void expectLossThenReturn(const std::function<void()>& restore = {})
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0; }, 20000)) << "no loss reported";
        EXPECT_EQ(hw->deviceIDs().error(), audioStatus::notRunning);
        lists = 0;
        if (restore)
            restore();
        ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0 && names() == everyDevice; }, 30000))
            << "the server was not found again";
    }

    std::unique_ptr<test::PrivatePulseServer> server;
    std::unique_ptr<test::PulseProxy> proxy;
    std::unique_ptr<PulseAudioHardware> hw;
    int lists = 0;
    int outputs = 0;
};

// A connection that no longer hears of changes of the defaults, as PipeWire's pulse server has
// been seen to leave one while it tells connections made later: once a change this object made
// goes unreported, the listeners hear of it all the same, and of the next changes, those from
// outside included.
TEST_F(PulseFaultTest, ADefaultChangeGoneUnreportedIsHeardAndSoAreTheNextOnes)
{
    connect();
    const auto before = hw->defaultDevice(DefaultDeviceRole::output);
    ASSERT_TRUE(before.has_value());
    const AudioObjectID first = idOf("orvane_private");
    const AudioObjectID other = idOf("orvane_private_other");
    const AudioObjectID target = *before == other ? first : other;
    const AudioObjectID back = target == other ? first : other;

    proxy->deafenOpenConnectionsToServerChanges();
    outputs = 0;
    ASSERT_TRUE(hw->setDefaultDevice(DefaultDeviceRole::output, target).has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return outputs > 0; }, 20000)) << "the own change was never reported";

    outputs = 0;
    ASSERT_TRUE(test::pactl({"set-default-sink", QString::fromStdString(**hw->deviceUID(back))}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return outputs > 0; }, 20000)) << "a change from outside was not heard";
    EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::output), back);
}

// The server drops the connection right after answering the subscription of a reconnection:
// that loss must be noticed too, or the backend stays down for good.
TEST_F(PulseFaultTest, ReconnectsAfterEveryKindOfLoss)
{
    connect();
    ASSERT_EQ(names(), everyDevice);

    SCOPED_TRACE("connection dropped");
    lists = 0;
    proxy->cutAll();
    expectLossThenReturn();

    SCOPED_TRACE("dropped again right after the reconnection subscribed");
    // Packets of a connection: the answers to the handshake, the client name and the
    // subscription.
    // The window is short; a few rounds make it likely that one of them hits it.
    for (int round = 0; round < 5; ++round) {
        proxy->cutNextConnectionAfter(3);
        const int before = proxy->connectionsMade();
        lists = 0;
        proxy->cutAll();
        expectLossThenReturn();
        EXPECT_GE(proxy->connectionsMade(), before + 2) << "the cut reconnection was not tried";
    }

    SCOPED_TRACE("server killed");
    lists = 0;
    server->kill();
    expectLossThenReturn([&] { ASSERT_TRUE(server->start()); });

    SCOPED_TRACE("server stopped");
    lists = 0;
    server->stop();
    expectLossThenReturn([&] { ASSERT_TRUE(server->start()); });
}

// A call whose connection dies while the server has its request is "server gone", never an
// answer: not "no such device", not an empty default, not a list without its inputs.
TEST_F(PulseFaultTest, ACallCutShortByTheServersDeathIsServerGone)
{
    connect();
    const AudioObjectID pa = idOf("orvane_private");
    ASSERT_NE(pa, kAudioNoDevice);
    const struct {
        const char* name;
        int passRequests;
        std::function<OSStatus()> call;
    } cases[] = {
        {"read a property", 0, [&] { return statusOf(hw->deviceUID(pa)); }},
        {"read the default output", 1, [&] { return statusOf(hw->defaultDevice(DefaultDeviceRole::output)); }},
        {"read the properties", 0, [&] { return statusOf(hw->deviceProperties(pa).uid); }},
        {"list the devices, inputs cut", 1, [&] { return statusOf(hw->deviceIDs()); }},
        {"list every property, inputs cut", 1, [&] { return statusOf(hw->allDeviceProperties()); }},
        {"write the mute", 0, [&] { return statusOf(hw->setOutputMute(pa, true)); }},
        {"read the exclusive owner", 0, [&] { return statusOf(hw->hogModeOwner(pa)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(names(), everyDevice);
        lists = 0;
        proxy->cutAtRequest(c.passRequests);
        EXPECT_EQ(c.call(), audioStatus::notRunning);
        expectLossThenReturn();
    }
}

// The aggregate's member list is read from the server; a server that goes away meanwhile is an
// error, not an aggregate with fewer members.
TEST_F(PulseFaultTest, AggregateMembersFailWithTheServer)
{
    connect();
    const std::string uid = "orvane.fault.aggregate";
    const auto agg = hw->createAggregate(
        {"Fault", uid, true, "orvane_private", {{"orvane_private", false}, {"orvane_private_other", true}}});
    ASSERT_TRUE(agg.has_value());
    ASSERT_EQ(hw->activeSubDevices(*agg)->size(), 2u);
    // The aggregate itself answers; the member list is cut.
    proxy->cutAtRequest(1);
    EXPECT_EQ(hw->activeSubDevices(*agg).error(), audioStatus::notRunning);
}

// A frozen server (SIGSTOP) keeps the connection but answers nothing: the first call gives up
// at its deadline, the rest fail at once, the listeners hear of it, and once the server runs
// again everything is reported back.
TEST_F(PulseFaultTest, AFrozenServerCostsOneDeadlineAndIsReportedBothWays)
{
    connect(300ms);
    ASSERT_EQ(names(), everyDevice);
    const AudioObjectID pa = idOf("orvane_private");

    server->pause();
    EXPECT_EQ(hw->deviceIDs().error(), audioStatus::notRunning);
    // What one refresh of the device list and the defaults asks, and more.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(hw->deviceUID(pa).error(), audioStatus::notRunning);
        EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::output).error(), audioStatus::notRunning);
    }
    // Without deadlines each of these calls waited 30 s, so the test ran into its time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0; }, 20000)) << "the hang was not reported";

    lists = 0;
    server->resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0; }, 20000)) << "the return was not reported";
    EXPECT_EQ(names(), everyDevice);

    // Connecting to a frozen server gives up at the deadline too.
    server->pause();
    std::string why;
    EXPECT_EQ(PulseAudioHardware::connect(&why, 300ms), nullptr);
    EXPECT_EQ(why, "the sound server does not answer");
    server->resume();
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Exclusive access on the private server: "orvane_private" is the PA, the default output is the
// other sink.
class PulseExclusiveTest : public PulseFaultTest {
protected:
    void SetUp() override
    {
        PulseFaultTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(test::pactl({"set-default-sink", "orvane_private_other"}));
        connect();
        pa = idOf("orvane_private");
        ASSERT_NE(pa, kAudioNoDevice);
    }
    void TearDown() override
    {
        for (auto& p : players) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // Another program playing silence to a sink; `environment`: extra "KEY=value" entries.
    QProcess& play(const QString& sink, const QStringList& environment = {})
    {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        for (const auto& entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        p->setProcessEnvironment(env);
        p->setStandardInputFile("/dev/zero");
        p->start("pacat", {"--playback", "--raw", "-d", sink});
        EXPECT_TRUE(p->waitForStarted());
        players.push_back(std::move(p));
        return *players.back();
    }
    // The sink of each playing stream, by name, in the server's order.
    static std::vector<std::string> streamSinks()
    {
        std::map<std::string, std::string> sinkNames;
        for (const auto& line : QString::fromStdString(test::pactl({"list", "short", "sinks"}).value_or(""))
                                    .split('\n', Qt::SkipEmptyParts))
            sinkNames[line.section('\t', 0, 0).toStdString()] = line.section('\t', 1, 1).toStdString();
        std::vector<std::string> out;
        for (const auto& line : QString::fromStdString(test::pactl({"list", "short", "sink-inputs"}).value_or(""))
                                    .split('\n', Qt::SkipEmptyParts))
            out.push_back(sinkNames[line.section('\t', 1, 1).toStdString()]);
        return out;
    }
    bool streamsAre(const std::vector<std::string>& sinks)
    {
        return QTest::qWaitFor([&] { return streamSinks() == sinks; }, 20000);
    }

    AudioObjectID pa = kAudioNoDevice;
    std::vector<std::unique_ptr<QProcess>> players;
};

TEST_F(PulseExclusiveTest, OtherStreamsStayOffTheHeldSinkUntilItIsReleased)
{
    EXPECT_TRUE(hw->hasSettableHogMode(pa));
    EXPECT_EQ(hw->hogModeOwner(pa), -1);
    play("orvane_private");
    ASSERT_TRUE(streamsAre({"orvane_private"}));

    // Taking the hold moves the stream already playing, and one that comes later.
    ASSERT_TRUE(hw->setHogModeOwner(pa, hw->processID()).has_value());
    EXPECT_EQ(hw->hogModeOwner(pa), hw->processID());
    EXPECT_EQ(streamSinks(), std::vector<std::string>{"orvane_private_other"});
    play("orvane_private");
    EXPECT_TRUE(streamsAre({"orvane_private_other", "orvane_private_other"}));
    // One moved back onto the held sink leaves it again.
    const QString first =
        QString::fromStdString(test::pactl({"list", "short", "sink-inputs"}).value_or("")).section('\t', 0, 0);
    ASSERT_TRUE(test::pactl({"move-sink-input", first, "orvane_private"}));
    EXPECT_TRUE(streamsAre({"orvane_private_other", "orvane_private_other"}));

    // Released: the moved streams stay where they are, a new one may play to the sink again.
    ASSERT_TRUE(hw->setHogModeOwner(pa, -1).has_value());
    EXPECT_EQ(hw->hogModeOwner(pa), -1);
    play("orvane_private");
    EXPECT_TRUE(streamsAre({"orvane_private_other", "orvane_private_other", "orvane_private"}));
}

TEST_F(PulseExclusiveTest, AnotherHolderIsSeenAndRefusesTheHold)
{
    auto& other = play("orvane_private_other", {"PULSE_PROP=orvane.exclusive.sinks=orvane_private"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->hogModeOwner(pa) != -1; }, 20000));
    EXPECT_EQ(hw->hogModeOwner(pa), std::int32_t(other.processId()));
    EXPECT_EQ(hw->setHogModeOwner(pa, hw->processID()).error(), audioStatus::illegalOperation);
    EXPECT_EQ(hw->setHogModeOwner(pa, 12345).error(), audioStatus::illegalOperation);

    // The hold ends with its holder's connection.
    other.kill();
    other.waitForFinished(5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->hogModeOwner(pa) == -1; }, 20000));
    EXPECT_TRUE(hw->setHogModeOwner(pa, hw->processID()).has_value());
}

TEST_F(PulseExclusiveTest, AHoldEndsWithTheConnection)
{
    ASSERT_TRUE(hw->setHogModeOwner(pa, hw->processID()).has_value());
    lists = 0;
    proxy->cutAll();
    expectLossThenReturn();
    EXPECT_EQ(hw->hogModeOwner(pa), -1);
    play("orvane_private");
    EXPECT_TRUE(streamsAre({"orvane_private"}));
}

} // namespace
} // namespace orvane

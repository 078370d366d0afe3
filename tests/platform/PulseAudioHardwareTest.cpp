// Against the private sound server of the test run (null sinks "orvane_test_pa" and
// "orvane_test_speakers"); skipped when it is not running.

#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/base/SystemLog.h"
#include "platform/PrivatePulseServer.h"
#include "platform/PulseTestServer.h"

#include <QRegularExpression>

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <unistd.h>

namespace orvane {
namespace {

std::string text(const HardwareResult<std::optional<std::string>>& result)
{
    return result && *result ? **result : "<none>";
}

class PulseAudioHardwareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        test::coreApplication();
        std::string why;
        hw = PulseAudioHardware::connect(&why);
        ASSERT_NE(hw, nullptr) << why;
    }

    AudioObjectID idOf(const std::string& uid)
    {
        for (AudioObjectID id : hw->deviceIDs().value_or(std::vector<AudioObjectID>{}))
            if (text(hw->deviceUID(id)) == uid)
                return id;
        return kAudioNoDevice;
    }

    std::unique_ptr<PulseAudioHardware> hw;
};

TEST_F(PulseAudioHardwareTest, ListsSinksWithTheirProperties)
{
    const auto pa = idOf("orvane_test_pa");
    ASSERT_NE(pa, kAudioNoDevice);
    EXPECT_NE(idOf("orvane_test_speakers"), kAudioNoDevice);
    EXPECT_EQ(text(hw->deviceName(pa)), "Test_PA");
    EXPECT_EQ(hw->channelCount(pa, AudioScope::output), 2);
    EXPECT_EQ(hw->channelCount(pa, AudioScope::input), 0);
    // The server's own default rate: 44100 Hz on PulseAudio, 48000 Hz on PipeWire.
    const QString sinks = QString::fromStdString(test::pactl({"list", "short", "sinks"}).value_or(""));
    const auto rate = QRegularExpression("orvane_test_pa\\t.*\\s(\\d+)Hz").match(sinks).captured(1);
    ASSERT_FALSE(rate.isEmpty()) << sinks.toStdString();
    EXPECT_EQ(hw->nominalSampleRate(pa), rate.toDouble());
    EXPECT_EQ(hw->transportType(pa), audioTransport::virtualDevice);
    EXPECT_EQ(hw->isHidden(pa), false);
    // An idle sink may be suspended (the test servers suspend idle sinks as desktops do), and a
    // suspended sink has no latency; a recording of its monitor keeps it running.
    test::MonitorRecording awake("orvane_test_pa");
    ASSERT_TRUE(awake.started());
    EXPECT_TRUE(test::waitUntil([&] { return hw->outputLatencyFrames(pa).value_or(0) > 0; }));
    // Monitor sources are not devices of their own.
    EXPECT_EQ(idOf("orvane_test_pa.monitor"), kAudioNoDevice);
    EXPECT_EQ(hw->deviceUID(99999).error(), audioStatus::badObject);
    EXPECT_EQ(hw->processID(), std::int32_t(::getpid()));
}

TEST_F(PulseAudioHardwareTest, AlertOutputIsAbsent)
{
    const auto pa = idOf("orvane_test_pa");
    EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::systemOutput).error(), audioStatus::unknownProperty);
    EXPECT_EQ(hw->setDefaultDevice(DefaultDeviceRole::systemOutput, pa).error(), audioStatus::unknownProperty);
}

TEST_F(PulseAudioHardwareTest, DefaultOutputIsWrittenReadBackAndReported)
{
    const auto pa = idOf("orvane_test_pa");
    const auto speakers = idOf("orvane_test_speakers");
    const auto before = hw->defaultDevice(DefaultDeviceRole::output);
    ASSERT_TRUE(before.has_value());
    int reports = 0;
    hw->addPropertyListener(kAudioSystemObject, audioSelector::defaultOutputDevice, [&] { ++reports; });

    const auto target = *before == speakers ? pa : speakers;
    ASSERT_TRUE(hw->setDefaultDevice(DefaultDeviceRole::output, target).has_value());
    EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::output), target);
    EXPECT_EQ(test::pactl({"get-default-sink"}), text(hw->deviceUID(target)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 20000));

    // A device the server does not have cannot be the default.
    EXPECT_FALSE(hw->setDefaultDevice(DefaultDeviceRole::output, 99999).has_value());

    // A change from outside is reported too, after which the new default reads back.
    if (*before != kAudioNoDevice) {
        reports = 0;
        ASSERT_TRUE(test::pactl({"set-default-sink", QString::fromStdString(text(hw->deviceUID(*before)))}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 20000));
        EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::output), *before);
    }
}

TEST_F(PulseAudioHardwareTest, AWriteOfTheDefaultAlreadySetWaitsForNoReport)
{
    // The server reports only a default that changes. Were a report awaited of a write that
    // changes nothing, its absence would be taken for a deaf connection: a log line and a
    // listening connection made for nothing.
    const auto current = hw->defaultDevice(DefaultDeviceRole::output);
    ASSERT_TRUE(current.has_value());
    if (*current == kAudioNoDevice) {
        ASSERT_TRUE(hw->setDefaultDevice(DefaultDeviceRole::output, idOf("orvane_test_pa")).has_value());
    }
    const auto same = *hw->defaultDevice(DefaultDeviceRole::output);
    std::vector<std::string> lines;
    setSystemLogSink([&](std::string_view, std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(hw->setDefaultDevice(DefaultDeviceRole::output, same).has_value());
    // A timer of the same wait as the one that looks for the report, started after it, fires
    // after it.
    bool looked = false;
    QObject scope; // the timer cannot outlive the test's locals
    QTimer::singleShot(std::chrono::milliseconds(500), &scope, [&] { looked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return looked; }, 20000));
    QCoreApplication::processEvents();
    setSystemLogSink({});
    for (const auto& line : lines)
        EXPECT_EQ(line.find("did not report a change"), std::string::npos) << line;
    EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::output), same);
}

TEST_F(PulseAudioHardwareTest, TransportTypeComesFromTheDeviceProperties)
{
    const struct {
        const char* name;
        const char* properties;
        std::uint32_t transport;
    } cases[] = {
        {"orvane_test_usb", "device.bus=usb", audioTransport::usb},
        {"orvane_test_builtin", "device.bus=pci", audioTransport::builtIn},
        {"orvane_test_bt", "device.bus=bluetooth", audioTransport::bluetooth},
        {"orvane_test_bt5", "device.api=bluez5", audioTransport::bluetooth},
        {"orvane_test_internal", "device.form_factor=internal", audioTransport::builtIn},
    };
    for (const auto& c : cases) {
        test::TestSink sink(c.name, "Box", c.properties);
        ASSERT_TRUE(sink.loaded()) << c.name;
        // The server may list a new sink a moment after it loaded it (PipeWire does).
        ASSERT_TRUE(test::waitUntil([&] { return idOf(c.name) != kAudioNoDevice; })) << c.name;
        EXPECT_EQ(hw->transportType(idOf(c.name)), c.transport) << c.name;
    }
}

TEST_F(PulseAudioHardwareTest, MuteAndVolumeAreWrittenAndReadBack)
{
    test::TestSink sink("orvane_test_mute", "Mute_Box");
    ASSERT_TRUE(sink.loaded());
    const auto id = idOf("orvane_test_mute");
    ASSERT_NE(id, kAudioNoDevice);
    EXPECT_TRUE(hw->hasSettableOutputControl(id, OutputControl::mute));
    EXPECT_TRUE(hw->hasSettableOutputControl(id, OutputControl::volume));
    ASSERT_TRUE(hw->setOutputMute(id, true).has_value());
    EXPECT_EQ(hw->outputMute(id), true);
    EXPECT_EQ(test::pactl({"get-sink-mute", "orvane_test_mute"}), "Mute: yes");
    ASSERT_TRUE(hw->setOutputVolume(id, 0.5f).has_value());
    EXPECT_NEAR(hw->outputVolume(id).value_or(-1), 0.5f, 0.001f);
    EXPECT_EQ(hw->setOutputVolume(id, 1.5f).error(), audioStatus::illegalOperation);
}

TEST_F(PulseAudioHardwareTest, PluggingAndUnpluggingASinkIsReported)
{
    int reports = 0;
    const auto listener = hw->addPropertyListener(kAudioSystemObject, audioSelector::devices, [&] { ++reports; });
    auto sink = std::make_unique<test::TestSink>("orvane_test_plugged", "Plugged_Box");
    ASSERT_TRUE(sink->loaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 20000));
    EXPECT_NE(idOf("orvane_test_plugged"), kAudioNoDevice);

    reports = 0;
    sink->unload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports > 0; }, 20000));
    EXPECT_EQ(idOf("orvane_test_plugged"), kAudioNoDevice);

    // A removed listener hears nothing more.
    hw->removePropertyListener(listener);
    reports = 0;
    test::TestSink again("orvane_test_plugged", "Plugged_Box");
    int witness = 0;
    hw->addPropertyListener(kAudioSystemObject, audioSelector::devices, [&] { ++witness; });
    test::TestSink another("orvane_test_plugged2", "Plugged_Box_2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return witness > 0; }, 20000));
    EXPECT_EQ(reports, 0);
}

TEST_F(PulseAudioHardwareTest, AggregateSitsTheMembersSideBySideAndGoesAway)
{
    const std::string uid = "orvane.test.aggregate." + std::to_string(::getpid());
    const auto pa = idOf("orvane_test_pa");
    const auto speakers = idOf("orvane_test_speakers");
    AggregateDescription description{
        "Test Zones", uid, true, "orvane_test_pa", {{"orvane_test_pa", false}, {"orvane_test_speakers", true}}};
    const auto agg = hw->createAggregate(description);
    ASSERT_TRUE(agg.has_value()) << agg.error();
    EXPECT_EQ(text(hw->deviceUID(*agg)), uid);
    EXPECT_EQ(text(hw->deviceName(*agg)), "Test Zones");
    EXPECT_EQ(hw->transportType(*agg), audioTransport::aggregate);
    EXPECT_EQ(hw->channelCount(*agg, AudioScope::output), 4);
    EXPECT_EQ(hw->activeSubDevices(*agg), (std::vector<AudioObjectID>{pa, speakers}));
    const auto member = idOf(uid + ".member1");
    ASSERT_NE(member, kAudioNoDevice);
    EXPECT_EQ(hw->isHidden(member), true);

    // A second one under the same uid replaces the first rather than standing beside it.
    description.subDevices.pop_back();
    const auto replaced = hw->createAggregate(description);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(hw->channelCount(*replaced, AudioScope::output), 2);
    EXPECT_EQ(hw->deviceUID(*agg).error(), audioStatus::badObject);

    ASSERT_TRUE(hw->destroyAggregate(*replaced).has_value());
    EXPECT_EQ(idOf(uid), kAudioNoDevice);
    EXPECT_EQ(idOf(uid + ".member1"), kAudioNoDevice);

    // A member that is not there, or a plain sink to destroy, is refused.
    description.subDevices = {{"orvane_test_no_such_sink", false}};
    EXPECT_EQ(hw->createAggregate(description).error(), audioStatus::badDevice);
    EXPECT_EQ(hw->destroyAggregate(pa).error(), audioStatus::badDevice);
}

// Plays a tone on the aggregate's third and fourth channels only and records what reaches each
// member: the tone arrives at the second member alone.
TEST_F(PulseAudioHardwareTest, AggregateCarriesEachMembersChannelsToThatMember)
{
    const std::string uid = "orvane.test.layout." + std::to_string(::getpid());
    test::TestSink first("orvane_test_layout_a", "Layout_A");
    test::TestSink second("orvane_test_layout_b", "Layout_B");
    ASSERT_TRUE(first.loaded() && second.loaded());
    const auto agg = hw->createAggregate({"Layout",
                                          uid,
                                          true,
                                          "orvane_test_layout_a",
                                          {{"orvane_test_layout_a", false}, {"orvane_test_layout_b", true}}});
    ASSERT_TRUE(agg.has_value());

    auto record = [](const char* sink) {
        auto p = std::make_unique<QProcess>();
        p->start("parec",
                 {"-d", QString(sink) + ".monitor", "--raw", "--format=s16le", "--channels=2", "--rate=44100",
                  "--latency-msec=20"});
        return p;
    };
    auto recA = record("orvane_test_layout_a");
    auto recB = record("orvane_test_layout_b");
    ASSERT_TRUE(recA->waitForStarted() && recB->waitForStarted());
    // A monitor delivers data (silence at first) as soon as its recording is connected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recA->bytesAvailable() > 0 && recB->bytesAvailable() > 0; }, 20000));

    QByteArray tone;
    for (int i = 0; i < 44100 / 2; ++i) {
        const auto v = std::int16_t(12000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        const std::int16_t frame[4] = {0, 0, v, v};
        tone.append(reinterpret_cast<const char*>(frame), sizeof frame);
    }
    QProcess play;
    play.start("pacat",
               {"--playback", "-d", QString::fromStdString(uid), "--raw", "--format=s16le", "--channels=4",
                "--channel-map=aux0,aux1,aux2,aux3", "--rate=44100"});
    ASSERT_TRUE(play.waitForStarted());
    play.write(tone);
    play.closeWriteChannel();
    ASSERT_TRUE(play.waitForFinished(30000));
    EXPECT_EQ(play.exitCode(), 0) << play.readAllStandardError().toStdString();

    // What each recording holds so far; the player may end before its last samples reach the
    // monitors (PipeWire's pulse server confirms the drain of a stream that early).
    QByteArray dataA, dataB;
    auto peak = [](const QByteArray& data) {
        int best = 0;
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
            std::int16_t v;
            std::memcpy(&v, data.constData() + i, 2);
            best = std::max(best, std::abs(int(v)));
        }
        return best;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            dataA += recA->readAllStandardOutput();
            dataB += recB->readAllStandardOutput();
            return peak(dataB) > 6000;
        },
        20000));
    // Half a second more of the first member, which must stay silent.
    const qsizetype more = dataA.size() + 44100 * 2 * 2 / 2;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            dataA += recA->readAllStandardOutput();
            return dataA.size() >= more;
        },
        20000));
    for (auto* p : {recA.get(), recB.get()}) {
        p->terminate();
        p->waitForFinished(10000);
    }
    EXPECT_EQ(peak(dataA + recA->readAllStandardOutput()), 0);
    ASSERT_TRUE(hw->destroyAggregate(*agg).has_value());
}

TEST_F(PulseAudioHardwareTest, AggregatesGoWithTheObjectThatMadeThem)
{
    const std::string uid = "orvane.test.private." + std::to_string(::getpid());
    ASSERT_TRUE(hw->createAggregate({"Private", uid, true, "orvane_test_pa", {{"orvane_test_pa", false}}}).has_value());
    hw.reset();
    EXPECT_EQ(test::pactl({"list", "short", "sinks"})->find(uid), std::string::npos);
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST(PulseAudioHardwareReconnect, FindsTheServerAgainAfterItRestarts)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    test::PrivatePulseServer server;
    ASSERT_TRUE(server.start());
    auto hw = PulseAudioHardware::connect();
    ASSERT_NE(hw, nullptr);
    auto sinks = [&] {
        std::vector<std::string> names;
        for (AudioObjectID id : hw->deviceIDs().value_or(std::vector<AudioObjectID>{}))
            names.push_back(text(hw->deviceUID(id)));
        return names;
    };
    ASSERT_EQ(sinks(), std::vector<std::string>{"orvane_private"});
    int lists = 0, outputs = 0;
    // The server's going and return, each heard before the device list it changed.
    std::vector<std::string> heard;
    hw->addPropertyListener(kAudioSystemObject, audioSelector::soundServer,
                            [&] { heard.push_back(hw->serverConnected() ? "back" : "gone"); });
    hw->addPropertyListener(kAudioSystemObject, audioSelector::devices, [&] {
        ++lists;
        heard.push_back("devices");
    });
    hw->addPropertyListener(kAudioSystemObject, audioSelector::defaultOutputDevice, [&] { ++outputs; });
    EXPECT_TRUE(hw->serverConnected());

    server.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0 && outputs > 0; }, 20000));
    EXPECT_EQ(hw->deviceIDs().error(), audioStatus::notRunning);
    EXPECT_EQ(hw->defaultDevice(DefaultDeviceRole::output).error(), audioStatus::notRunning);
    EXPECT_FALSE(hw->serverConnected());
    EXPECT_EQ(heard, (std::vector<std::string>{"gone", "devices"}));

    lists = outputs = 0;
    heard.clear();
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lists > 0 && outputs > 0; }, 30000));
    EXPECT_TRUE(hw->serverConnected());
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "back");
    EXPECT_EQ(std::ranges::count(heard, "back"), 1);
    EXPECT_EQ(sinks(), std::vector<std::string>{"orvane_private"});
    EXPECT_EQ(text(hw->deviceUID(hw->defaultDevice(DefaultDeviceRole::output).value_or(0))), "orvane_private");
}

} // namespace
} // namespace orvane

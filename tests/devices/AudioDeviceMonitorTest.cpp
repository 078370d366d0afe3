/*
 * Plugs, unplugs and re-defaults devices on simulated hardware and compares what the monitor shows
 * with what it should show at that moment. The hardware tells the monitor of a change, the monitor
 * refreshes its list and defaults, and only then calls onChange, where the fixture takes a
 * snapshot. The simulator delivers changes at once unless it is given an executor, in which case
 * they wait until the executor runs. The last tests use a PulseAudio server, where changes arrive
 * through the event loop and must be waited for.
 */
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "devices/DeviceFixtures.h"
#include "platform/PrivatePulseServer.h"
#include "platform/PulseProxy.h"
#include "platform/PulseTestServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Change = AudioDeviceMonitor::Change;
using test::simDevice;

using test::uids;

// What the monitor shows when a report arrives.
struct Report {
    // The kind is kept beside the state, so a comparison also proves which change led to which
    // refresh.
    Change change;
    std::vector<std::string> outputs;
    std::optional<std::string> defaultOutput;
    bool operator==(const Report&) const = default;
    // GoogleTest finds this friend by argument lookup and uses it to print mismatched reports. The
    // kind appears as its enum number.
    friend void PrintTo(const Report& r, std::ostream* os)
    {
        *os << "{" << int(r.change) << ", [";
        for (const auto& u : r.outputs)
            *os << u << " ";
        *os << "], " << r.defaultOutput.value_or("(none)") << "}";
    }
};

class AudioDeviceMonitorTest : public ::testing::Test {
protected:
    // The callback holds references to the fixture and the monitor, so both must outlive any
    // change the hardware still delivers.
    void record(AudioDeviceMonitor& monitor)
    {
        // The lists are read inside the callback, not after the test's actions, so a report sent
        // before the refresh would record stale devices and fail the comparison.
        monitor.onChange = [this, &monitor](Change change) {
            reports.push_back({change, uids(monitor.outputDevices()), monitor.defaultOutputUID()});
        };
    }
    SimulatedAudioHardware hw;
    std::vector<Report> reports;
};

TEST_F(AudioDeviceMonitorTest, OutputsAreSortedByNameInByteOrderKeepingTheHardwaresOrderForTies)
{
    // The first device plugged that has outputs becomes the default output here, which is why
    // u-zeta is expected below although it sorts near the end.
    hw.plug(simDevice("u-zeta", "zeta", 2));
    hw.plug(simDevice("u-box2", "Box", 2));
    hw.plug(simDevice("u-mic", "Microphone", 0, 1));
    hw.plug(simDevice("u-alpha", "Alpha", 2));
    hw.plug(simDevice("u-box1", "Box", 2));
    hw.plug(simDevice("u-ecran", "\u00C9cran", 2)); // code point order: after every ASCII letter
    hw.plug(simDevice("u-zulu", "Zulu", 2));
    AudioDeviceMonitor monitor(hw);
    // Capitals precede small letters in byte order, so Zulu comes before zeta. Both boxes share a
    // name, and u-box2 stays first because it was plugged first.
    EXPECT_EQ(uids(monitor.outputDevices()),
              (std::vector<std::string>{"u-alpha", "u-box2", "u-box1", "u-zulu", "u-zeta", "u-ecran"}));
    // The input-only device is no output but is still named as the default input.
    EXPECT_EQ(monitor.defaultInputUID(), "u-mic");
    // Lookup by uid covers outputs only, so the microphone is not found even though it is the
    // default input.
    EXPECT_FALSE(monitor.device("u-mic"));
    EXPECT_EQ(monitor.device("u-box1")->name, "Box");
    EXPECT_EQ(monitor.defaultOutputUID(), "u-zeta");
    // One monitor accounts for four registrations. The lifetime test below checks that the same
    // four are gone after destruction.
    EXPECT_EQ(monitor.listenerCount(), 4u);
}

TEST_F(AudioDeviceMonitorTest, EachChangeIsReportedAfterAFullRefresh)
{
    const auto usb = hw.plug(simDevice("usb", "USB Box", 2));
    const auto speakers = hw.plug(simDevice("speakers", "Speakers", 2, 0, audioTransport::builtIn));
    AudioDeviceMonitor monitor(hw);
    record(monitor);
    EXPECT_TRUE(reports.empty()); // the initial state is not reported

    const auto second = hw.plug(simDevice("usb2", "A Second Box", 2));
    hw.setDefaultExternally(DefaultDeviceRole::output, speakers);
    // Unplugging the default gives two reports: first the shorter list with no default, then the
    // default moved to usb. Four actions thus make five reports.
    hw.unplug(speakers); // the default output goes with it
    hw.setDefaultExternally(DefaultDeviceRole::input, second);
    const std::vector<Report> expected = {
        {Change::deviceList, {"usb2", "speakers", "usb"}, "usb"},
        {Change::defaultOutput, {"usb2", "speakers", "usb"}, "speakers"},
        {Change::deviceList, {"usb2", "usb"}, std::nullopt}, // the default still names the gone device
        {Change::defaultOutput, {"usb2", "usb"}, "usb"},
        {Change::defaultInput, {"usb2", "usb"}, "usb"},
    };
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(monitor.defaultInputUID(), "usb2");
    // Moving the default output to the speakers left the system output alone, so it still names
    // the first device plugged.
    EXPECT_EQ(monitor.defaultSystemOutputUID(), "usb");
    (void)usb;
}

TEST_F(AudioDeviceMonitorTest, EveryRefreshPublishesAllFourProperties)
{
    hw.plug(simDevice("usb", "USB", 2));
    AudioDeviceMonitor monitor(hw);
    // The spies are attached after construction, so the monitor's initial reading is not counted.
    QSignalSpy outputs(&monitor, &AudioDeviceMonitor::outputDevicesChanged);
    QSignalSpy output(&monitor, &AudioDeviceMonitor::defaultOutputUIDChanged);
    QSignalSpy system(&monitor, &AudioDeviceMonitor::defaultSystemOutputUIDChanged);
    QSignalSpy input(&monitor, &AudioDeviceMonitor::defaultInputUIDChanged);
    // Nothing changes between these two calls, yet each property must signal both times: signals
    // follow refreshes, not differences.
    monitor.refresh();
    monitor.refresh();
    for (auto* spy : {&outputs, &output, &system, &input})
        EXPECT_EQ(spy->count(), 2);
    // Without an owner's callback, changes still refresh.
    hw.plug(simDevice("usb2", "USB 2", 2));
    EXPECT_EQ(monitor.outputDevices().size(), 2u);
}

TEST_F(AudioDeviceMonitorTest, UnreadableDefaultsAreNone)
{
    const auto usb = hw.plug(simDevice("usb", "USB", 2, 2));
    hw.plug(simDevice("other", "Other", 2));
    hw.setDefaultExternally(DefaultDeviceRole::systemOutput, kAudioNoDevice);
    hw.setFailure(HardwareCall::deviceUID, -50, usb); // input and output default name a device without a record
    AudioDeviceMonitor monitor(hw);
    EXPECT_EQ(monitor.defaultOutputUID(), std::nullopt);
    EXPECT_EQ(monitor.defaultSystemOutputUID(), std::nullopt);
    EXPECT_EQ(monitor.defaultInputUID(), std::nullopt);
    EXPECT_EQ(uids(monitor.outputDevices()), std::vector<std::string>{"other"});
    // Now the device records can be read but the defaults cannot. The list must fill with both
    // devices regardless, as one failed read does not stop the others.
    hw.clearFailures();
    hw.setFailure(HardwareCall::defaultDevice, audioStatus::notRunning);
    monitor.refresh();
    EXPECT_EQ(monitor.defaultOutputUID(), std::nullopt);
    EXPECT_EQ(monitor.outputDevices().size(), 2u);
}

TEST_F(AudioDeviceMonitorTest, HasSilentOutputFollowsTheList)
{
    // The monitor starts with no devices at all, so each later answer comes from a change it
    // heard.
    AudioDeviceMonitor monitor(hw);
    EXPECT_FALSE(monitor.hasSilentOutput());
    const auto silent = hw.plug(simDevice(std::string(AudioDevice::silentOutputUID), "Silent", 2));
    EXPECT_TRUE(monitor.hasSilentOutput());
    hw.unplug(silent);
    EXPECT_FALSE(monitor.hasSilentOutput());
}

TEST(AudioDeviceMonitorLifetime, AReleasedMonitorHearsNothing)
{
    FakeClock clock;
    // The hardware keeps a pointer to this executor and queues its notices there, so the executor
    // is declared first and destroyed last.
    FakeExecutor executor(clock);
    SimulatedAudioHardware hw(&executor);
    int calls = 0;
    {
        AudioDeviceMonitor monitor(hw);
        monitor.onChange = [&](Change) { ++calls; };
        hw.plug(simDevice("usb", "USB", 2)); // reported later, on the main queue
        EXPECT_EQ(hw.listenerCount(), 4u);
    }
    // Leaving the scope must remove every listener, because the hardware lives on.
    EXPECT_EQ(hw.listenerCount(), 0u);
    // The plug notice was queued while the monitor existed. Running it now must not reach the
    // destroyed object.
    executor.runPending();
    EXPECT_EQ(calls, 0);
}

// On the test run's sound server.
TEST(AudioDeviceMonitorOnPulse, APluggedSinkArrivesInNameOrder)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    // The waits below run Qt's event loop, which needs an application object.
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_NE(hw, nullptr);
    AudioDeviceMonitor monitor(*hw);
    ASSERT_TRUE(monitor.device("orvane_test_pa"));
    // On this server the uid is the sink's name, while the name shown is its description.
    EXPECT_EQ(monitor.device("orvane_test_pa")->name, "Test_PA");
    EXPECT_EQ(monitor.defaultSystemOutputUID(), std::nullopt);
    bool reported = false;
    // Once set, the flag stays set, so a change of another kind arriving later cannot hide the
    // list change.
    monitor.onChange = [&](Change change) { reported = reported || change == Change::deviceList; };
    test::TestSink sink("orvane_test_monitor_box", "Test_Monitor_Box");
    ASSERT_TRUE(sink.loaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported && monitor.device("orvane_test_monitor_box"); }, 20000));
    const auto list = monitor.outputDevices();
    // Comparing with less-than lets equal names stand side by side without failing the check.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; }));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// A refresh asks the server a handful of times however many devices there are, not once per
// property of each device: counted at a proxy in front of a private server with five devices.
TEST(AudioDeviceMonitorOnPulse, ARefreshIsAFewRoundTripsNotOnePerProperty)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    // Four sinks and one source give the five devices, of which four count as outputs.
    test::PrivatePulseServer server({"module-null-sink sink_name=a", "module-null-sink sink_name=b",
                                     "module-null-sink sink_name=c", "module-null-sink sink_name=d",
                                     "module-null-source source_name=in"});
    ASSERT_TRUE(server.start());
    test::PulseProxy proxy((server.folder() + "/proxy").toStdString(), server.socket().toStdString());
    ASSERT_TRUE(proxy.listening());
    // The redirect must come before connect, or the requests would bypass the proxy and not be
    // counted.
    server.pointAt(QString::fromStdString(proxy.path()));
    auto hw = PulseAudioHardware::connect();
    ASSERT_NE(hw, nullptr);
    AudioDeviceMonitor monitor(*hw);
    ASSERT_EQ(monitor.outputDevices().size(), 4u);
    // PipeWire's session manager may choose the default source a moment after the device shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.defaultInputUID() == "in"; }, 20000));

    // The baseline is taken after connecting and after the default input has settled, so that
    // traffic is left out of the difference.
    const int before = proxy.requestsPassed();
    monitor.refresh();
    EXPECT_EQ(monitor.outputDevices().size(), 4u);
    // The list (sinks and sources together), and each default: the server, its device, the
    // device's properties.
    EXPECT_LE(proxy.requestsPassed() - before, 8);
}

} // namespace
} // namespace orvane

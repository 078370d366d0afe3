/*
 * Checks how a device record is read from hardware, how lists of records are filtered and
 * searched, and how defaults, mute, volume and exclusive use are written back. Most tests plug
 * simulated devices, inject failures by call and device, then read or write through the record.
 * The tests for choosing PA candidates and a fallback output need no hardware, since those
 * functions work on plain lists of records. The last test repeats the choice on a real sound
 * server, where loading a sink changes the answer after a delay.
 */
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/DeviceProperties.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "devices/DeviceFixtures.h"
#include "platform/PulseTestServer.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orvane {
namespace {

using Connection = AudioDevice::Connection;
using test::record;
using test::simDevice;

using test::uids;

// Several transports share one connection: both Bluetooth kinds give bluetooth, and DisplayPort
// counts as hdmi. Built-in, aggregate, virtual and zero fall to other, so the built-in and
// aggregate flags have to be read separately.
TEST(AudioDevice, ConnectionFollowsTheTransportType)
{
    const std::pair<std::uint32_t, Connection> cases[] = {
        {audioTransport::usb, Connection::usb},
        {audioTransport::bluetooth, Connection::bluetooth},
        {audioTransport::bluetoothLE, Connection::bluetooth},
        {audioTransport::airPlay, Connection::airPlay},
        {audioTransport::hdmi, Connection::hdmi},
        {audioTransport::displayPort, Connection::hdmi},
        {audioTransport::builtIn, Connection::other},
        {audioTransport::aggregate, Connection::other},
        {audioTransport::virtualDevice, Connection::other},
        {0, Connection::other},
    };
    for (auto [transport, connection] : cases)
        EXPECT_EQ(AudioDevice::connectionFrom(transport), connection) << transport;
}

// A device is internal when it is hidden, when its uid is the silent output's, or when it is an
// aggregate whose name has the system prefix. The cases pair these conditions so that none can
// stand in for another.
TEST(AudioDevice, ReadingMarksBuiltInAggregateAndSystemInternalDevices)
{
    // This goes into the name, not the uid. With aggregate transport it marks the device internal;
    // with virtual transport the same name does not.
    const std::string prefixed = "CADefaultDeviceAggregate-1234-0";
    const struct {
        const char* label;
        std::string uid, name;
        std::uint32_t transport;
        bool hidden;
        bool builtIn, aggregate, internal;
    } cases[] = {
        {"usb box", "usb", "USB", audioTransport::usb, false, false, false, false},
        {"built-in", "bi", "Speakers", audioTransport::builtIn, false, true, false, false},
        {"hidden", "h", "Hidden", audioTransport::usb, true, false, false, true},
        {"silent output", std::string(AudioDevice::silentOutputUID), "Silent", audioTransport::virtualDevice, false,
         false, false, true},
        {"system aggregate", "agg1", prefixed, audioTransport::aggregate, false, false, true, true},
        {"prefix without aggregate", "v", prefixed, audioTransport::virtualDevice, false, false, false, false},
        {"prefix, not aggregate, hidden", "v2", prefixed, audioTransport::usb, true, false, false, true},
        {"own aggregate", "agg2", "PA Zones", audioTransport::aggregate, false, false, true, false},
    };
    for (const auto& c : cases) {
        SimulatedAudioHardware hw;
        auto sim = simDevice(c.uid, c.name, 2, 0, c.transport);
        // Hiding is set on its own, so the prefixed USB device turns internal because of this flag
        // and not because of its name.
        sim.isHidden = c.hidden;
        const auto id = hw.plug(sim);
        const auto d = AudioDevice::read(hw, id);
        ASSERT_TRUE(d) << c.label;
        EXPECT_EQ(d->isBuiltIn, c.builtIn) << c.label;
        EXPECT_EQ(d->isAggregate, c.aggregate) << c.label;
        EXPECT_EQ(d->isSystemInternal, c.internal) << c.label;
    }
}

// Uid and name decide whether a record exists at all. The other properties may fail one by one and
// only lose their own value.
TEST(AudioDevice, OnlyUIDAndNameAreRequired)
{
    SimulatedAudioHardware hw;
    auto sim = simDevice("box", "Box", 2, 1, audioTransport::builtIn);
    sim.nominalSampleRate = 44100;
    sim.outputLatencyFrames = 64;
    const auto id = hw.plug(sim);
    // All five reads fail at once, and each leaves its field as a default-constructed record has
    // it. Built-in transport, for example, no longer sets isBuiltIn.
    for (auto call : {HardwareCall::channelCount, HardwareCall::transportType, HardwareCall::isHidden,
                      HardwareCall::nominalSampleRate, HardwareCall::outputLatencyFrames})
        hw.setFailure(call, -50, id);
    const auto d = AudioDevice::read(hw, id);
    ASSERT_TRUE(d);
    // Comparing whole records also catches a field that was filled although its read failed.
    AudioDevice expected;
    expected.id = id;
    expected.uid = "box";
    expected.name = "Box";
    EXPECT_EQ(*d, expected);

    // Without a readable uid or name, or with no string at all, there is no record.
    const struct {
        // A null string is a successful read that returns nothing, so it needs its own cases
        // beside a failing call.
        HardwareCall call;
        bool nullString;
    } missing[] = {{HardwareCall::deviceUID, false},
                   {HardwareCall::deviceName, false},
                   {HardwareCall::deviceUID, true},
                   {HardwareCall::deviceName, true}};
    for (const auto& m : missing) {
        SimulatedAudioHardware other;
        auto s = simDevice("gone", "Gone", 2);
        if (m.nullString)
            (m.call == HardwareCall::deviceUID ? s.uid : s.name).reset();
        const auto gone = other.plug(s);
        other.plug(simDevice("kept", "Kept", 2));
        // The failure is tied to the device's id, which exists only after plugging.
        if (!m.nullString)
            other.setFailure(m.call, -50, gone);
        // One bad device must not end the listing: the one plugged after it is still returned.
        // When only the name is missing the uid could still be read, yet find must fail too,
        // because there is no record to return.
        EXPECT_FALSE(AudioDevice::read(other, gone));
        EXPECT_EQ(uids(AudioDevice::all(other)), std::vector<std::string>{"kept"});
        EXPECT_FALSE(AudioDevice::find(other, "gone"));
    }
}

TEST(AudioDevice, ListsAndFindsInTheHardwaresOrder)
{
    SimulatedAudioHardware hw;
    hw.plug(simDevice("b", "B", 2));
    hw.plug(simDevice("mic", "Mic", 0, 1));
    hw.plug(simDevice("a", "A", 8));
    // Records keep the order of plugging, b, mic, a. Sorting by name is left to the monitor.
    EXPECT_EQ(uids(AudioDevice::all(hw)), (std::vector<std::string>{"b", "mic", "a"}));
    EXPECT_EQ(uids(AudioDevice::allOutputs(hw)), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(AudioDevice::find(hw, "a")->outputChannels, 8);
    // Uids are matched with regard to case, so A does not find a.
    EXPECT_FALSE(AudioDevice::find(hw, "A"));
    EXPECT_FALSE(AudioDevice::silentOutputInstalled(hw));
    hw.plug(simDevice(std::string(AudioDevice::silentOutputUID), "Silent", 2));
    EXPECT_TRUE(AudioDevice::silentOutputInstalled(hw));
    // When the ids themselves cannot be read, the caller gets an empty list and no error, the same
    // as with no devices.
    hw.setFailure(HardwareCall::deviceIDs, -50);
    EXPECT_TRUE(AudioDevice::all(hw).empty());
}

TEST(AudioDevice, IncludesBuiltInLooksAtTheAggregatesMembers)
{
    SimulatedAudioHardware hw;
    const auto builtIn = hw.plug(simDevice("bi", "Speakers", 2, 0, audioTransport::builtIn));
    const auto usb = hw.plug(simDevice("usb", "USB", 2));
    // Members are given as hardware ids, so they have to be plugged before the aggregate that
    // holds them.
    auto aggregate = [&](std::string uid, std::vector<AudioObjectID> members) {
        auto sim = simDevice(std::move(uid), "Agg", 4, 0, audioTransport::aggregate);
        sim.subDevices = std::move(members);
        return hw.plug(sim);
    };
    // The built-in member comes second, so looking at the first member alone would give the wrong
    // answer.
    const auto withBuiltIn = aggregate("with", {usb, builtIn});
    const auto withoutBuiltIn = aggregate("without", {usb});
    // The demo box is exempt by its uid: it holds the built-in device but does not report
    // including it.
    const auto demo = aggregate(std::string(AudioDevice::demoBoxUID), {builtIn});
    EXPECT_TRUE(AudioDevice::read(hw, withBuiltIn)->includesBuiltIn);
    EXPECT_FALSE(AudioDevice::read(hw, withoutBuiltIn)->includesBuiltIn);
    EXPECT_FALSE(AudioDevice::read(hw, demo)->includesBuiltIn);
    // A member whose transport cannot be read is skipped; a plain built-in device is not an aggregate.
    hw.setFailure(HardwareCall::transportType, -50, builtIn);
    EXPECT_FALSE(AudioDevice::read(hw, withBuiltIn)->includesBuiltIn);
    // Status 0 takes the failure back. With the transport readable again, the next false can come
    // only from the unreadable member list.
    hw.setFailure(HardwareCall::transportType, 0, builtIn);
    hw.setFailure(HardwareCall::activeSubDevices, -50, withBuiltIn);
    EXPECT_FALSE(AudioDevice::read(hw, withBuiltIn)->includesBuiltIn);
    EXPECT_FALSE(AudioDevice::read(hw, builtIn)->includesBuiltIn);
}

// Of the nine base records, six drop out: AirPlay, the aggregate with a built-in member, the
// hidden one, the microphone with 0 outputs, the zones aggregate and the built-in device. The
// other three keep their order.
TEST(AudioDevice, PACandidates)
{
    auto airPlay = record("airplay", 2, false, Connection::airPlay);
    auto hdmi = record("hdmi", 2, false, Connection::hdmi);
    auto bluetooth = record("bt", 2, false, Connection::bluetooth);
    auto withBuiltIn = record("agg-with-builtin", 4);
    withBuiltIn.includesBuiltIn = true;
    auto hidden = record("hidden");
    hidden.isSystemInternal = true;
    const std::vector<AudioDevice> base = {record("usb"),
                                           airPlay,
                                           hdmi,
                                           bluetooth,
                                           withBuiltIn,
                                           hidden,
                                           record("mic", 0),
                                           record(std::string(AudioDevice::zonesAggregateUID), 4),
                                           record("builtin", 2, true)};
    EXPECT_EQ(uids(AudioDevice::paCandidates(base)), (std::vector<std::string>{"usb", "hdmi", "bt"}));
    // Adding the silent output lets the built-in device in as the fourth candidate, because the
    // system's sound then has somewhere else to go. The silent output is not offered itself.
    auto withSilent = base;
    withSilent.push_back(test::silentRecord());
    EXPECT_EQ(uids(AudioDevice::paCandidates(withSilent)), (std::vector<std::string>{"usb", "hdmi", "bt", "builtin"}));
}

// The preference depends on the PA. If it is the built-in device, the silent output comes first;
// otherwise the built-in output, then the first other usable output, then the silent one. PA
// members, inputs, hidden devices and the zones aggregate are passed over.
TEST(AudioDevice, FallbackOutput)
{
    const auto builtIn = record("builtin", 2, true);
    const auto usb = record("usb");
    const auto usb2 = record("usb2");
    const auto silent = test::silentRecord();
    const auto zones = record(std::string(AudioDevice::zonesAggregateUID), 4);
    const auto mic = record("mic", 0);
    auto hidden = record("hidden");
    hidden.isSystemInternal = true;
    const struct {
        const char* label;
        // The PA is a list of uids because zones can span several devices, and all of them are
        // ruled out as the fallback.
        std::vector<std::string> pa;
        std::vector<AudioDevice> devices;
        std::optional<std::string> expected;
    } cases[] = {
        {"built-in PA goes to the silent output", {"builtin"}, {usb, builtIn, silent}, std::string(silent.uid)},
        {"USB PA goes to the built-in output", {"usb"}, {usb2, usb, silent, builtIn}, "builtin"},
        {"else the first other output", {"usb"}, {zones, mic, usb, hidden, usb2}, "usb2"},
        {"only the silent output left", {"usb"}, {usb, silent, zones}, std::string(silent.uid)},
        {"nothing left", {"usb"}, {usb, zones, mic, hidden}, std::nullopt},
        {"zone members are PA too", {"usb", "usb2"}, {usb, usb2, builtIn}, "builtin"},
        {"built-in PA without silent output", {"builtin"}, {builtIn, usb}, "usb"},
    };
    for (const auto& c : cases) {
        const auto result = AudioDevice::fallbackOutput(c.pa, c.devices);
        // A missing result becomes an empty optional, so finding nothing is compared in the same
        // way as finding a uid.
        EXPECT_EQ(result ? std::optional<std::string>(result->uid) : std::nullopt, c.expected) << c.label;
    }
}

// The two labels differ in two cases: the monitor label warns of Bluetooth's delay and leaves out
// the note about this computer. HDMI and plain devices read the same in both.
TEST(AudioDevice, DisplayNames)
{
    const struct {
        AudioDevice device;
        const char* display;
        const char* monitor;
    } cases[] = {
        {record("HDMI TV", 2, false, Connection::hdmi), "HDMI TV (HDMI)", "HDMI TV (HDMI)"},
        {record("Speaker", 2, false, Connection::bluetooth), "Speaker (Bluetooth)",
         "Speaker (Bluetooth, a little behind)"},
        {record("Speakers", 2, true), "Speakers (this computer)", "Speakers"},
        {record("Box"), "Box", "Box"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.device.displayName(), c.display);
        EXPECT_EQ(c.device.monitorLabel(), c.monitor);
    }
}

TEST(AudioDevice, RecordsCompareAndHashOverEveryField)
{
    const auto a = record("a");
    auto b = a;
    // Equal records must hash alike. Unequal hashes are not demanded for the changed copy, since
    // different values may collide.
    EXPECT_EQ(std::hash<AudioDevice>{}(a), std::hash<AudioDevice>{}(b));
    b.outputLatencyFrames = 1;
    EXPECT_NE(a, b);
    // Three insertions leave two entries: the second a is a duplicate, while b stays because one
    // latency frame sets it apart.
    std::unordered_set<AudioDevice> set{a, b, a};
    EXPECT_EQ(set.size(), 2u);
}

TEST(AudioDevice, DefaultWritesCarryTheirSelectorInTheErrorText)
{
    SimulatedAudioHardware hw;
    const auto usb = AudioDevice::read(hw, hw.plug(simDevice("usb", "USB", 2))).value();
    const auto other = AudioDevice::read(hw, hw.plug(simDevice("other", "Other", 2))).value();
    // The second device is made the default because the first one plugged already holds that role,
    // so the write has a visible effect.
    ASSERT_TRUE(other.makeDefaultOutput(hw).has_value());
    ASSERT_TRUE(other.makeDefaultSystemOutput(hw).has_value());
    EXPECT_EQ(hw.defaultDevice(DefaultDeviceRole::output), other.id);
    EXPECT_EQ(hw.defaultDevice(DefaultDeviceRole::systemOutput), other.id);

    hw.setFailure(HardwareCall::setDefaultDevice, audioStatus::unknownProperty);
    // The status is shown as a number and, where its four bytes are printable, as text too:
    // 2003332927 is 0x77686F3F, the characters who?. The selector differs between the two writes,
    // so the message tells which default was refused.
    EXPECT_EQ(usb.makeDefaultOutput(hw).error().errorDescription(),
              "Sound server set 'dOut' failed (2003332927 'who?')");
    EXPECT_EQ(usb.makeDefaultSystemOutput(hw).error().errorDescription(),
              "Sound server set 'sOut' failed (2003332927 'who?')");
}

TEST(AudioDevice, MuteAndVolumeControls)
{
    SimulatedAudioHardware hw;
    auto fixed = simDevice("fixed", "Fixed", 2);
    // The two flags belong to the simulated device and must be cleared before it is plugged and
    // read.
    fixed.muteSettable = false;
    fixed.volumeSettable = false;
    const auto box = AudioDevice::read(hw, hw.plug(simDevice("box", "Box", 2))).value();
    const auto fixedBox = AudioDevice::read(hw, hw.plug(fixed)).value();
    const auto mic = AudioDevice::read(hw, hw.plug(simDevice("mic", "Mic", 0, 2))).value();
    EXPECT_TRUE(box.canMute(hw));
    EXPECT_TRUE(box.canSetVolume(hw));
    // The microphone has two inputs and no outputs. It fails these checks as well, because they
    // ask about output controls.
    for (const auto& d : {fixedBox, mic}) {
        EXPECT_FALSE(d.canMute(hw)) << d.uid;
        EXPECT_FALSE(d.canSetVolume(hw)) << d.uid;
    }
    ASSERT_TRUE(deviceProperty::setOutputMute(hw, box.id, true).has_value());
    EXPECT_EQ(deviceProperty::outputMute(hw, box.id), true);
    ASSERT_TRUE(deviceProperty::setOutputVolume(hw, box.id, 0.25f).has_value());
    // 0.25 has an exact binary form, so the value can be compared without a tolerance.
    EXPECT_EQ(deviceProperty::outputVolume(hw, box.id), 0.25f);
    EXPECT_EQ(deviceProperty::setOutputMute(hw, fixedBox.id, true).error().errorDescription(),
              "Sound server set 'mute' failed (2003332927 'who?')");
    // A volume that cannot be set is also refused on reading, with an error that says get where a
    // write says set.
    EXPECT_EQ(deviceProperty::outputVolume(hw, fixedBox.id).error().errorDescription(),
              "Sound server get 'vmvc' failed (2003332927 'who?')");
}

TEST(AudioDevice, StringReadsTellAFailureFromNoString)
{
    SimulatedAudioHardware hw;
    auto nameless = simDevice("x", "X", 2);
    nameless.name.reset();
    const auto id = hw.plug(nameless);
    // The read itself succeeds here but yields no string, so the error has its own text and no
    // status.
    EXPECT_EQ(deviceProperty::deviceName(hw, id).error().errorDescription(), "string property not found");
    // This device does have a uid, so the error comes from the failed call and carries its status.
    // -50 has no printable characters, which leaves a blank after the number.
    hw.setFailure(HardwareCall::deviceUID, -50, id);
    EXPECT_EQ(deviceProperty::deviceUID(hw, id).error().errorDescription(), "Sound server get string failed (-50 )");
}

// Taking hog mode reads the owner first. Our own pid needs no write and another process's pid is
// an error without a write. A free device is written once, and the owner must then read back as
// ours.
TEST(AudioDevice, TakeHogMode)
{
    const struct {
        const char* label;
        std::int32_t owner;
        // A failing owner read passes as free at first, but the check after the write cannot
        // confirm the owner, so the result is not granted. The status of that read does not reach
        // the message; the status of a refused write does.
        std::optional<HardwareCall> failing;
        std::optional<std::string> error;
        std::size_t writes;
    } cases[] = {
        {"free", -1, std::nullopt, std::nullopt, 1},
        {"already ours", 100, std::nullopt, std::nullopt, 0},
        {"held by another process", 412, std::nullopt, "Sound server hog (held by pid 412) failed (-1 )", 0},
        {"unreadable owner counts as free, then not granted", -1, HardwareCall::hogModeOwner,
         "Sound server hog (not granted) failed (-1 )", 1},
        {"write refused", -1, HardwareCall::setHogModeOwner, "Sound server set 'oink' failed (1852797029 'nope')", 1},
    };
    for (const auto& c : cases) {
        SimulatedAudioHardware hw;
        // The process id is fixed at 100, so the table can tell our own hold from that of pid 412.
        hw.setProcessID(100);
        const auto device = AudioDevice::read(hw, hw.plug(simDevice("box", "Box", 2))).value();
        hw.holdHogMode(device.id, c.owner);
        if (c.failing)
            hw.setFailure(*c.failing, audioStatus::illegalOperation, device.id);
        // Plugging and reading the device also make calls. Clearing them leaves only those of
        // takeHogMode to be counted.
        hw.clearCalls();
        const auto taken = device.takeHogMode(hw);
        EXPECT_EQ(taken ? std::nullopt : std::optional<std::string>(taken.error().errorDescription()), c.error)
            << c.label;
        EXPECT_EQ(hw.count(HardwareCall::setHogModeOwner), c.writes) << c.label;
        // Success must leave pid 100 as the owner, and a refusal because of pid 412 must leave 412
        // in place.
        const std::int32_t owner = !c.error ? 100 : c.owner == 412 ? 412 : hw.device(device.id)->hogOwner;
        EXPECT_EQ(hw.device(device.id)->hogOwner, owner) << c.label;
    }
}

// On the test run's sound server: a built-in-like sink is offered as the PA only while the
// silent output device is there, and the silent output device never is.
TEST(AudioDeviceOnPulse, CandidatesFollowTheSilentOutputDevice)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_NE(hw, nullptr);
    // The bus property decides how the sink is classed: pci makes it look built in, usb makes it a
    // USB device.
    test::TestSink builtIn("orvane_test_builtin_speakers", "Built-in_Speakers", "device.bus=pci");
    test::TestSink usb("orvane_test_usb_box", "USB_Box", "device.bus=usb");
    ASSERT_TRUE(builtIn.loaded() && usb.loaded());
    // Every call lists the hardware afresh, so polling this function can see sinks that arrive
    // later.
    auto candidates = [&] { return uids(AudioDevice::paCandidates(AudioDevice::allOutputs(*hw))); };
    auto has = [](const std::vector<std::string>& list, std::string_view uid) {
        return std::find(list.begin(), list.end(), uid) != list.end();
    };
    // The hardware layer hears of new sinks from the server's events, a moment after they load.
    ASSERT_TRUE(test::waitUntil([&] { return has(candidates(), "orvane_test_usb_box"); }, 20000));
    // The USB sink was loaded second, so waiting for it gives the built-in one time to arrive
    // before its absence is checked.
    EXPECT_FALSE(has(candidates(), "orvane_test_builtin_speakers"));
    EXPECT_EQ(AudioDevice::find(*hw, "orvane_test_usb_box")->connection, Connection::usb);

    test::TestSink silent(std::string(AudioDevice::silentOutputUID), "Orvane_Silent_Output");
    ASSERT_TRUE(silent.loaded());
    // The sink is loaded on the server before the hardware layer knows of it, so the checks below
    // must wait for it to be listed.
    ASSERT_TRUE(test::waitUntil([&] { return AudioDevice::silentOutputInstalled(*hw); }, 20000));
    EXPECT_TRUE(AudioDevice::find(*hw, AudioDevice::silentOutputUID)->isSystemInternal);
    // The built-in sink itself has not changed since it was left out above; only the silent
    // output's arrival admits it.
    EXPECT_TRUE(has(candidates(), "orvane_test_builtin_speakers"));
    EXPECT_FALSE(has(candidates(), AudioDevice::silentOutputUID));
    // With the built-in-like sink as the PA, the system's sound goes to the silent output device.
    EXPECT_EQ(AudioDevice::fallbackOutput({"orvane_test_builtin_speakers"}, AudioDevice::allOutputs(*hw))->uid,
              AudioDevice::silentOutputUID);
}

} // namespace
} // namespace orvane

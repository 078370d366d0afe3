/*
 * Exercises the simulated audio hardware through plugged devices, injected failures, exclusive
 * access, aggregates and property listeners. Without an executor, listeners run inside the call
 * that causes the change, so most tests can check results at once. The last test passes an
 * executor, which holds notifications back until it is run.
 */
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "Orvane/base/MainExecutor.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The uid doubles as the name. A device with zero channels in a direction cannot become the
// default for it.
SimulatedDevice box(const char* uid, std::int64_t outputs, std::int64_t inputs = 0)
{
    SimulatedDevice d;
    d.uid = uid;
    d.name = uid;
    d.outputChannels = outputs;
    d.inputChannels = inputs;
    return d;
}

// Writes down notifications in order of arrival. The listeners hold a pointer to this object, so
// it must stay alive and in place while the hardware can still notify.
struct Recorder {
    std::vector<std::string> seen;
    void listen(AudioHardware& hw)
    {
        for (auto [selector, word] :
             {std::pair{audioSelector::devices, "devices"}, std::pair{audioSelector::defaultOutputDevice, "output"},
              std::pair{audioSelector::defaultSystemOutputDevice, "system"},
              std::pair{audioSelector::defaultInputDevice, "input"}})
            hw.addPropertyListener(kAudioSystemObject, selector,
                                   [this, word = std::string(word)] { seen.push_back(word); });
    }
};

TEST(SimulatedAudioHardware, PlugAndUnplugMoveTheDefaultsAndReportEachChange)
{
    SimulatedAudioHardware hw;
    Recorder rec;
    rec.listen(hw);
    const auto mic = hw.plug(box("mic", 0, 1));
    const auto usb = hw.plug(box("usb", 2));
    const auto speakers = hw.plug(box("speakers", 2));
    // The mic brings "devices" and "input", usb brings "devices", "output" and "system", and the
    // speakers bring only "devices" because usb already holds both output defaults.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"devices", "input", "devices", "output", "system", "devices"}));
    EXPECT_EQ(hw.defaultDevice(DefaultDeviceRole::output), usb);
    EXPECT_EQ(hw.defaultDevice(DefaultDeviceRole::input), mic);

    rec.seen.clear();
    hw.unplug(usb);
    // The output defaults fall to the speakers, the remaining device with outputs. The input
    // default stays with the mic, so "input" is not reported.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"devices", "output", "system"}));
    EXPECT_EQ(hw.defaultDevice(DefaultDeviceRole::output), speakers);
    EXPECT_EQ(hw.deviceIDs(), (std::vector<AudioObjectID>{mic, speakers}));

    // A device that cannot serve is refused; an unknown one is a bad object.
    EXPECT_EQ(hw.setDefaultDevice(DefaultDeviceRole::output, mic).error(), audioStatus::badDevice);
    EXPECT_EQ(hw.setDefaultDevice(DefaultDeviceRole::output, 9999).error(), audioStatus::badObject);
}

TEST(SimulatedAudioHardware, FailuresApplyToTheirDeviceOrToEveryObject)
{
    SimulatedAudioHardware hw;
    const auto a = hw.plug(box("a", 2));
    const auto b = hw.plug(box("b", 2));
    hw.setFailure(HardwareCall::transportType, -50, a);
    EXPECT_EQ(hw.transportType(a).error(), -50);
    EXPECT_TRUE(hw.transportType(b).has_value());
    // With no object given, the failure applies to every device.
    hw.setFailure(HardwareCall::setOutputMute, audioStatus::illegalOperation);
    EXPECT_EQ(hw.setOutputMute(b, true).error(), audioStatus::illegalOperation);
    // An injected failure leaves the device's state unchanged.
    EXPECT_FALSE(hw.device(b)->muted);
    // Status 0 clears the failure set for this device.
    hw.setFailure(HardwareCall::transportType, 0, a);
    EXPECT_TRUE(hw.transportType(a).has_value());
    EXPECT_EQ(hw.calls().back(), (RecordedCall{HardwareCall::transportType, a}));
    // Two calls on a and one on b: the call that failed is recorded too.
    EXPECT_EQ(hw.count(HardwareCall::transportType), 3u);
}

TEST(SimulatedAudioHardware, ExclusiveAccessBelongsToOneProcess)
{
    SimulatedAudioHardware hw;
    hw.setProcessID(100);
    const auto dev = hw.plug(box("a", 2));
    // Puts another process, 412, in possession of the device. While it holds on, process 100 can
    // neither take the device nor free it with -1, the value for no owner.
    hw.holdHogMode(dev, 412);
    EXPECT_EQ(hw.setHogModeOwner(dev, 100).error(), audioStatus::illegalOperation);
    EXPECT_EQ(hw.setHogModeOwner(dev, -1).error(), audioStatus::illegalOperation);
    hw.holdHogMode(dev, -1);
    EXPECT_TRUE(hw.setHogModeOwner(dev, 100).has_value());
    EXPECT_EQ(hw.hogModeOwner(dev), 100);
    EXPECT_TRUE(hw.setHogModeOwner(dev, -1).has_value());
    EXPECT_EQ(hw.hogModeOwner(dev), -1);
}

TEST(SimulatedAudioHardware, AggregatesNeedTheirMembersAndAFreeUID)
{
    SimulatedAudioHardware hw;
    const auto a = hw.plug(box("a", 2));
    const auto b = hw.plug(box("b", 4));
    AggregateDescription description{"Agg", "agg", true, "a", {{"a", false}, {"b", true}}};
    const auto agg = hw.createAggregate(description);
    ASSERT_TRUE(agg.has_value());
    // The members' outputs add up: 2 from a and 4 from b.
    EXPECT_EQ(hw.channelCount(*agg, AudioScope::output), 6);
    EXPECT_EQ(hw.activeSubDevices(*agg), (std::vector<AudioObjectID>{a, b}));
    EXPECT_EQ(hw.createAggregate(description).error(), audioStatus::illegalOperation);
    // The uid must change first, since "agg" is still taken and would be refused for that reason
    // before the absent member could be shown to matter.
    description.uid = "other";
    description.subDevices.push_back({"gone", true});
    EXPECT_EQ(hw.createAggregate(description).error(), audioStatus::badDevice);
    EXPECT_EQ(hw.destroyAggregate(a).error(), audioStatus::badDevice);
    EXPECT_TRUE(hw.destroyAggregate(*agg).has_value());
    EXPECT_EQ(hw.device(*agg), nullptr);
    // Destroying the aggregate does not take it off this list, and the two refused attempts never
    // got onto it.
    EXPECT_EQ(hw.createdAggregates().size(), 1u);
}

TEST(SimulatedAudioHardware, QueuedNotificationsSkipListenersRemovedMeanwhile)
{
    FakeClock clock;
    FakeExecutor executor(clock);
    SimulatedAudioHardware hw(&executor);
    int kept = 0, removed = 0;
    hw.addPropertyListener(kAudioSystemObject, audioSelector::devices, [&] { ++kept; });
    const auto gone = hw.addPropertyListener(kAudioSystemObject, audioSelector::devices, [&] { ++removed; });
    hw.plug(box("a", 2));
    EXPECT_EQ(kept, 0);
    // Removal comes after the notification was queued but before it is delivered, so delivery has
    // to leave out listeners that are gone by then.
    hw.removePropertyListener(gone);
    executor.runPending();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);
}

} // namespace
} // namespace orvane

/*
 * Drives ZoneAggregate, which joins a list of box UIDs into one aggregate output device, and
 * checks both what it remembers and what the hardware then holds. The path runs through update():
 * the same list again changes nothing, another order destroys the old aggregate and builds a new
 * one, and an empty list removes it. The fixture tests use simulated hardware that logs calls and
 * can be told to fail, while the last test joins two sinks on a test sound server.
 */
#include "Orvane/devices/ZoneAggregate.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "devices/DeviceFixtures.h"
#include "platform/PulseTestServer.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::simDevice;
using Members = std::vector<std::string>;

class ZoneAggregateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* uid : {"box1", "box2", "box3"})
            hw.plug(simDevice(uid, uid, 2));
    }
    // Declared before zones, which is built on it, so the hardware is also destroyed after it.
    SimulatedAudioHardware hw;
    ZoneAggregate zones{hw};
};

TEST_F(ZoneAggregateTest, TheSameMembersMakeTheAggregateOnce)
{
    EXPECT_TRUE(zones.update({"box1", "box2"}));
    // The log is emptied between the two calls, so the empty log below proves that the second
    // update() asked nothing of the hardware.
    hw.clearCalls();
    EXPECT_TRUE(zones.update({"box1", "box2"}));
    EXPECT_TRUE(hw.calls().empty());
    ASSERT_EQ(hw.createdAggregates().size(), 1u);
    // The first box is the master and has a false flag; the boxes after it have true.
    const AggregateDescription expected{
        "PA Zones", "com.qandor.orvane.zones", true, "box1", {{"box1", false}, {"box2", true}}};
    EXPECT_EQ(hw.createdAggregates()[0], expected);
    const auto device = AudioDevice::read(hw, zones.objectID().value());
    EXPECT_EQ(device->uid, AudioDevice::zonesAggregateUID);
    // Two boxes of two channels each add up to four.
    EXPECT_EQ(device->outputChannels, 4);
    EXPECT_EQ(zones.memberUIDs(), (Members{"box1", "box2"}));
}

TEST_F(ZoneAggregateTest, ANewOrderRebuildsWithTheFirstBoxAsMaster)
{
    ASSERT_TRUE(zones.update({"box1", "box2", "box3"}));
    // The old id is copied now, because after the rebuild objectID() gives the new device.
    const auto first = *zones.objectID();
    ASSERT_TRUE(zones.update({"box3", "box1", "box2"}));
    EXPECT_EQ(hw.device(first), nullptr); // destroyed before the new one was made
    EXPECT_EQ(
        hw.createdAggregates().back(),
        (AggregateDescription{
            "PA Zones", "com.qandor.orvane.zones", true, "box3", {{"box3", false}, {"box1", true}, {"box2", true}}}));
    EXPECT_EQ(zones.memberUIDs(), (Members{"box3", "box1", "box2"}));
}

TEST_F(ZoneAggregateTest, SingleBoxEmptyListAndFailures)
{
    ASSERT_TRUE(zones.update({"box2"}));
    EXPECT_EQ(hw.createdAggregates().back().subDevices,
              (std::vector<AggregateDescription::SubDevice>{{"box2", false}}));

    // An empty list removes the aggregate, and a failed destroy is forgotten all the same.
    hw.setFailure(HardwareCall::destroyAggregate, audioStatus::illegalOperation);
    // An empty list answers false even when the removal works, as the test on the sound server
    // shows, so false here means that no aggregate stands.
    EXPECT_FALSE(zones.update({}));
    EXPECT_EQ(zones.objectID(), std::nullopt);
    EXPECT_TRUE(zones.memberUIDs().empty());
    hw.clearFailures();
    // The failed destroy left the device in the hardware while zones forgot it, so the test
    // removes it by hand before the next creation.
    hw.destroyAggregate(hw.idOf(AudioDevice::zonesAggregateUID));

    // A refused creation leaves nothing, and the same list is tried again next time.
    hw.setFailure(HardwareCall::createAggregate, audioStatus::badDevice);
    EXPECT_FALSE(zones.update({"box1"}));
    EXPECT_EQ(zones.objectID(), std::nullopt);
    EXPECT_TRUE(zones.memberUIDs().empty());
    hw.clearFailures();
    // Had the refused list been remembered, this call would count as unchanged and build nothing.
    EXPECT_TRUE(zones.update({"box1"}));
    EXPECT_EQ(zones.memberUIDs(), Members{"box1"});

    // A box that is gone: refused by the hardware.
    EXPECT_FALSE(zones.update({"box1", "gone"}));
    // The aggregate of box1 alone is gone too: the old one is destroyed before the new one is
    // tried, so a refusal leaves none.
    EXPECT_EQ(hw.idOf(AudioDevice::zonesAggregateUID), kAudioNoDevice);
}

TEST(ZoneAggregateOnPulse, JoinsTheTestSinksAndLetsGo)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_NE(hw, nullptr);
    ZoneAggregate zones(*hw);
    ASSERT_TRUE(zones.update({"orvane_test_pa", "orvane_test_speakers"}));
    const auto device = AudioDevice::find(*hw, AudioDevice::zonesAggregateUID);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name, "PA Zones");
    EXPECT_EQ(device->outputChannels, 4);
    EXPECT_TRUE(device->isAggregate);
    EXPECT_EQ(device->id, *zones.objectID());
    // Never offered as the PA and never takes the system's sound.
    const auto outputs = AudioDevice::allOutputs(*hw);
    for (const auto& d : AudioDevice::paCandidates(outputs))
        EXPECT_NE(d.uid, AudioDevice::zonesAggregateUID);
    EXPECT_FALSE(zones.update({}));
    EXPECT_FALSE(AudioDevice::find(*hw, AudioDevice::zonesAggregateUID));
}

} // namespace
} // namespace orvane

// The simulated output and input streams: the channel map places source channels on device
// channels, pulls follow the executor's clock, and scripted faults show as the engine sees them.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/platform/sim/SimulatedInputStream.h"
#include "Orvane/platform/sim/SimulatedOutputStream.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(SimulatedStreamTest, ChannelMapPlacesSourceChannelsAndPullsFollowTheClock)
{
    FakeClock clock;
    FakeExecutor executor(clock);
    SimulatedOutputStream stream(executor, [](const std::string& uid) { return uid == "four"; });
    EXPECT_EQ(stream.open("other", 2), std::unexpected(audioStatus::badDevice));
    ASSERT_TRUE(stream.open("four", 4).has_value());
    stream.setSourceChannels(2);
    // Source channel c carries the value c + 1.
    stream.setRenderCallback([](std::span<float* const> channels, std::uint32_t frames) {
        for (std::size_t c = 0; c < channels.size(); ++c)
            std::fill(channels[c], channels[c] + frames, float(c + 1));
    });
    ASSERT_TRUE(stream.setChannelMap({-1, 1, 0, 5}).has_value());
    ASSERT_TRUE(stream.start().has_value());
    executor.advance(Milliseconds(30));
    ASSERT_EQ(stream.recorded().size(), 4u);
    ASSERT_EQ(stream.recorded()[0].size(), 3 * SimulatedOutputStream::kPeriodFrames);
    EXPECT_EQ(stream.recorded()[0].back(), 0.0f); // silent
    EXPECT_EQ(stream.recorded()[1].back(), 2.0f); // source 1
    EXPECT_EQ(stream.recorded()[2].back(), 1.0f); // source 0
    EXPECT_EQ(stream.recorded()[3].back(), 0.0f); // source 5 does not exist

    // Faults: a refused map, a configuration change, a vanishing device.
    stream.setChannelMapFailure(-50);
    EXPECT_EQ(stream.setChannelMap({0, 1}), std::unexpected(OSStatus(-50)));
    int changes = 0;
    stream.setEventHandler([&](StreamEvent, double) { ++changes; });
    stream.changeConfiguration();
    executor.runPending();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(stream.isRunning());
    stream.vanish();
    executor.advance(Milliseconds(30));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(stream.isRunning());
    EXPECT_EQ(stream.recorded()[0].size(), 3 * SimulatedOutputStream::kPeriodFrames);

    stream.setStartFailure(audioStatus::illegalOperation);
    EXPECT_EQ(stream.start(), std::unexpected(audioStatus::illegalOperation));
    stream.setStartFailure(0);
    stream.setStartsStopped(true);
    EXPECT_TRUE(stream.start().has_value());
    EXPECT_FALSE(stream.isRunning());
}

TEST(SimulatedStreamTest, InputDeliversOnlyWhileRunning)
{
    FakeClock clock;
    FakeExecutor executor(clock);
    SimulatedInputStream input(executor, 2);
    std::size_t frames = 0;
    input.setCaptureCallback([&](std::span<const float* const> channels, std::uint32_t n) {
        EXPECT_EQ(channels.size(), 2u);
        frames += n;
    });
    EXPECT_EQ(input.channels(), 0u);
    EXPECT_FALSE(input.start().has_value());
    ASSERT_TRUE(input.open("mic").has_value());
    input.push({std::vector<float>(10), std::vector<float>(10)});
    EXPECT_EQ(frames, 0u);
    // Started on the executor's next turn, as a server's stream answers later: the channels are
    // known and frames flow from then on.
    std::vector<StreamEvent> events;
    input.setEventHandler([&](StreamEvent event) { events.push_back(event); });
    ASSERT_TRUE(input.start().has_value());
    EXPECT_TRUE(input.opening());
    EXPECT_EQ(input.channels(), 0u);
    input.push({std::vector<float>(10), std::vector<float>(10)});
    EXPECT_EQ(frames, 0u);
    executor.runPending();
    EXPECT_EQ(events, std::vector<StreamEvent>{StreamEvent::started});
    EXPECT_EQ(input.channels(), 2u);
    input.push({std::vector<float>(10), std::vector<float>(10)});
    EXPECT_EQ(frames, 10u);
    input.vanish();
    input.push({std::vector<float>(10), std::vector<float>(10)});
    EXPECT_EQ(frames, 10u);
}

} // namespace
} // namespace orvane

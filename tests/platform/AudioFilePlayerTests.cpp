// The file player on simulated devices and streams: it plays on whatever is the default output
// when it starts, a mono sound on both sides, ends once on the clock, and refuses clearly when
// there is no default output or the stream cannot start.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/platform/AudioFilePlayer.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "Orvane/platform/sim/SimulatedOutputStream.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class AudioFilePlayerTest : public ::testing::Test {
protected:
    AudioFilePlayerTest()
    {
        SimulatedDevice d;
        d.uid = "speakers";
        d.name = "Speakers";
        d.outputChannels = 2;
        speakers = hardware.plug(d);
        hardware.setDefaultExternally(DefaultDeviceRole::output, speakers);
        player.onFinished = [this] { ++finished; };
    }

    FakeClock clock;
    FakeExecutor executor{clock};
    SimulatedAudioHardware hardware;
    AudioObjectID speakers = 0;
    OSStatus startFailure = 0;
    AudioFilePlayer player{hardware, executor, [this] {
                               auto stream = std::make_unique<SimulatedOutputStream>(executor);
                               stream->setStartFailure(startFailure);
                               return stream;
                           }};
    int finished = 0;
};

TEST_F(AudioFilePlayerTest, PlaysMonoOnBothSidesAndEndsOnce)
{
    auto sound = std::make_shared<AudioFilePlayer::Sound>(1, std::vector<float>(4800, 0.5f)); // 0.1 s
    ASSERT_TRUE(player.play(sound).has_value());
    EXPECT_EQ(player.deviceUID(), "speakers");
    auto* stream = static_cast<SimulatedOutputStream*>(player.stream());
    executor.advance(Milliseconds(100));
    EXPECT_EQ(stream->recorded()[0][100], 0.5f);
    EXPECT_EQ(stream->recorded()[1][4799], 0.5f);
    EXPECT_EQ(finished, 0);
    executor.advance(Milliseconds(200));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.isPlaying());
    executor.advance(Milliseconds(500));
    EXPECT_EQ(finished, 1);

    // Stopped by hand: no finish.
    ASSERT_TRUE(player.play(sound).has_value());
    player.stop();
    executor.advance(Milliseconds(500));
    EXPECT_EQ(finished, 1);
}

TEST_F(AudioFilePlayerTest, AStreamThatDiesEndsTheSound)
{
    // Ten seconds that the device (or its sound server) does not see out.
    auto sound = std::make_shared<AudioFilePlayer::Sound>(1, std::vector<float>(480000, 0.5f));
    ASSERT_TRUE(player.play(sound).has_value());
    executor.advance(Milliseconds(100));
    static_cast<SimulatedOutputStream*>(player.stream())->vanish();
    executor.advance(Milliseconds(50));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(AudioFilePlayerTest, RefusesWithTheReason)
{
    auto sound = std::make_shared<AudioFilePlayer::Sound>(2, std::vector<float>(480, 0.5f));
    EXPECT_EQ(player.play(nullptr), std::unexpected(audioStatus::illegalOperation));
    auto ragged = std::make_shared<AudioFilePlayer::Sound>(AudioFilePlayer::Sound{{0.1f, 0.2f}, {0.1f}});
    EXPECT_EQ(player.play(ragged), std::unexpected(audioStatus::illegalOperation));

    startFailure = -50;
    EXPECT_EQ(player.play(sound), std::unexpected(OSStatus(-50)));
    EXPECT_FALSE(player.isPlaying());

    startFailure = 0;
    hardware.unplug(speakers);
    EXPECT_EQ(player.play(sound), std::unexpected(audioStatus::badDevice));
    EXPECT_FALSE(player.isPlaying());
}

} // namespace
} // namespace orvane

// The application object against the private sound server of the test run: the saved PA
// device (the null sink "orvane_test_pa") is pinned at start, a test tone reaches it (recorded
// from its monitor), and Go Live / Standby moves the default output off it and back.
// Skipped without the server.

#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "app/AppOnSoundServer.h"
#include "engine/EngineFixture.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace orvane::test {
namespace {

class AppOnPulse : public ::testing::Test, protected AppOnSoundServer {
protected:
    void SetUp() override
    {
        if (!testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        ASSERT_NO_FATAL_FAILURE(open({.savedDevice = "orvane_test_pa", .defaultSink = "orvane_test_pa"}));
    }
};

TEST_F(AppOnPulse, SavedDeviceIsPinnedAndATestToneReachesIt)
{
    EXPECT_EQ(app->engine().pinnedDeviceUID(), "orvane_test_pa");
    EXPECT_TRUE(app->engine().isRunning());
    EXPECT_EQ(app->selectedDeviceUID(), "orvane_test_pa");

    MonitorRecording recording("orvane_test_pa");
    ASSERT_TRUE(recording.started());
    waitUntil([] { return false; }, 300);
    app->playTestTone(TestTone::quickCheck);
    waitUntil([] { return false; }, 4000);
    const auto left = recording.finish()[0];
    ASSERT_GT(left.size(), 48000u) << recording.errors();
    // The quick check is 1 kHz at -30 dBFS (5 s long); the chain may shape its level a little.
    // Measured from where it begins, however long a busy machine took to start it.
    const auto onset = std::ranges::find_if(left, [](float s) { return std::fabs(s) > 0.005f; });
    ASSERT_NE(onset, left.end());
    const auto from = std::size_t(onset - left.begin()) + 4800;
    ASSERT_GT(left.size(), from + 24000) << "the tone began too late to measure";
    const std::span<const float> tone(left.data() + from, 24000);
    EXPECT_GT(typicalAmplitudeAt(tone, 1000), 0.01);
    EXPECT_LT(typicalAmplitudeAt(tone, 1000), 0.2);
    EXPECT_LT(typicalAmplitudeAt(tone, 3000), 0.002);
}

TEST_F(AppOnPulse, GoLiveAndStandbyMoveTheDefaultOutputAndBack)
{
    ASSERT_EQ(app->engine().pinnedDeviceUID(), "orvane_test_pa");
    app->toggleLive("Operator");
    ASSERT_TRUE(app->isLiveNow()) << app->lastErrorText().value_or("");
    const std::string moved = pactl({"get-default-sink"}).value_or("");
    EXPECT_NE(moved, "orvane_test_pa");
    EXPECT_FALSE(moved.empty());

    app->toggleLive("Operator");
    EXPECT_FALSE(app->isLiveNow());
    EXPECT_EQ(pactl({"get-default-sink"}).value_or(""), "orvane_test_pa");
}

} // namespace
} // namespace orvane::test

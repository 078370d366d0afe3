// The playback and capture streams over a sound server that is killed and started again: each
// keeps its object (the engine holds one for its life) and connects anew on the next open.

#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "platform/PrivatePulseServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orvane {
namespace {

OSStatus statusOf(const HardwareResult<void>& result)
{
    return result ? 0 : result.error();
}

TEST(PulseStreamReconnect, BothStreamsOpenAndRunAgainOnceTheServerIsBack)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    test::PrivatePulseServer server(
        {"module-null-sink sink_name=orvane_private", "module-null-source source_name=orvane_private_in"});
    ASSERT_TRUE(server.start());
    std::string why;
    auto output = PulseOutputStream::connect(&why);
    ASSERT_NE(output, nullptr) << why;
    auto input = PulseInputStream::connect(&why);
    ASSERT_NE(input, nullptr) << why;
    std::atomic<std::uint64_t> played{0}, captured{0};
    output->setRenderCallback([&](std::span<float* const> channels, std::uint32_t frames) {
        for (float* c : channels)
            std::fill(c, c + frames, 0.0f);
        played += frames;
    });
    input->setCaptureCallback([&](std::span<const float* const>, std::uint32_t frames) { captured += frames; });
    auto runBoth = [&] {
        ASSERT_TRUE(output->open("orvane_private", 2).has_value());
        ASSERT_TRUE(output->start().has_value());
        ASSERT_TRUE(input->open("orvane_private_in").has_value());
        ASSERT_TRUE(input->start().has_value());
        played = captured = 0;
        EXPECT_TRUE(test::waitUntil([&] { return played > 4800 && captured > 4800; }, 10000))
            << played << " frames played, " << captured << " captured";
    };
    ASSERT_NO_FATAL_FAILURE(runBoth());

    server.kill();
    // Both streams end with the server, and cannot open while it is away.
    EXPECT_TRUE(test::waitUntil([&] { return !output->isRunning() && !input->isRunning(); }, 10000));
    EXPECT_EQ(statusOf(output->open("orvane_private", 2)), audioStatus::notRunning);
    EXPECT_EQ(statusOf(input->open("orvane_private_in")), audioStatus::notRunning);

    ASSERT_TRUE(server.start());
    ASSERT_NO_FATAL_FAILURE(runBoth());
}

// A frozen server (stopped, its socket still open) answers nothing: every wait of both streams
// ends at the deadline with 'stop' instead of holding the caller, and the streams open again
// once it runs on.
TEST(PulseStreamReconnect, BothStreamsGiveUpOnAFrozenServerAtTheirDeadline)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    test::PrivatePulseServer server(
        {"module-null-sink sink_name=orvane_frozen", "module-null-source source_name=orvane_frozen_in"});
    ASSERT_TRUE(server.start());
    std::string why;
    auto output = PulseOutputStream::connect(&why);
    ASSERT_NE(output, nullptr) << why;
    auto input = PulseInputStream::connect(&why);
    ASSERT_NE(input, nullptr) << why;
    ASSERT_TRUE(output->open("orvane_frozen", 2).has_value());
    ASSERT_TRUE(input->open("orvane_frozen_in").has_value());

    server.pause();
    EXPECT_EQ(statusOf(output->open("orvane_frozen", 2)), audioStatus::notRunning);
    EXPECT_EQ(statusOf(input->open("orvane_frozen_in")), audioStatus::notRunning);
    EXPECT_EQ(statusOf(output->start()), audioStatus::notRunning);
    EXPECT_FALSE(output->isRunning());

    server.resume();
    EXPECT_TRUE(output->open("orvane_frozen", 2).has_value());
    EXPECT_TRUE(output->start().has_value());
    EXPECT_TRUE(input->open("orvane_frozen_in").has_value());
    EXPECT_TRUE(input->start().has_value());
}

} // namespace
} // namespace orvane

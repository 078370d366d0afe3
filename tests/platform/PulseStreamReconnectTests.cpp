// The playback and capture streams over a sound server that is killed and started again: each
// keeps its object (the engine holds one for its life) and connects anew on the next open. The
// playback stream never waits on the server: it reports that it started, or gave up, later.

#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "platform/PrivatePulseServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace orvane {
namespace {

OSStatus statusOf(const HardwareResult<void>& result)
{
    return result ? 0 : result.error();
}

// What the playback stream reported of its last start: 0 while nothing, 1 started, else the
// status it gave up with.
struct StartWatch {
    explicit StartWatch(PulseOutputStream& output) : output_(output)
    {
        output.setEventHandler([this](StreamEvent event, double) {
            if (event == StreamEvent::started)
                outcome = 1;
            else if (event == StreamEvent::startFailed)
                outcome = output_.startFailure();
        });
    }
    // Opens and starts; both return at once.
    void openAndStart(const std::string& sink)
    {
        outcome = 0;
        ASSERT_TRUE(output_.open(sink, 2).has_value());
        ASSERT_TRUE(output_.start().has_value());
    }
    bool answered()
    {
        return test::waitUntil([&] { return outcome != 0; }, 20000);
    }
    OSStatus outcome = 0;

private:
    PulseOutputStream& output_;
};

// A private server of the test's own with a null sink `<name>` and a null source `<name>_in`,
// and a playback and a capture stream connected to it.
class PulseStreamReconnect : public ::testing::Test {
protected:
    // Skips without a test sound server; the test returns when this skipped or failed.
    void startServerAndStreams(const std::string& name)
    {
        if (!test::testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        test::coreApplication();
        server = std::make_unique<test::PrivatePulseServer>(
            QStringList{QString::fromStdString("module-null-sink sink_name=" + name),
                        QString::fromStdString("module-null-source source_name=" + name + "_in")});
        ASSERT_TRUE(server->start());
        std::string why;
        output = PulseOutputStream::connect(&why);
        ASSERT_NE(output, nullptr) << why;
        input = PulseInputStream::connect(&why);
        ASSERT_NE(input, nullptr) << why;
    }

    // The streams go before the server.
    std::unique_ptr<test::PrivatePulseServer> server;
    std::unique_ptr<PulseOutputStream> output;
    std::unique_ptr<PulseInputStream> input;
};

TEST_F(PulseStreamReconnect, BothStreamsOpenAndRunAgainOnceTheServerIsBack)
{
    startServerAndStreams("orvane_private");
    if (IsSkipped() || HasFatalFailure())
        return;
    std::atomic<std::uint64_t> played{0}, captured{0};
    output->setRenderCallback([&](std::span<float* const> channels, std::uint32_t frames) {
        for (float* c : channels)
            std::fill(c, c + frames, 0.0f);
        played += frames;
    });
    input->setCaptureCallback([&](std::span<const float* const>, std::uint32_t frames) { captured += frames; });
    StartWatch watch(*output);
    auto runBoth = [&] {
        ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_private"));
        ASSERT_TRUE(input->open("orvane_private_in").has_value());
        ASSERT_TRUE(input->start().has_value());
        played = captured = 0;
        EXPECT_TRUE(test::waitUntil([&] { return played > 4800 && captured > 4800; }, 10000))
            << played << " frames played, " << captured << " captured";
    };
    ASSERT_NO_FATAL_FAILURE(runBoth());

    server->kill();
    // Both streams end with the server, and cannot open while it is away.
    EXPECT_TRUE(test::waitUntil([&] { return !output->isRunning() && !input->isRunning(); }, 10000));
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_private"));
    ASSERT_TRUE(watch.answered());
    EXPECT_EQ(watch.outcome, audioStatus::notRunning);
    EXPECT_FALSE(output->isRunning());
    EXPECT_EQ(statusOf(input->open("orvane_private_in")), audioStatus::notRunning);

    ASSERT_TRUE(server->start());
    ASSERT_NO_FATAL_FAILURE(runBoth());
}

// A frozen server (stopped, its socket still open) answers nothing: the playback stream's open
// and start return at once and the stream gives up at its deadline with 'stop'; every wait of
// the capture stream ends at the deadline with 'stop' instead of holding the caller. Both open
// again once the server runs on.
TEST_F(PulseStreamReconnect, BothStreamsGiveUpOnAFrozenServerAtTheirDeadline)
{
    startServerAndStreams("orvane_frozen");
    if (IsSkipped() || HasFatalFailure())
        return;
    StartWatch watch(*output);
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_frozen"));
    ASSERT_TRUE(watch.answered());
    ASSERT_EQ(watch.outcome, 1);
    ASSERT_TRUE(input->open("orvane_frozen_in").has_value());

    server->pause();
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_frozen"));
    EXPECT_TRUE(output->opening());
    ASSERT_TRUE(watch.answered());
    EXPECT_EQ(watch.outcome, audioStatus::notRunning);
    EXPECT_FALSE(output->isRunning());
    EXPECT_EQ(statusOf(input->open("orvane_frozen_in")), audioStatus::notRunning);

    server->resume();
    // A server woken from SIGSTOP under load may take a while to catch up: once it answers again.
    ASSERT_TRUE(test::waitUntil([] { return test::pactl({"info"}).has_value(); }, 30000));
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_frozen"));
    ASSERT_TRUE(watch.answered());
    EXPECT_EQ(watch.outcome, 1);
    EXPECT_TRUE(output->isRunning());
    EXPECT_TRUE(input->open("orvane_frozen_in").has_value());
    EXPECT_TRUE(input->start().has_value());
}

} // namespace
} // namespace orvane

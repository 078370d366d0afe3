// The playback and capture streams over a sound server that is killed and started again: each
// keeps its object (the engine holds one for its life) and connects anew on the next open.
// Neither stream waits on the server: each reports that it started, or gave up, later.

#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "platform/PrivatePulseServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <type_traits>

namespace orvane {
namespace {

// What a stream reported of its last start: 0 while nothing, 1 started, else the status it gave
// up with.
template <class Stream> struct StartWatch {
    explicit StartWatch(Stream& stream) : stream_(stream)
    {
        auto heard = [this](StreamEvent event) {
            if (event == StreamEvent::started)
                outcome = 1;
            else if (event == StreamEvent::startFailed)
                outcome = stream_.startFailure();
        };
        if constexpr (std::is_same_v<Stream, PulseOutputStream>)
            stream.setEventHandler([heard](StreamEvent event, double) { heard(event); });
        else
            stream.setEventHandler(heard);
    }
    // Opens and starts; both return at once.
    void openAndStart(const std::string& device)
    {
        outcome = 0;
        if constexpr (std::is_same_v<Stream, PulseOutputStream>)
            ASSERT_TRUE(stream_.open(device, 2).has_value());
        else
            ASSERT_TRUE(stream_.open(device).has_value());
        ASSERT_TRUE(stream_.start().has_value());
    }
    bool answered()
    {
        return test::waitUntil([&] { return outcome != 0; }, 20000);
    }
    OSStatus outcome = 0;

private:
    Stream& stream_;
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
    StartWatch heard(*input);
    auto runBoth = [&] {
        ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_private"));
        ASSERT_NO_FATAL_FAILURE(heard.openAndStart("orvane_private_in"));
        ASSERT_TRUE(heard.answered());
        ASSERT_EQ(heard.outcome, 1);
        EXPECT_GT(input->channels(), 0u);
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
    ASSERT_NO_FATAL_FAILURE(heard.openAndStart("orvane_private_in"));
    ASSERT_TRUE(heard.answered());
    EXPECT_EQ(heard.outcome, audioStatus::notRunning);
    EXPECT_FALSE(input->isRunning());

    ASSERT_TRUE(server->start());
    ASSERT_NO_FATAL_FAILURE(runBoth());
}

// A frozen server (stopped, its socket still open) answers nothing: each stream's open and start
// return at once and the stream gives up at its deadline with 'stop'. Both open again once the
// server runs on.
TEST_F(PulseStreamReconnect, BothStreamsGiveUpOnAFrozenServerAtTheirDeadline)
{
    startServerAndStreams("orvane_frozen");
    if (IsSkipped() || HasFatalFailure())
        return;
    StartWatch watch(*output);
    StartWatch heard(*input);
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_frozen"));
    ASSERT_TRUE(watch.answered());
    ASSERT_EQ(watch.outcome, 1);
    ASSERT_NO_FATAL_FAILURE(heard.openAndStart("orvane_frozen_in"));
    ASSERT_TRUE(heard.answered());
    ASSERT_EQ(heard.outcome, 1);

    server->pause();
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_frozen"));
    ASSERT_NO_FATAL_FAILURE(heard.openAndStart("orvane_frozen_in"));
    EXPECT_TRUE(output->opening());
    EXPECT_TRUE(input->opening());
    ASSERT_TRUE(watch.answered());
    ASSERT_TRUE(heard.answered());
    EXPECT_EQ(watch.outcome, audioStatus::notRunning);
    EXPECT_EQ(heard.outcome, audioStatus::notRunning);
    EXPECT_FALSE(output->isRunning());
    EXPECT_FALSE(input->isRunning());
    EXPECT_EQ(input->channels(), 0u);

    ASSERT_TRUE(server->resumeUntilItAnswers());
    ASSERT_NO_FATAL_FAILURE(watch.openAndStart("orvane_frozen"));
    ASSERT_NO_FATAL_FAILURE(heard.openAndStart("orvane_frozen_in"));
    ASSERT_TRUE(watch.answered());
    ASSERT_TRUE(heard.answered());
    EXPECT_EQ(watch.outcome, 1);
    EXPECT_EQ(heard.outcome, 1);
    EXPECT_TRUE(output->isRunning());
    EXPECT_TRUE(input->isRunning());
}

} // namespace
} // namespace orvane

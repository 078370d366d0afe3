// The system voices chosen after the first window: one choice however it is asked for, a
// synthesizer asked for first waits for it, and the choice's line reaches its receiver on the
// main thread.

#include "model/StoreTestSupport.h"

#include "Orvane/app/LateSpeechChoice.h"
#include "Orvane/platform/sim/SimulatedSpeechSynthesizer.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace orvane;

namespace {

TEST(LateSpeechChoice, ChosenOnceAndASynthesizerAskedFirstWaitsForIt)
{
    orvane::testing::ensureCoreApplication();
    std::atomic<int> choices = 0;
    QObject receiver;
    std::vector<std::string> lines;
    bool onMainThread = true;
    {
        LateSpeechChoice voices(
            [&] {
                ++choices;
                SpeechSynthesizerChoice choice;
                choice.make = [] { return std::make_unique<SimulatedSpeechSynthesizer>(); };
                choice.logLine = "System voices: test";
                return choice;
            },
            &receiver,
            [&](const std::string& line) {
                onMainThread = onMainThread && QThread::currentThread() == receiver.thread();
                lines.push_back(line);
            });
        // Asked for from two threads before anything started the choice.
        std::unique_ptr<SpeechSynthesizer> fromThread;
        std::thread other([&] { fromThread = voices.makeSynthesizer(); });
        const auto here = voices.makeSynthesizer();
        other.join();
        voices.start();
        EXPECT_NE(here, nullptr);
        EXPECT_NE(fromThread, nullptr);
        EXPECT_EQ(choices, 1);
    }
    // The line was posted to the receiver; it arrives once the main thread runs its events.
    EXPECT_TRUE(lines.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(lines, std::vector<std::string>{"System voices: test"});
    EXPECT_TRUE(onMainThread);
}

TEST(LateSpeechChoice, NothingIsChosenUntilAsked)
{
    orvane::testing::ensureCoreApplication();
    std::atomic<int> choices = 0;
    QObject receiver;
    {
        LateSpeechChoice voices(
            [&] {
                ++choices;
                return SpeechSynthesizerChoice{};
            },
            &receiver, [](const std::string&) {});
    }
    EXPECT_EQ(choices, 0);
}

} // namespace

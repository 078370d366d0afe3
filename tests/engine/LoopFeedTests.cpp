// The loop feed's worker: feeds from another thread in call order, the estimate's result
// handed to the main thread only through the executor; and the feedback control setting.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/FeedbackGuardSetting.h"
#include "Orvane/engine/LoopFeed.h"

#include <QTemporaryDir>

#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(LoopFeedTest, FindsTheLoopDelayAndAnswersOnTheMainThread)
{
    FakeClock clock;
    FakeExecutor executor(clock);
    LoopFeed feed(clock, executor);

    // Noise as the program, and a microphone hearing it 0.2 s later (9600 frames at 48 kHz).
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.1f);
    std::vector<float> program(48000 * 4);
    for (auto& s : program)
        s = noise(random);
    std::thread feeder([&] {
        constexpr std::size_t block = 1024;
        for (std::size_t at = 0; at + block <= program.size(); at += block) {
            std::vector<float> mic(block);
            for (std::size_t i = 0; i < block; ++i)
                mic[i] = at + i >= 9600 ? 0.5f * program[at + i - 9600] : 0.0f;
            feed.feedMic(AudioBuffer(48000, {mic}), true);
            std::vector<float> ref(program.begin() + long(at), program.begin() + long(at + block));
            feed.feedReference(AudioBuffer(48000, {ref, ref}));
        }
    });
    feeder.join();

    int answers = 0;
    feed.estimate([](double) { return 0.0; }, [](double) { return 0.0; },
                  [&](LoopFeed::Result mic, LoopFeed::Result phone) {
                      ++answers;
                      EXPECT_FALSE(phone.has_value()); // the phone was never fed
                      if (mic) {
                          EXPECT_NEAR(mic->first, 0.2, 1e-9);
                      }
                  });
    feed.flush();
    EXPECT_EQ(answers, 0); // only through the executor
    executor.advance(Milliseconds(10));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(feed.micEstimator().delaySamples(), 4800);
}

TEST(FeedbackGuardSettingTest, OnUnlessStoredAsFalse)
{
    QTemporaryDir dir;
    Defaults defaults(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
    EXPECT_TRUE(feedbackGuardEnabledSetting(defaults));
    const std::vector<std::pair<Json, bool>> cases{{true, true}, {false, false}, {"false", true}, {0, true}};
    for (const auto& [value, expected] : cases) {
        ASSERT_TRUE(defaults.set(kFeedbackGuardEnabledKey, value));
        EXPECT_EQ(feedbackGuardEnabledSetting(defaults), expected) << value.dump();
    }
}

} // namespace
} // namespace orvane::test

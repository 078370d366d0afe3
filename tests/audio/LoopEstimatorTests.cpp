// The loop-gain estimate on a synthetic room: the microphone hears the reference after a known
// delay at a known gain.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/LoopEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>

using namespace orvane;

namespace {

constexpr double kEstimateRate = 24000;

// A reference of white noise and a microphone that hears it `delay` samples later at `gain`.
class Room {
public:
    // The history starts as `delay` zeros, so the microphone hears silence until the first
    // reference sample has travelled that far.
    Room(int delay, float gain) : delay_(delay), gain_(gain), history_(static_cast<std::size_t>(delay), 0.0f) { }
    void setDelay(int delay)
    {
        // Growing puts zeros at the end that is read next: a move from 4800 to 4820 gives 20
        // silent samples before the reference goes on. Shrinking drops the oldest samples unheard.
        while (static_cast<int>(history_.size()) < delay)
            history_.push_front(0);
        while (static_cast<int>(history_.size()) > delay)
            history_.pop_front();
        delay_ = delay;
    }
    // Feeds `count` samples of both streams and runs the estimator once.
    void feed(LoopEstimator& estimator, int count, bool probe = true)
    {
        std::vector<float> ref(static_cast<std::size_t>(count)), mic(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ref[i] = noise_(random_);
            // Pushing before reading makes the delay exact: with 4800 entries held, the front
            // after the push is the sample from 4800 steps ago, and the pop restores the length.
            history_.push_back(ref[i]);
            mic[i] = gain_ * history_.front();
            history_.pop_front();
        }
        estimator.appendReference(ref);
        estimator.appendMic(mic, probe);
        estimator.process();
    }

private:
    int delay_;
    float gain_;
    std::deque<float> history_;
    // The fixed seed gives each Room the same noise, so a test sees the same input on every run.
    std::mt19937 random_{11};
    std::normal_distribution<float> noise_{0, 0.1f};
};

double noCorrection(double)
{
    return 0;
}

TEST(LoopEstimator, FindsTheDelayAndTheLoopGainAfterItsProbeTime)
{
    LoopEstimator phone(kEstimateRate, 0.45, 1.5);
    Room room(4800, 0.5f);
    // 10800 is 0.45 s at 24000 Hz. This feed stops one sample short of 43568, so the single sample
    // after it must bring the delay.
    room.feed(phone, 43567);
    EXPECT_FALSE(phone.delaySamples()); // the first search needs 10800 + 32768 samples in both streams
    room.feed(phone, 1);
    EXPECT_EQ(phone.delaySamples(), 4800);
    EXPECT_FALSE(phone.bands(noCorrection));

    // Stops at the first result, because the weight checked below belongs to that moment and more
    // audio would change it.
    for (int i = 0; i < 40 && !phone.bands(noCorrection); ++i)
        room.feed(phone, 2048);
    const auto result = phone.bands(noCorrection);
    ASSERT_TRUE(result);
    EXPECT_NEAR(phone.weight(), 17.69, 0.01); // the 19th analysed frame: 1.5 s of probe audio
    EXPECT_DOUBLE_EQ(result->first, 0.2);
    ASSERT_EQ(result->second.size(), 18u);
    EXPECT_DOUBLE_EQ(result->second.front().centerHz, 125);
    for (const auto& band : result->second) {
        EXPECT_TRUE(band.measured) << band.centerHz;
        // A gain of 0.5 is 20·log10(0.5) = -6.02 dB, which leaves a margin of about 6 dB below
        // unity loop gain.
        EXPECT_NEAR(band.gainDB, -6.02, 1.5) << band.centerHz;
    }
    EXPECT_NEAR(LoopEstimator::margin(result->second), 6, 1.5);
    const auto corrected = phone.bands([](double hz) { return hz > 1000 && hz < 1200 ? 10.0 : 0.0; });
    EXPECT_GT(LoopEstimator::worstBand(corrected->second)->peakHz, 1000);
}

TEST(LoopEstimator, NothingWithoutProbeAudio)
{
    LoopEstimator mic(kEstimateRate, 0.45, 3);
    Room room(4800, 0.5f);
    // 96000 samples are over twice what the first search needs, so only the probe flag can be
    // holding the delay back.
    for (int i = 0; i < 40; ++i)
        room.feed(mic, 2400, false);
    EXPECT_FALSE(mic.delaySamples());
    EXPECT_FALSE(mic.bands(noCorrection));
    EXPECT_EQ(LoopEstimator::margin({}), 99);
    EXPECT_FALSE(LoopEstimator::worstBand({{125, -99, 125, false}}));
}

TEST(LoopEstimator, SmallDelayMovesKeepTheAveragesLargeOnesClearThem)
{
    LoopEstimator phone(kEstimateRate, 0.45, 1.5);
    Room room(4800, 0.5f);
    for (int i = 0; i < 40; ++i)
        room.feed(phone, 2400);
    ASSERT_EQ(phone.delaySamples(), 4800);
    const double settled = phone.weight();

    // A move of 20 samples must keep the averages, so the weight goes on growing; the later move
    // of 80 must clear them. That weight is read as soon as 4900 is found, before it can build up
    // again.
    room.setDelay(4820);
    for (int i = 0; i < 30 && phone.delaySamples() != 4820; ++i)
        room.feed(phone, 2400);
    ASSERT_EQ(phone.delaySamples(), 4820);
    EXPECT_GT(phone.weight(), settled);

    room.setDelay(4900);
    for (int i = 0; i < 30 && phone.delaySamples() != 4900; ++i)
        room.feed(phone, 2400);
    ASSERT_EQ(phone.delaySamples(), 4900);
    EXPECT_LT(phone.weight(), 5);
}

TEST(LoopEstimator, MonoSamplesFromTheEnginesBuffers)
{
    // Pairs are averaged down to 24 kHz: (0 + 1) / 2 = 0.5 and (1022 + 1023) / 2 = 1022.5, with
    // the odd last sample dropped. The 9s on the right would show up if that channel were mixed
    // in.
    std::vector<float> left(1025), right(1025, 9.0f);
    for (int i = 0; i < 1025; ++i)
        left[i] = static_cast<float>(i);
    const auto mono = loopMonoSamples(AudioBuffer(48000, {left, right}));
    ASSERT_TRUE(mono);
    ASSERT_EQ(mono->size(), 512u);
    EXPECT_FLOAT_EQ((*mono)[0], 0.5f);
    EXPECT_FLOAT_EQ((*mono)[511], 1022.5f);
    EXPECT_EQ(loopMonoSamples(AudioBuffer(24000, {left}))->size(), 1025u);
    EXPECT_FALSE(loopMonoSamples(AudioBuffer(44100, {left})));
    EXPECT_TRUE(loopMonoSamples(AudioBuffer(48000, {{}}))->empty());
}

} // namespace

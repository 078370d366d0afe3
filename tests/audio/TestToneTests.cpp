#include "AudioTestSupport.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/TestTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace orvane {
namespace {

using test::rmsOf;

TEST(TestTone, EveryToneHasItsLengthFadesAndLevel)
{
    const struct {
        TestTone tone;
        double seconds;
        std::uint32_t frames;
        float peakAtMost;
        double rms; // over the part between the fades
    } cases[] = {
        {TestTone::reference1k, 20, 960000, 0.1f, 0.1 / std::numbers::sqrt2},
        {TestTone::quickCheck, 5, 240000, 0.031622775f, 0.031622775 / std::numbers::sqrt2},
        {TestTone::sweep, 20, 960000, 0.1f, 0.1 / std::numbers::sqrt2},
        {TestTone::pinkNoise, 5, 240000, 1.0f, 0.1},
    };
    for (const auto& c : cases) {
        const auto name = rawValue(c.tone);
        const AudioBuffer buffer = testToneBuffer(c.tone, kWorkingFormat, c.seconds);
        ASSERT_EQ(buffer.format(), kWorkingFormat) << name;
        ASSERT_EQ(buffer.frameLength(), c.frames) << name;
        EXPECT_TRUE(std::ranges::equal(buffer.channel(0), buffer.channel(1))) << name;
        const auto samples = buffer.channel(0);
        EXPECT_EQ(samples[0], 0.0f) << name;
        EXPECT_EQ(samples[c.frames - 1], 0.0f) << name;
        EXPECT_LE(AudioFileLoader::peakAndRMS(buffer).peak, c.peakAtMost) << name;
        EXPECT_NEAR(rmsOf(samples.subspan(960, c.frames - 1920)), c.rms, c.rms * 0.01) << name;
    }
}

TEST(TestTone, SinesAreCleanOneKilohertzWithTwentyMillisecondFades)
{
    const AudioBuffer buffer = testToneBuffer(TestTone::reference1k, kWorkingFormat, 20);
    const auto samples = buffer.channel(0);
    // At 48 kHz the tone repeats every 48 samples: sample 480 is at a zero of the sine, so look
    // at 492 (a crest) for the fade, which is half way in at 480.
    EXPECT_FLOAT_EQ(samples[492], 0.1f * 492.0f / 960.0f);
    EXPECT_FLOAT_EQ(samples[960 + 12], 0.1f);
    EXPECT_FLOAT_EQ(samples[958980], -0.1f); // 958980 = 36 + 48 m: a trough
    // Late in the tone the samples are still those of an exact sine.
    for (std::size_t k = 900000; k < 900048; ++k)
        ASSERT_NEAR(samples[k], 0.1 * std::sin(2 * std::numbers::pi * k / 48.0), 2e-8) << k;
    EXPECT_NEAR(test::zeroCrossingFrequency(samples.subspan(1000, 958000), 48000), 1000, 1e-3);
}

TEST(TestTone, ShortTonesFadeOverHalfTheirLength)
{
    const AudioBuffer buffer = testToneBuffer(TestTone::quickCheck, kWorkingFormat, 0.03);
    ASSERT_EQ(buffer.frameLength(), 1440u);
    const auto samples = buffer.channel(0);
    const float amplitude = 0.031622775f;
    // Crests at 12 + 48 m: fading in up to 720, out from 720 on.
    EXPECT_FLOAT_EQ(samples[12], amplitude * 12.0f / 720.0f);
    EXPECT_FLOAT_EQ(samples[684], amplitude * 684.0f / 720.0f);
    EXPECT_FLOAT_EQ(samples[780], amplitude * (1439.0f - 780.0f) / 720.0f);
    EXPECT_FLOAT_EQ(samples[1404], amplitude * (1439.0f - 1404.0f) / 720.0f);

    EXPECT_EQ(testToneBuffer(TestTone::sweep, kWorkingFormat, 0).frameLength(), 0u);
    EXPECT_EQ(testToneBuffer(TestTone::sweep, kWorkingFormat, -1).frameLength(), 0u);
    EXPECT_EQ(testToneBuffer(TestTone::sweep, kWorkingFormat, NAN).frameLength(), 0u);
    EXPECT_EQ(testToneBuffer(TestTone::sweep, kWorkingFormat, 1e9).frameLength(), 0u);
}

TEST(TestTone, TheSweepRisesFromFiftyHertzToFifteenKilohertz)
{
    const AudioBuffer buffer = testToneBuffer(TestTone::sweep, kWorkingFormat, 20);
    const auto samples = buffer.channel(0);
    // Instantaneous frequency 50 · 300^(t/T).
    for (const double t : {0.5, 5.0, 10.0, 15.0, 19.5}) {
        const double expected = 50 * std::pow(300.0, t / 20);
        const auto at = static_cast<std::size_t>(t * 48000);
        const auto window = samples.subspan(at - 2400, 4800);
        EXPECT_NEAR(test::zeroCrossingFrequency(window, 48000), expected, expected * 0.03) << t;
    }
}

TEST(TestTone, PinkNoiseIsFreshEveryTimeAndFallsThreeDecibelsAnOctave)
{
    const AudioBuffer first = testToneBuffer(TestTone::pinkNoise, kWorkingFormat, 5);
    const AudioBuffer second = testToneBuffer(TestTone::pinkNoise, kWorkingFormat, 5);
    EXPECT_NE(first, second);
    // Whole-buffer RMS: 0.1 before the fades, a little less after them.
    const double rms = rmsOf(first.channel(0));
    EXPECT_LT(rms, 0.1);
    EXPECT_GT(rms, 0.099);

    // Power per octave band is flat for pink noise: compare 250-500 Hz with 4-8 kHz by the mean
    // Goertzel power of a few bins in each, averaged over short windows.
    auto bandPower = [&](double low) {
        double sum = 0;
        int count = 0;
        for (std::size_t start = 960; start + 4800 < 239040; start += 4800)
            for (double f = low; f < 2 * low; f += low / 8, ++count)
                sum += test::tonePower(first.channel(0).subspan(start, 4800), 48000, f);
        return sum / count;
    };
    // Per-bin power of pink noise falls 3 dB an octave: four octaves, 12 dB.
    const double ratioDB = 10 * std::log10(bandPower(250) / bandPower(4000));
    EXPECT_NEAR(ratioDB, 12.0, 1.5);
}

TEST(TestTone, LabelsAndNames)
{
    const struct {
        TestTone tone;
        const char* raw;
        const char* label;
    } cases[] = {
        {TestTone::reference1k, "reference1k", "1 kHz reference (\u221220 dBFS)"},
        {TestTone::pinkNoise, "pinkNoise", "Pink noise (\u221220 dBFS RMS)"},
        {TestTone::sweep, "sweep", "Sweep 50 Hz \u2013 15 kHz"},
        {TestTone::quickCheck, "quickCheck", "Quick check (1 kHz, \u221230 dBFS, 5 s)"},
    };
    std::size_t index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(kAllTestTones[index++], c.tone);
        EXPECT_EQ(rawValue(c.tone), c.raw);
        EXPECT_EQ(label(c.tone), c.label);
        EXPECT_EQ(testToneFromRaw(c.raw), c.tone);
    }
    EXPECT_EQ(testToneFromRaw("Sweep"), std::nullopt);
}

} // namespace
} // namespace orvane

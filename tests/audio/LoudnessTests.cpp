/*
 * Checks integrated loudness on synthetic buffers, first against an independent reference meter
 * and then against values that can be worked out by hand. The hand-worked cases pin down the block
 * length and step, the equal weight of channels and the inputs that have no loudness. Those inputs
 * give minus infinity, and the last test shows that the levelling gain turns such a value into 0
 * dB instead of an infinite gain.
 */
#include "AudioTestSupport.h"

#include "Orvane/audio/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace orvane {
namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

AudioBuffer stereo(std::vector<float> left, std::vector<float> right, double rate = 48000)
{
    return AudioBuffer(rate, {std::move(left), std::move(right)});
}

// The same seed repeats the same samples; two channels need different seeds, or they would carry
// identical noise.
std::vector<float> whiteNoise(std::size_t frames, float amplitude, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> draw(-amplitude, amplitude);
    std::vector<float> samples(frames);
    for (float& s : samples)
        s = draw(generator);
    return samples;
}

TEST(Loudness, AgreesWithTheReferenceMeter)
{
    const std::size_t tenSeconds = 480000;
    auto loudThenQuiet = test::sine(1000, 48000, tenSeconds, 0.5f);
    for (std::size_t i = tenSeconds / 2; i < tenSeconds; ++i)
        loudThenQuiet[i] *= 0.01f; // 40 dB down: below the relative gate
    auto bass = test::sine(60, 48000, tenSeconds, 0.7f);
    const auto treble = test::sine(8000, 48000, tenSeconds, 0.2f);
    // The two tones sit near opposite ends of the spectrum, so an error in the frequency weighting
    // at either end shows. Their peaks add up to at most 0.9, below full scale.
    for (std::size_t i = 0; i < tenSeconds; ++i)
        bass[i] += treble[i];

    const struct {
        const char* name;
        AudioBuffer buffer;
    } cases[] = {
        {"1 kHz sine, -20 dBFS, stereo",
         stereo(test::sine(1000, 48000, 144000, 0.1f), test::sine(1000, 48000, 144000, 0.1f))},
        {"1 kHz sine, mono", AudioBuffer(48000, {test::sine(1000, 48000, 144000, 0.3f)})},
        {"speech-like, stereo", stereo(test::speechLike(48000, tenSeconds, 1), test::speechLike(48000, tenSeconds, 2))},
        {"speech-like, quiet, mono", AudioBuffer(48000, {test::speechLike(48000, tenSeconds, 3)})},
        {"white noise, uneven channels", stereo(whiteNoise(240000, 0.5f, 4), whiteNoise(240000, 0.05f, 5))},
        {"loud then quiet", AudioBuffer(48000, {loudThenQuiet})},
        {"60 Hz plus 8 kHz", AudioBuffer(48000, {bass})},
        {"not a whole number of blocks",
         stereo(test::sine(440, 48000, 50000, 0.4f), test::sine(440, 48000, 50000, 0.4f))},
    };
    // A reference of minus infinity would make the comparison meaningless, so it is ruled out
    // first. ASSERT leaves the whole test, which means the signals after a failing one are not
    // tried.
    for (const auto& c : cases) {
        const double ours = integratedLoudness(c.buffer);
        const double reference = test::referenceLoudness(c.buffer);
        ASSERT_TRUE(std::isfinite(reference)) << c.name;
        EXPECT_NEAR(ours, reference, 0.1) << c.name;
    }
}

TEST(Loudness, BlocksAreWholeFourHundredMillisecondWindows)
{
    // Quiet for the first 400 ms, ten times louder after: whatever of the loud part falls
    // into a whole block changes the result.
    auto signalOf = [](std::size_t frames) {
        auto samples = test::sine(1000, 48000, frames, 0.01f);
        for (std::size_t i = 19200; i < frames; ++i)
            samples[i] *= 10.0f;
        return AudioBuffer(48000, {samples});
    };
    // Blocks are 19200 frames long and start 4800 apart, so the second is complete at 24000 frames
    // and 23999 must give exactly the one-block result. That second block holds 14400 quiet frames
    // and 4800 with 100 times the power: (14400 + 480000) / 19200 = 25.75 times the first, about
    // 14 dB more.
    const double oneBlock = integratedLoudness(signalOf(19200));
    EXPECT_EQ(integratedLoudness(signalOf(23999)), oneBlock);
    EXPECT_GT(integratedLoudness(signalOf(24000)), oneBlock + 5);

    // Shorter than one block: a single block over what there is.
    const double longTone = integratedLoudness(AudioBuffer(48000, {test::sine(1000, 48000, 48000, 0.1f)}));
    // 4800 frames are a quarter of a block. Dividing their energy by a full block's length would
    // read 10·log10(4), about 6 dB, too low.
    const double shortTone = integratedLoudness(AudioBuffer(48000, {test::sine(1000, 48000, 4800, 0.1f)}));
    EXPECT_NEAR(shortTone, longTone, 0.1);
    EXPECT_TRUE(std::isfinite(integratedLoudness(AudioBuffer(48000, {{0.5f}}))));
}

TEST(Loudness, EveryChannelCountsTheSame)
{
    const auto tone = test::sine(1000, 48000, 96000, 0.1f);
    const double mono = integratedLoudness(AudioBuffer(48000, {tone}));
    // Channel powers add up without weights: two equal channels give +3.01 dB and six give +7.78
    // dB, whatever their position in the layout.
    EXPECT_NEAR(integratedLoudness(AudioBuffer(48000, {tone, tone})) - mono, 10 * std::log10(2.0), 1e-6);
    EXPECT_NEAR(integratedLoudness(AudioBuffer(48000, std::vector(6, tone))) - mono, 10 * std::log10(6.0), 1e-6);
    // A full-scale 1 kHz sine in one channel reads -3.01 LUFS.
    EXPECT_NEAR(integratedLoudness(AudioBuffer(48000, {test::sine(997, 48000, 96000, 1.0f)})), -3.01, 0.05);
}

TEST(Loudness, NothingMeasurableIsMinusInfinity)
{
    // The last case has signal but too little: an amplitude of 0.0002 is -74 dB, and a sine reads
    // 3 dB less, so about -77 LUFS against the gate at -70. The 44.1 kHz case is loud enough and
    // fails on its rate alone.
    const struct {
        const char* name;
        AudioBuffer buffer;
    } cases[] = {
        {"silence", AudioBuffer(kWorkingFormat, 96000)},
        {"44.1 kHz", stereo(test::sine(1000, 44100, 44100, 0.5f), test::sine(1000, 44100, 44100, 0.5f), 44100)},
        {"no frames", AudioBuffer(kWorkingFormat, 0)},
        {"no channels", AudioBuffer(AudioFormat{48000, 0}, 4800)},
        {"below the absolute gate", AudioBuffer(48000, {test::sine(1000, 48000, 96000, 0.0002f)})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integratedLoudness(c.buffer), kMinusInfinity) << c.name;
}

TEST(Loudness, LevellingNeverGoesBeyondAFiniteGain)
{
    // The gain is target minus measured: -20 - (-26.5) = 6.5. With silence the same sum would be
    // infinite, so a measurement that is not finite gives 0.
    EXPECT_DOUBLE_EQ(levellingGainDB(-26.5, -20), 6.5);
    EXPECT_DOUBLE_EQ(levellingGainDB(-12, -20), -8);
    EXPECT_EQ(levellingGainDB(kMinusInfinity, -20), 0);
    EXPECT_EQ(levellingGainDB(std::numeric_limits<double>::quiet_NaN(), -20), 0);
    EXPECT_EQ(levellingGainDB(std::numeric_limits<double>::infinity(), -20), 0);
}

} // namespace
} // namespace orvane

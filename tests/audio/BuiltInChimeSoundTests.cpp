/*
 * Checks the built-in chimes by measuring their samples against fixed figures. A buffer is fetched
 * by chime, and by format where it is not the working one; length, level, pitch and silence are
 * then read from it, partly with the helpers in orvane::test. Loudness is measured both by
 * integratedLoudness and by libebur128, so a mistake in the former does not confirm itself. The
 * last two tests cover the sharing of one buffer between threads and sounds whose loudness gives
 * nothing to level by.
 */
#include "AudioTestSupport.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/BuiltInChimeSound.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/base/SystemLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace orvane {
namespace {

TEST(BuiltInChimeSound, EveryChimeHasItsLengthAndPlaysAtMinusTwentyLUFS)
{
    const struct {
        BuiltInChime chime;
        std::uint32_t frames;
    } cases[] = {
        {BuiltInChime::twoTone, 76800},    {BuiltInChime::threeToneRising, 93600}, {BuiltInChime::singleBell, 88800},
        {BuiltInChime::alertWhoop, 96479}, {BuiltInChime::attention3, 144000},     {BuiltInChime::attention8, 384000},
    };
    for (const auto& c : cases) {
        const auto buffer = BuiltInChimeSound::buffer(c.chime);
        const auto name = rawValue(c.chime);
        // The checks below read through the pointer, so a null one must end the test here.
        ASSERT_NE(buffer, nullptr) << name;
        EXPECT_EQ(buffer->format(), kWorkingFormat) << name;
        EXPECT_EQ(buffer->frameLength(), c.frames) << name;
        EXPECT_TRUE(std::ranges::equal(buffer->channel(0), buffer->channel(1))) << name;
        EXPECT_NEAR(integratedLoudness(*buffer), -20.0, 0.01) << name;
        EXPECT_NEAR(test::referenceLoudness(*buffer), -20.0, 0.1) << name;
        const auto levels = AudioFileLoader::peakAndRMS(*buffer);
        EXPECT_GT(levels.peak, 0.05f) << name;
        EXPECT_LT(levels.peak, 1.0f) << name;
        EXPECT_EQ(buffer->channel(0)[0], 0.0f) << name;
    }
}

TEST(BuiltInChimeSound, TheAttentionToneIsEightFiftyThreeAndNineSixtyHertz)
{
    const auto buffer = BuiltInChimeSound::buffer(BuiltInChime::attention3);
    const auto samples = buffer->channel(0);
    EXPECT_EQ(samples.back(), 0.0f);
    // Exactly one second, begun 0.1 s in to leave out the start. Over 48000 samples a whole number
    // of hertz completes whole cycles, so neither tone leaks into the reading of another.
    const auto steady = samples.subspan(4800, 48000);
    const double p853 = test::tonePower(steady, 48000, 853);
    const double p960 = test::tonePower(steady, 48000, 960);
    EXPECT_NEAR(p853 / p960, 1.0, 0.01);
    for (const double other : {440.0, 800.0, 906.0, 1020.0, 1706.0, 1920.0})
        EXPECT_LT(test::tonePower(steady, 48000, other), p853 * 1e-4) << other;

    // The two tones beat at 107 Hz; the envelope peaks are twice each tone's amplitude.
    const auto levels = AudioFileLoader::peakAndRMS(AudioBuffer(48000, {{steady.begin(), steady.end()}}));
    // With amplitude a each, the tones peak together at 2a, and their powers add up to a²/2 +
    // a²/2, an RMS of a: the ratio is 2.
    EXPECT_NEAR(levels.peak / levels.rms, 2.0, 0.02);
}

TEST(BuiltInChimeSound, TheWhoopRisesFromFourFiftyToThirteenFiftyHertz)
{
    const auto buffer = BuiltInChimeSound::buffer(BuiltInChime::alertWhoop);
    const auto samples = buffer->channel(0);
    // Each whoop's fundamental at its start, middle and end (x = 0.1, 0.5, 0.9 of 0.55 s).
    for (const double whoopStart : {0.0, 0.67, 1.34}) {
        for (const double x : {0.1, 0.5, 0.9}) {
            const auto at = static_cast<std::size_t>((whoopStart + x * 0.55) * 48000);
            // The pitch climbs by a factor of 3 over a whoop: 450 Hz at x = 0, about 779 Hz at
            // 0.5, 1350 Hz at 1.
            const double expected = 450 * std::pow(3.0, x);
            // A 10 ms window centred on the instant. The pitch moves about 2% within it, which the
            // 5% tolerance covers. The earliest instant is near frame 2640, so at - 240 cannot
            // wrap below zero.
            const double strongest = test::strongestFrequency(samples.subspan(at - 240, 480), 48000, 400, 1500, 5);
            EXPECT_NEAR(strongest, expected, expected * 0.05) << whoopStart << " " << x;
        }
    }
    // The last 0.12 s are silent.
    for (std::size_t i = 2 * 32160 + 26400; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0.0f) << i;
}

TEST(BuiltInChimeSound, ToneChimesSoundTheirNotes)
{
    const struct {
        BuiltInChime chime;
        double frequency;
        double atSeconds;
    } cases[] = {
        {BuiltInChime::twoTone, 784.0, 0.1},          {BuiltInChime::twoTone, 659.25, 1.2},
        {BuiltInChime::threeToneRising, 523.25, 0.1}, {BuiltInChime::threeToneRising, 783.99, 1.3},
        {BuiltInChime::singleBell, 880.0, 0.5},
    };
    for (const auto& c : cases) {
        // The temporary shared pointer is gone after this line, so the span relies on
        // BuiltInChimeSound itself keeping the buffer.
        const auto samples = BuiltInChimeSound::buffer(c.chime)->channel(0);
        const auto at = static_cast<std::size_t>(c.atSeconds * 48000);
        EXPECT_NEAR(test::strongestFrequency(samples.subspan(at, 4800), 48000, 400, 1000, 0.25), c.frequency, 0.5)
            << rawValue(c.chime) << " at " << c.atSeconds;
    }
}

TEST(BuiltInChimeSound, OneBufferPerChimeAndFormatEvenWhenAskedAtOnce)
{
    std::shared_ptr<const AudioBuffer> first, second;
    std::thread a([&] { first = BuiltInChimeSound::buffer(BuiltInChime::threeToneRising); });
    std::thread b([&] { second = BuiltInChimeSound::buffer(BuiltInChime::threeToneRising); });
    a.join();
    b.join();
    // Compares addresses, not samples: both threads must have been given the same object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(BuiltInChimeSound::buffer(BuiltInChime::threeToneRising), first);

    const AudioFormat mono48{48000, 1};
    const auto mono = BuiltInChimeSound::buffer(BuiltInChime::threeToneRising, mono48);
    EXPECT_NE(mono, first);
    EXPECT_EQ(mono->format(), mono48);
    EXPECT_NEAR(integratedLoudness(*mono), -20.0, 0.01);
}

TEST(BuiltInChimeSound, AFormatThatCannotBeMeasuredIsLeftAtItsOwnLevel)
{
    std::vector<std::string> lines;
    // The sink writes into a local vector, so it is replaced again before that vector goes out of
    // scope.
    setSystemLogSink([&](std::string_view, std::string_view text) { lines.emplace_back(text); });
    const AudioFormat cd{44100, 2};
    const AudioBuffer made = BuiltInChimeSound::attentionTone(cd, 1);
    setSystemLogSink({});

    ASSERT_EQ(made.frameLength(), 44100u);
    const auto levels = AudioFileLoader::peakAndRMS(made);
    EXPECT_TRUE(std::isfinite(levels.peak));
    // Unlevelled: the two tones at half amplitude each.
    EXPECT_NEAR(levels.peak, 1.0f, 0.01f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("could not be measured"), std::string::npos);

    // Silence has no finite loudness to scale from, so the samples must come back as they were.
    const AudioBuffer silent = BuiltInChimeSound::samplesBuffer(std::vector<float>(4800, 0.0f), kWorkingFormat);
    EXPECT_EQ(silent, AudioBuffer(kWorkingFormat, 4800));
}

} // namespace
} // namespace orvane

/*
 * Runs the real eSpeak synthesizer, so its voice data has to be installed. Apart from the mapping
 * of rates, the tests create a synthesizer and look at its voices or at what write() delivers.
 * Buffers arrive through a callback on the rendering thread, and one with no frames marks the end.
 */
#include "Orvane/platform/SpeechSynthesizerChoice.h"
#include "Orvane/platform/linux/EspeakSpeechSynthesizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

namespace orvane {
namespace {

// Speed follows two straight pieces, 80 to 175 for rates 0 to 0.5 and 175 to 450 above, rounded:
// 0.25 gives 80 + 95 / 2 = 127.5, so 128. Rates outside 0 to 1 are clamped, and NaN gets the
// middle speed.
TEST(EspeakSpeechSynthesizer, RateMapsToWordsPerMinute)
{
    struct Case {
        float rate;
        int wpm;
    };
    for (const auto& c : {Case{0.0f, 80}, Case{0.25f, 128}, Case{0.5f, 175}, Case{0.75f, 313}, Case{1.0f, 450},
                          Case{-1.0f, 80}, Case{7.0f, 450}, Case{std::nanf(""), 175}, Case{INFINITY, 450}})
        EXPECT_EQ(EspeakSpeechSynthesizer::wordsPerMinute(c.rate), c.wpm) << c.rate;
}

TEST(EspeakSpeechSynthesizer, RendersBuffersThenOneEndAfterTheSilence)
{
    std::string why;
    auto synth = EspeakSpeechSynthesizer::create(&why);
    ASSERT_TRUE(synth) << why;
    const auto voices = synth->voices();
    const auto american = std::ranges::find(voices, std::string("gmw/en-US"), &SpeechVoice::identifier);
    ASSERT_NE(american, voices.end());
    EXPECT_EQ(american->language, "en-us");

    std::mutex mutex;
    std::vector<SpeechBuffer> buffers;
    synth->write(SpeechUtterance{"Testing.", "gmw/en-US", 0.5f, 0.3}, [&](const SpeechBuffer& b) {
        std::lock_guard lock(mutex);
        buffers.push_back(b);
    });
    // synth is declared before mutex and buffers, so at the end of the scope it would outlive
    // them; ending it here stops the callback while they still exist and lets the checks below
    // read without the lock.
    synth.reset(); // waits for the rendering to end
    // Speech, silence and end make at least three; the index size() - 2 below relies on it.
    ASSERT_GE(buffers.size(), 3u);
    EXPECT_EQ(buffers.back().frameCount(), 0u);
    const SpeechBuffer& silence = buffers[buffers.size() - 2];
    EXPECT_EQ(silence.frameCount(), 6615u); // 0.3 s at 22050 Hz
    EXPECT_TRUE(std::ranges::all_of(silence.int16Samples, [](std::int16_t s) { return s == 0; }));
    for (std::size_t i = 0; i + 1 < buffers.size(); ++i) {
        EXPECT_EQ(buffers[i].sampleRate, 22050);
        EXPECT_EQ(buffers[i].channelCount, 1);
        EXPECT_GT(buffers[i].frameCount(), 0u);
    }
}

TEST(EspeakSpeechSynthesizer, MayBeDroppedByItsOwnLastCallback)
{
    // A caller that is done with the synthesizer once the end arrives drops it there, on the
    // rendering thread: that must not abort the process.
    std::string why;
    std::unique_ptr<EspeakSpeechSynthesizer> synth = EspeakSpeechSynthesizer::create(&why);
    ASSERT_TRUE(synth) << why;
    std::promise<void> ended;
    std::mutex mutex;
    synth->write(SpeechUtterance{"Done.", std::nullopt, 0.5f, 0}, [&](const SpeechBuffer& b) {
        if (b.frameCount() != 0)
            return;
        std::lock_guard lock(mutex);
        synth.reset();
        ended.set_value();
    });
    ended.get_future().wait();
    // wait() can return while the callback still holds the mutex; locking here lets it finish
    // before synth is read.
    std::lock_guard lock(mutex);
    EXPECT_FALSE(synth);
}

TEST(EspeakSpeechSynthesizer, ChosenAtStartWhenItsVoiceDataLoads)
{
    const auto choice = chooseSpeechSynthesizer();
    EXPECT_TRUE(choice.isReal) << choice.logLine;
    const auto synth = choice.make();
    ASSERT_TRUE(synth);
    EXPECT_FALSE(synth->voices().empty());
}

} // namespace
} // namespace orvane

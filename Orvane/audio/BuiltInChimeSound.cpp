/*
 * Synthesises chimes as mono samples and turns them into levelled, shared buffers. buffer()
 * searches a process-wide cache and, on a miss, runs the generator for the chime: note tables
 * rendered by renderNotes, a swept whoop or a pair of steady sines. The generators work at the
 * format's own rate and pass their samples to samplesBuffer, which fills the channels, measures
 * the result and applies one gain. Amplitudes in the tables and formulas therefore shape the
 * sound, while the final level comes from that gain.
 */
#include "Orvane/audio/BuiltInChimeSound.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/base/SystemLog.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace orvane::BuiltInChimeSound {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Note {
    double frequency; // Hz
    double start;     // s from the chime's start
    double length;    // s
};

struct Partial {
    double multiple; // of the note's frequency
    double amplitude;
    double decay; // the partial's time constant is decay × length × 0.5
};

// Notes may overlap: the second starts at 0.45 s while the first sounds until 0.9 s.
constexpr Note kTwoTone[] = {{784.0, 0.0, 0.9}, {659.25, 0.45, 1.1}};
constexpr Note kThreeToneRising[] = {{523.25, 0.0, 0.8}, {659.25, 0.35, 0.8}, {783.99, 0.7, 1.2}};
constexpr Note kSingleBell[] = {{880.0, 0.0, 1.8}};

constexpr Partial kChimePartials[] = {{1.0, 1.0, 1.2}, {2.0, 0.3, 0.6}, {3.0, 0.1, 0.3}};
// The last two multiples are not whole numbers, which gives the ring of a bell rather than a plain
// pitched tone.
constexpr Partial kBellPartials[] = {{1.0, 1.0, 1.8}, {2.0, 0.5, 1.0}, {2.76, 0.35, 0.6}, {5.4, 0.12, 0.3}};

struct CacheEntry {
    BuiltInChime chime;
    AudioFormat format;
    // Shared ownership keeps the samples in place for callers when the cache vector grows and
    // moves its entries.
    std::shared_ptr<const AudioBuffer> buffer;
};

// Negative values and NaN fail the comparison and give 0; converting them directly to an unsigned
// count would be undefined.
std::size_t truncatedCount(double value)
{
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

// Each partial is a decaying sine, made by recurrence rather than a call to exp and sin per
// sample: its phasor turns by a fixed angle and shrinks by a fixed factor each sample. The
// default chime is made while the program starts, and this is several times quicker; over a
// few seconds of samples the recurrence stays within a few parts in 1e12 of the closed form.
std::vector<float> renderNotes(std::span<const Note> notes, std::span<const Partial> partials, double rate)
{
    double end = 0;
    for (const Note& note : notes)
        end = std::max(end, note.start + note.length);
    // Leaves 0.05 s of silence after the last note. The two-tone chime ends at 0.45 + 1.1 = 1.55
    // s, so at 48000 Hz it takes about 76800 samples.
    std::vector<float> samples(truncatedCount((end + 0.05) * rate), 0.0f);
    std::vector<double> value;
    for (const Note& note : notes) {
        const std::size_t first = truncatedCount(note.start * rate);
        // The inner min keeps the unsigned subtraction from wrapping when a note starts past the
        // end; count then becomes 0, and first + i stays inside samples.
        const std::size_t count =
            std::min(truncatedCount(note.length * rate), samples.size() - std::min(first, samples.size()));
        value.assign(count, 0.0);
        for (const Partial& partial : partials) {
            // amplitude × exp(-t / tau) × sin(omega t), t = i / rate.
            const double tau = partial.decay * note.length * 0.5;
            const double omega = partial.multiple * kTwoPi * note.frequency;
            const double shrink = std::exp(-1.0 / (tau * rate));
            const double stepRe = shrink * std::cos(omega / rate);
            const double stepIm = shrink * std::sin(omega / rate);
            double re = partial.amplitude; // the phasor at t = 0: amplitude × e^{i0}
            double im = 0;
            for (std::size_t i = 0; i < count; ++i) {
                value[i] += im;
                // Held in a temporary because the next line still needs the old re.
                const double nextRe = re * stepRe - im * stepIm;
                im = re * stepIm + im * stepRe;
                re = nextRe;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // A linear rise over 4 ms, so the note does not start with a click: at 48000 Hz it
            // lasts 192 samples, and sample 96 is at 0.5.
            const double attack = std::min(t / 0.004, 1.0);
            // Added rather than assigned, so that overlapping notes sound together.
            samples[first + i] += static_cast<float>(value[i] * attack);
        }
    }
    return samples;
}

} // namespace

std::shared_ptr<const AudioBuffer> buffer(BuiltInChime chime, const AudioFormat& format)
{
    static std::mutex lock;
    static std::vector<CacheEntry> cache;

    std::lock_guard guard(lock);
    // Keyed by the format too: a request in another format never gets a buffer made for the
    // first format asked.
    for (const CacheEntry& entry : cache)
        if (entry.chime == chime && entry.format == format)
            return entry.buffer;

    AudioBuffer made;
    switch (chime) {
    case BuiltInChime::alertWhoop:
        made = alertWhoop(format);
        break;
    case BuiltInChime::attention3:
        made = attentionTone(format, 3);
        break;
    case BuiltInChime::attention8:
        made = attentionTone(format, 8);
        break;
    case BuiltInChime::twoTone:
    case BuiltInChime::threeToneRising:
    case BuiltInChime::singleBell:
        made = toneChime(chime, format);
        break;
    }
    auto shared = std::make_shared<const AudioBuffer>(std::move(made));
    cache.push_back(CacheEntry{chime, format, shared});
    return shared;
}

AudioBuffer toneChime(BuiltInChime chime, const AudioFormat& format)
{
    switch (chime) {
    case BuiltInChime::twoTone:
        return samplesBuffer(renderNotes(kTwoTone, kChimePartials, format.sampleRate), format);
    case BuiltInChime::threeToneRising:
        return samplesBuffer(renderNotes(kThreeToneRising, kChimePartials, format.sampleRate), format);
    case BuiltInChime::singleBell:
        return samplesBuffer(renderNotes(kSingleBell, kBellPartials, format.sampleRate), format);
    default:
        return AudioBuffer(format, 0);
    }
}

AudioBuffer alertWhoop(const AudioFormat& format)
{
    const double rate = format.sampleRate;
    // Room for three slots of 0.67 s. Each whoop lasts 0.55 s, which leaves 0.12 s of silence
    // after it.
    std::vector<float> samples(truncatedCount(2.01 * rate), 0.0f);
    const double whoopLength = 0.55 * rate;
    const std::size_t count = truncatedCount(whoopLength);
    for (int whoop = 0; whoop < 3; ++whoop) {
        const std::size_t first = truncatedCount(whoop * 0.67 * rate);
        double phase = 0;
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t p = first + j;
            if (p >= samples.size())
                break;
            const double x = static_cast<double>(j) / whoopLength;
            // The phase is summed step by step because the frequency changes with each sample. It
            // rises by equal ratios: 450 Hz at x = 0, about 779 Hz at 0.5, towards 1350 Hz at 1.
            phase += kTwoPi * 450.0 * std::pow(3.0, x) / rate;
            // Rises over the first 3% of the whoop (16.5 ms) and falls over the last 8% (44 ms);
            // at x = 0.96 it is 0.5.
            const double envelope = std::min(std::min(x / 0.03, 1.0), (1.0 - x) / 0.08);
            samples[p] = static_cast<float>((std::sin(phase) + 0.25 * std::sin(2.0 * phase)) * envelope);
        }
    }
    return samplesBuffer(samples, format);
}

AudioBuffer attentionTone(const AudioFormat& format, double seconds)
{
    const double rate = format.sampleRate;
    const std::size_t n = truncatedCount(seconds * rate);
    const double fade = 0.02 * rate;
    std::vector<float> samples(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The smaller of the two ramps wins, so a tone shorter than both fades never reaches full
        // level. At 48000 Hz a fade is 960 samples. The first and last samples are 0, and n - i -
        // 1 cannot wrap because i < n.
        const double envelope =
            std::min(std::min(static_cast<double>(i) / fade, 1.0), static_cast<double>(n - i - 1) / fade);
        // The factor 0.5 keeps the sum of two sines within ±1.
        samples[i] = static_cast<float>((std::sin(kTwoPi * 853.0 * t) + std::sin(kTwoPi * 960.0 * t)) * envelope * 0.5);
    }
    return samplesBuffer(samples, format);
}

AudioBuffer samplesBuffer(std::span<const float> samples, const AudioFormat& format)
{
    // Samples beyond kMaxFrames are cut off, so the count fits 32 bits.
    const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(samples.size(), AudioBuffer::kMaxFrames));
    AudioBuffer mono(format, frames);
    for (std::uint32_t c = 0; c < format.channelCount; ++c)
        std::copy_n(samples.begin(), frames, mono.channel(c).begin());

    // Measured after the channels are filled, so the gain takes the channel count into account.
    const double loudness = integratedLoudness(mono);
    // Logging does not end the function: the unmeasured value still goes to levellingGainDB, which
    // must answer it with 0 dB for the message to hold.
    if (!std::isfinite(loudness))
        systemLog("engine", "Chime loudness could not be measured; it plays at its own level (0 dB)");
    const double gain = levellingGainDB(loudness, kChimeLoudnessLUFS);
    return AudioFileLoader::applyGain(mono, static_cast<float>(gain));
}

} // namespace orvane::BuiltInChimeSound

/*
 * Synthesizes test signals and maps their identifiers to and from words. testToneBuffer() checks
 * the length, has one generator fill a single mono vector, fades both ends and copies the result
 * to every channel, so all channels are identical. The generators rely on that check for a vector
 * that is not empty.
 */
#include "Orvane/audio/TestTone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace orvane {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kReferenceAmplitude = 0.1f;                                  // -20 dBFS
// Computed at startup, since std::pow is not constexpr here; the value is about 0.0316.
const float kQuickCheckAmplitude = static_cast<float>(std::pow(10.0, -1.5)); // -30 dBFS
constexpr double kSweepStartHz = 50;
constexpr double kSweepRatio = 300; // 50 Hz to 15 kHz

void sine(std::vector<float>& samples, double rate, float amplitude)
{
    // The phase is reduced to one cycle in double precision before it is taken to single
    // precision, so the tone stays clean however long it runs.
    const double cyclesPerSample = 1000.0 / rate;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        // At 48 kHz a sample advances 1/48 cycle, so sample 60 stands at 1.25 cycles, which
        // reduces to 0.25, the positive peak.
        const double cycles = static_cast<double>(k) * cyclesPerSample;
        const auto phase = static_cast<float>(kTwoPi * (cycles - std::floor(cycles)));
        samples[k] = amplitude * std::sin(phase);
    }
}

void sweep(std::vector<float>& samples, double rate, double seconds)
{
    const double logRatio = std::log(kSweepRatio);
    // This factor makes the derivative of the phase equal 2π · 50 · 300^(t / seconds). The
    // frequency is thus 50 Hz at the start, about 866 Hz halfway and 15 kHz at the end, with equal
    // time spent on each octave.
    const double k = kTwoPi * kSweepStartHz * seconds / logRatio;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = 0.1f * static_cast<float>(std::sin(k * (std::exp((t / seconds) * logRatio) - 1.0)));
    }
}

void pinkNoise(std::vector<float>& samples)
{
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    std::mt19937_64 generator(seed);
    // Uniform on the closed interval [-1, 1] with 53 bits of resolution.
    std::uniform_int_distribution<std::uint64_t> draw(0, std::uint64_t{1} << 53);
    // A draw of 0 becomes -1, 2^52 becomes 0 and 2^53 becomes 1.
    constexpr double kScale = 1.0 / static_cast<double>(std::uint64_t{1} << 52);

    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float& sample : samples) {
        const double w = static_cast<double>(draw(generator)) * kScale - 1.0;
        // White noise feeds one-pole filters with staggered time constants, whose sum falls by
        // roughly 3 dB per octave.
        b0 = 0.99886 * b0 + 0.0555179 * w;
        b1 = 0.99332 * b1 + 0.0750759 * w;
        b2 = 0.969 * b2 + 0.153852 * w;
        b3 = 0.8665 * b3 + 0.3104856 * w;
        b4 = 0.55 * b4 + 0.5329522 * w;
        b5 = -0.7616 * b5 - 0.016898 * w;
        sample = static_cast<float>(b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w);
        // Set after the sum, so each sample uses the term from the previous draw.
        b6 = 0.115926 * w;
    }

    double sum = 0;
    for (const float sample : samples) {
        const float square = sample * sample;
        sum += square;
    }
    const double rms = std::sqrt(sum / static_cast<double>(samples.size()));
    // The level is set over the whole buffer: a measured RMS of 0.5 gives a factor of 0.2. Single
    // peaks can exceed 0.1, and the lower bound prevents division by zero.
    const auto factor = static_cast<float>(0.1 / std::max(rms, 1e-9));
    for (float& sample : samples)
        sample *= factor;
}

} // namespace

std::string_view rawValue(TestTone tone)
{
    switch (tone) {
    case TestTone::reference1k:
        return "reference1k";
    case TestTone::pinkNoise:
        return "pinkNoise";
    case TestTone::sweep:
        return "sweep";
    case TestTone::quickCheck:
        return "quickCheck";
    }
    return "reference1k";
}

// The match is exact, and a tone missing from kAllTestTones could not be found by its word.
std::optional<TestTone> testToneFromRaw(std::string_view word)
{
    for (const TestTone tone : kAllTestTones)
        if (rawValue(tone) == word)
            return tone;
    return std::nullopt;
}

std::string_view label(TestTone tone)
{
    switch (tone) {
    case TestTone::reference1k:
        return "1 kHz reference (\u221220 dBFS)";
    case TestTone::pinkNoise:
        return "Pink noise (\u221220 dBFS RMS)";
    case TestTone::sweep:
        return "Sweep 50 Hz \u2013 15 kHz";
    case TestTone::quickCheck:
        return "Quick check (1 kHz, \u221230 dBFS, 5 s)";
    }
    return "";
}

AudioBuffer testToneBuffer(TestTone tone, const AudioFormat& format, double seconds)
{
    const double rate = format.sampleRate;
    const double frames = std::trunc(seconds * rate);
    // The negated test also catches NaN, and both limits are checked before the cast, which is
    // undefined for values out of range. At 48 kHz, 0.00001 s truncates to 0 frames and gives an
    // empty buffer.
    if (!(frames >= 1) || frames > static_cast<double>(AudioBuffer::kMaxFrames))
        return AudioBuffer(format, 0);
    const auto n = static_cast<std::size_t>(frames);

    std::vector<float> samples(n, 0.0f);
    switch (tone) {
    case TestTone::reference1k:
        sine(samples, rate, kReferenceAmplitude);
        break;
    case TestTone::quickCheck:
        sine(samples, rate, kQuickCheckAmplitude);
        break;
    case TestTone::sweep:
        sweep(samples, rate, seconds);
        break;
    case TestTone::pinkNoise:
        pinkNoise(samples);
        break;
    }

    // At 48 kHz the ramp is 960 samples, starting from a gain of 0 at both outer ends. The cap of
    // n / 2 keeps the two ramps from overlapping; with one sample the fade is 0 and the loop, with
    // its division, never runs.
    const std::size_t fade = std::min(static_cast<std::size_t>(0.02 * rate), n / 2);
    for (std::size_t k = 0; k < fade; ++k) {
        const auto gain = static_cast<float>(static_cast<double>(k) / static_cast<double>(fade));
        samples[k] *= gain;
        samples[n - 1 - k] *= gain;
    }

    AudioBuffer out(format, static_cast<std::uint32_t>(n));
    for (std::uint32_t c = 0; c < format.channelCount; ++c)
        std::copy(samples.begin(), samples.end(), out.channel(c).begin());
    return out;
}

} // namespace orvane

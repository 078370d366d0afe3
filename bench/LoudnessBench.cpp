// Integrated loudness of ten minutes of 48 kHz stereo: our measurement beside libebur128. The
// two values are compared too: more than 0.1 LU apart stops the run with an error (exit 1).

#include "Orvane/audio/Loudness.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Two benchmarks time an integrated loudness measurement over one shared buffer of noise, one
// through orvane and one through libebur128. The buffer and its interleaved copy are built on
// first use and kept, so both meters read the same samples. Each benchmark keeps the value of its
// last timed pass, gets the other meter's value once after the loop, and hands both to a
// comparison that publishes them as counters and can end the process.
constexpr std::size_t kLoudnessFrames = 48000 * 600;

const orvane::AudioBuffer& tenMinutes()
{
    static const orvane::AudioBuffer buffer = [] {
        // The fixed seed gives the same noise on every run with the same standard library. Both
        // channels draw from this one generator in turn, so they differ.
        std::mt19937 generator(7);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        std::vector<std::vector<float>> channels(2, std::vector<float>(kLoudnessFrames));
        for (auto& channel : channels)
            for (float& s : channel)
                s = noise(generator);
        return orvane::AudioBuffer(48000, std::move(channels));
    }();
    return buffer;
}

constexpr double kToleranceLU = 0.1;

// The library takes interleaved frames.
const std::vector<float>& interleaved()
{
    static const std::vector<float> frames = [] {
        const auto& buffer = tenMinutes();
        std::vector<float> out(kLoudnessFrames * 2);
        // Frame 1, for example, lands at indexes 2 (channel 0) and 3 (channel 1).
        for (std::size_t i = 0; i < kLoudnessFrames; ++i) {
            out[2 * i] = buffer.channel(0)[i];
            out[2 * i + 1] = buffer.channel(1)[i];
        }
        return out;
    }();
    return frames;
}

double libraryLoudness()
{
    ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_I);
    // The length is counted in frames, not floats: half the size of the interleaved vector.
    ebur128_add_frames_float(meter, interleaved().data(), kLoudnessFrames);
    double loudness = 0;
    ebur128_loudness_global(meter, &loudness);
    ebur128_destroy(&meter);
    return loudness;
}

// Both meters' values beside each other; a difference past the tolerance ends the run.
void compareMeters(benchmark::State& state, double ourValue, double libraryValue)
{
    const double difference = std::fabs(ourValue - libraryValue);
    state.counters["ours_LUFS"] = ourValue;
    state.counters["libebur128_LUFS"] = libraryValue;
    state.counters["difference_LU"] = difference;
    // Written as a negation so that NaN fails too: it compares false with every limit, and a plain
    // greater-than test would let it through.
    if (!(difference <= kToleranceLU)) {
        std::fprintf(stderr,
                     "\nLOUDNESS MISMATCH: ours %.4f LUFS, libebur128 %.4f LUFS: %.4f LU apart (limit %.1f LU)\n",
                     ourValue, libraryValue, difference, kToleranceLU);
        std::fflush(stderr);
        std::exit(1);
    }
}

void ours(benchmark::State& state)
{
    const auto& buffer = tenMinutes();
    double value = 0;
    for (auto _ : state) {
        value = orvane::integratedLoudness(buffer);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLoudnessFrames));
    // Runs after the loop, so the library's pass is not part of our time.
    compareMeters(state, value, libraryLoudness());
}

void libebur128(benchmark::State& state)
{
    interleaved(); // interleaving is not timed
    double value = 0;
    for (auto _ : state) {
        value = libraryLoudness();
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLoudnessFrames));
    compareMeters(state, orvane::integratedLoudness(tenMinutes()), value);
}

} // namespace

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(libebur128)->Unit(benchmark::kMillisecond);

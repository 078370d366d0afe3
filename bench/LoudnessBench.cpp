// Integrated loudness of ten minutes of 48 kHz stereo: our measurement beside libebur128.

#include "Orvane/audio/Loudness.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t kFrames = 48000 * 600;

const orvane::AudioBuffer& tenMinutes()
{
    static const orvane::AudioBuffer buffer = [] {
        std::mt19937 generator(7);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        std::vector<std::vector<float>> channels(2, std::vector<float>(kFrames));
        for (auto& channel : channels)
            for (float& s : channel)
                s = noise(generator);
        return orvane::AudioBuffer(48000, std::move(channels));
    }();
    return buffer;
}

void ours(benchmark::State& state)
{
    const auto& buffer = tenMinutes();
    for (auto _ : state)
        benchmark::DoNotOptimize(orvane::integratedLoudness(buffer));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}

void libebur128(benchmark::State& state)
{
    const auto& buffer = tenMinutes();
    // The library takes interleaved frames; interleaving is not timed.
    std::vector<float> interleaved(kFrames * 2);
    for (std::size_t i = 0; i < kFrames; ++i) {
        interleaved[2 * i] = buffer.channel(0)[i];
        interleaved[2 * i + 1] = buffer.channel(1)[i];
    }
    for (auto _ : state) {
        ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_I);
        ebur128_add_frames_float(meter, interleaved.data(), kFrames);
        double loudness = 0;
        ebur128_loudness_global(meter, &loudness);
        ebur128_destroy(&meter);
        benchmark::DoNotOptimize(loudness);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}

} // namespace

BENCHMARK(ours)->Unit(benchmark::kMillisecond);
BENCHMARK(libebur128)->Unit(benchmark::kMillisecond);

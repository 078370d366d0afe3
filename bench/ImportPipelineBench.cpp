// Bringing a 10-minute stereo 48 kHz WAV into the library: content hash, byte-for-byte copy,
// decoding, cache file, loudness and waveform, as an import runs them off the main thread.

#include "Orvane/content/ImportPipeline.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr std::size_t kFrames = std::size_t(kRate) * 600;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("orvane-import-bench-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

// The benchmarks' folder, removed at exit.
const Folder& folder()
{
    static const Folder shared;
    return shared;
}

// Ten minutes of a tone under noise, 16-bit stereo, written once.
const fs::path& tenMinuteWav()
{
    static const fs::path file = [] {
        const fs::path path = folder().path / "Ten minutes.wav";
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
        std::mt19937 generator(3);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        std::vector<float> block(2 * 4800);
        for (std::size_t start = 0; start < kFrames; start += 4800) {
            for (std::size_t i = 0; i < 4800; ++i) {
                const float tone = 0.3f * float(std::sin(2 * std::numbers::pi * 440 * double(start + i) / kRate));
                block[2 * i] = tone + noise(generator);
                block[2 * i + 1] = tone + noise(generator);
            }
            sf_writef_float(sound, block.data(), 4800);
        }
        sf_close(sound);
        return path;
    }();
    return file;
}

void hashCopyAndAnalyze(benchmark::State& state)
{
    const fs::path& source = tenMinuteWav();
    const fs::path copy = folder().path / "copy.wav";
    const fs::path cache = folder().path / "cache.caf";
    for (auto _ : state) {
        auto hash = orvane::ImportPipeline::contentHash(source);
        fs::copy_file(source, copy);
        auto analysis = orvane::ImportPipeline::analyze(copy, cache, hash.value());
        if (!analysis)
            state.SkipWithError(analysis.error().description.c_str());
        benchmark::DoNotOptimize(analysis);
        state.PauseTiming();
        fs::remove(copy);
        fs::remove(cache);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(source)));
}

// The parts on their own, to see where the time goes.
void hashOnly(benchmark::State& state)
{
    const fs::path& source = tenMinuteWav();
    for (auto _ : state)
        benchmark::DoNotOptimize(orvane::ImportPipeline::contentHash(source));
}

void analysisOnly(benchmark::State& state)
{
    const fs::path& source = tenMinuteWav();
    const fs::path cache = folder().path / "cache.caf";
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::ImportPipeline::analyze(source, cache, "hash"));
        state.PauseTiming();
        fs::remove(cache);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(hashCopyAndAnalyze)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(hashOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(analysisOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Bringing a 10-minute stereo 48 kHz WAV into the library: content hash, byte-for-byte copy,
// decoding, cache file, loudness and waveform, as an import runs them off the main thread.
// Anchor, measured in the same run: `sox in.wav -n stats` reading the same file (goal: within
// twice its time, "x_sox"). The memory the import adds at its peak ("peak_MB", goal under 64 MB
// at any length) beside the whole peak of the sox process ("sox_peak_MB"). Each the best of five.

#include "Orvane/content/ImportPipeline.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

// A line of /proc/self/status in megabytes ("VmHWM", "VmRSS").
double statusMegabytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key + ":"))
            return std::stod(line.substr(key.size() + 1)) / 1024.0; // kB
    return 0;
}

// Starts the process's peak resident size again from now (Linux 4.0 on).
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

struct SoxRun {
    double seconds = 0;
    double peakMB = 0;
    bool ran = false;
};

// `sox <file> -n stats`: wall time, and the peak resident size of sox alone as /usr/bin/time
// reports it (a child spawned from here would count this process's pages from before its exec).
SoxRun soxStats(const fs::path& file)
{
    const std::string path = file.string();
    const std::string report = (folder().path / "sox-peak.txt").string();
    const char* argv[] = {"/usr/bin/time", "-o",         report.c_str(), "-f",    "%M",
                          "sox",           path.c_str(), "-n",           "stats", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); // stats go to stderr
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::ifstream peak(report);
    double kilobytes = 0;
    if (!(peak >> kilobytes))
        return {};
    return {seconds, kilobytes / 1024.0, true};
}

// The import's work on the file, as the pipeline runs it off the main thread.
bool importOnce(const fs::path& source, const fs::path& copy, const fs::path& cache)
{
    auto hash = orvane::ImportPipeline::contentHash(source);
    if (!hash)
        return false;
    fs::copy_file(source, copy);
    auto analysis = orvane::ImportPipeline::analyze(copy, cache, *hash);
    benchmark::DoNotOptimize(analysis);
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::remove(cache, ignored);
    return analysis.has_value();
}

void BM_ImportTenMinuteWavBesideSox(benchmark::State& state)
{
    const fs::path& source = tenMinuteWav();
    const fs::path copy = folder().path / "copy.wav";
    const fs::path cache = folder().path / "cache.caf";
    double best = 1e300;
    double peak = 0;
    for (auto _ : state) {
        const bool peakKnown = resetPeak();
        const double before = statusMegabytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        if (!importOnce(source, copy, cache)) {
            state.SkipWithError("the import failed");
            return;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (peakKnown)
            peak = std::max(peak, statusMegabytes("VmHWM") - before);
    }
    SoxRun sox;
    for (int i = 0; i < 5; ++i) {
        const SoxRun run = soxStats(source);
        if (!run.ran) {
            state.SkipWithError("sox or /usr/bin/time did not run (scripts/setup installs them)");
            return;
        }
        if (!sox.ran || run.seconds < sox.seconds)
            sox = run;
    }
    state.counters["x_sox"] = best / sox.seconds;
    state.counters["peak_MB"] = peak;
    state.counters["sox_s"] = sox.seconds;
    state.counters["sox_peak_MB"] = sox.peakMB;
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

BENCHMARK(BM_ImportTenMinuteWavBesideSox)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(hashCopyAndAnalyze)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(hashOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(analysisOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

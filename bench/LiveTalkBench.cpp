// Live talk: the cost of one 4096-frame howl detection (the microphone tap's work per buffer),
// and the delay the live path adds on the test sound server: clicks written into a pipe source
// that is the PA sink's microphone, timed until they come back on the sink's monitor (min and
// median of 20; the pipe and the recording's own buffering included). The latency benchmark
// is skipped with a message when ORVANE_TEST_PULSE is unset.

#include "Orvane/audio/HowlDetector.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <numbers>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

// Times the howl detector on synthetic samples, then measures the delay of the whole microphone
// path with real streams. For the second, pactl loads a sink and a pipe source, PAEngine carries
// the source's sound to the sink, and parec records the sink's monitor. The benchmark thread
// writes clicks into the pipe while a reader thread stamps their return in `heardAt`, the one
// value the two exchange for timing. The modules must exist before the engine looks for its
// device, and the recorder must run before the first click.
void BM_HowlDetectorProcess4096(benchmark::State& state)
{
    orvane::HowlDetector detector(orvane::HowlDetector::Config{}, 48000);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.02f);
    std::vector<float> buffer(4096 * 16);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 0.2f * float(std::sin(2 * std::numbers::pi * 1800 * double(i) / 48000)) + noise(random);
    // One detector lives through all iterations and steps through 16 consecutive blocks, about 1.4
    // seconds of sound; after the block at 61440 the offset wraps to 0.
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(detector.process(buffer.data() + at, 4096));
        at = (at + 4096) % buffer.size();
    }
    // Items are samples, so the reported rate divided by 48000 tells how many times faster than
    // real time the detector runs.
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_HowlDetectorProcess4096);

// Runs pactl and returns its trimmed output, which for load-module is the module's index, needed
// later to unload it. A failed start, a timeout of 30 seconds or a nonzero exit code all give an
// empty string.
std::string pactl(const QStringList& arguments)
{
    QProcess process;
    process.start("pactl", arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().trimmed().toStdString();
}

void BM_LivePathLatency(benchmark::State& state)
{
    if (!std::getenv("ORVANE_TEST_PULSE")) {
        state.SkipWithError("no test sound server (ORVANE_TEST_PULSE is unset): live path latency not measured");
        return;
    }
    static int argc = 1;
    static char name[] = "orvane-bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/mic";
    // The inner quotes keep both properties, parted by a space, in one module argument. Sink and
    // source get the same description and bus path; only the sink is named to the engine below,
    // never the microphone.
    const QString card = "\"device.description=Bench_PA device.bus_path=orvane-bench\"";
    const std::string sinkModule =
        pactl({"load-module", "module-null-sink", "sink_name=orvane_bench_pa", "sink_properties=" + card});
    const std::string sourceModule = pactl({"load-module", "module-pipe-source", "source_name=orvane_bench_mic",
                                            QString::fromStdString("file=" + fifo), "format=float32le", "rate=48000",
                                            "channels=1", "source_properties=" + card});
    // Every exit after this point has to call this, since the modules live in the sound server and
    // outlast this process. An empty index is skipped, so it also works when only one module was
    // loaded.
    auto unload = [&] {
        for (const auto& module : {sourceModule, sinkModule})
            if (!module.empty())
                pactl({"unload-module", QString::fromStdString(module)});
    };
    if (sinkModule.empty() || sourceModule.empty()) {
        unload();
        state.SkipWithError("could not load the bench sink and pipe source");
        return;
    }

    // Declared outside the block so the delays survive it: at the normal end the engine and its
    // streams are destroyed before the modules are unloaded.
    std::vector<double> delays;
    {
        orvane::SystemClock clock;
        orvane::QtMainExecutor executor;
        auto hardware = orvane::PulseAudioHardware::connect();
        auto output = orvane::PulseOutputStream::connect();
        auto input = orvane::PulseInputStream::connect();
        std::optional<orvane::AudioDevice> pa;
        // The new sink may take a moment to appear, so it is looked up as many as 100 times, 20 ms
        // apart, about 2 seconds in all. Without a hardware connection the loop is skipped and
        // `pa` stays empty, which the check below catches.
        for (int i = 0; i < 100 && hardware && !pa; ++i) {
            pa = orvane::AudioDevice::find(*hardware, "orvane_bench_pa");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!pa || !output || !input) {
            unload();
            state.SkipWithError("the bench sink is not there");
            return;
        }
        orvane::PAEngine engine(*hardware, std::move(output), clock, executor);
        engine.setInputStream(std::move(input));
        // The reader counts a sample as a click above 0.25 and clicks are written at 0.5, so a
        // chain that lowered them by about 6 dB would make them go unheard.
        orvane::ProcessingChain chain = orvane::ProcessingChain::flat();
        chain.compressor.enabled = false;
        chain.limiterCeilingDB = 0;
        engine.setChain(chain);
        // The microphone input opens without holding this thread: push-to-talk is on once it has
        // started (it answers by the stream's deadline either way).
        const bool asked = engine.pin(*pa) && engine.enableMic();
        while (asked && engine.micArming())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!asked || !engine.beginMicTalk(nullptr)) {
            unload();
            state.SkipWithError("push-to-talk did not start on the bench sink");
            return;
        }

        // parec on the monitor, its output read here through a pipe; ended by its pid.
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            unload();
            state.SkipWithError("no pipe for the recorder");
            return;
        }
        // In the child the pipe's write end becomes standard output, and the read end, which only
        // this process uses, is closed.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const char* arguments[] = {"parec",
                                   "-d",
                                   "orvane_bench_pa.monitor",
                                   "--format=float32le",
                                   "--rate=48000",
                                   "--channels=1",
                                   "--raw",
                                   "--latency-msec=5",
                                   nullptr};
        pid_t recorderPid = 0;
        const int spawned =
            posix_spawnp(&recorderPid, "parec", &actions, nullptr, const_cast<char* const*>(arguments), environ);
        // This process must also close its own write end: while that stays open, the reader would
        // not see end of file after parec has gone, and joining it could hang.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (spawned != 0) {
            ::close(pipeEnds[0]);
            unload();
            state.SkipWithError("parec did not start");
            return;
        }
        FILE* recorder = fdopen(pipeEnds[0], "r");
        std::atomic<bool> stop{false};
        // Steady clock ticks of the latest click heard; 0 means none since the last reset.
        std::atomic<std::int64_t> heardAt{0};
        std::thread reader([&] {
            // 64 samples are 1.3 ms at 48 kHz, which bounds how finely a click's arrival can be
            // told.
            std::vector<float> block(64);
            bool loud = false;
            while (!stop) {
                const std::size_t n = std::fread(block.data(), sizeof(float), block.size(), recorder);
                if (n == 0)
                    break;
                const bool now =
                    std::any_of(block.begin(), block.begin() + long(n), [](float s) { return std::fabs(s) > 0.25f; });
                // Only the change from quiet to loud is stamped, so a click that straddles two
                // blocks keeps the time of the first.
                if (now && !loud)
                    heardAt = Steady::now().time_since_epoch().count();
                loud = now;
            }
        });

        // Opening a FIFO for writing waits until something has it open for reading, here the pipe
        // source loaded above.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // Each chunk is 240 samples, 5 ms; the click is 1 ms at half scale followed by 4 ms of
        // silence.
        std::vector<float> silence(240, 0.0f), click(240, 0.0f);
        std::fill(click.begin(), click.begin() + 48, 0.5f);
        const auto start = Steady::now();
        std::int64_t written = 0;
        // Writes at the pace of real time, since sound queued in the pipe would count as delay.
        // The deadline comes from the total written, so 14400 samples end at 300 ms after the
        // start and late wakeups do not add up.
        auto writeChunk = [&](const std::vector<float>& chunk) {
            (void)::write(fd, chunk.data(), chunk.size() * sizeof(float));
            written += std::int64_t(chunk.size());
            std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1000000 / 48000));
        };
        for (auto _ : state) {
            for (int k = 0; k < 20; ++k) {
                for (int i = 0; i < 60; ++i) // 300 ms of silence between clicks
                    writeChunk(silence);
                // Reset after the silence and before the click is written, so that a late return
                // of the previous click is cleared and the new one cannot be.
                heardAt = 0;
                const auto sent = Steady::now();
                writeChunk(click);
                // Silence keeps the source fed during the wait, and processEvents lets work queued
                // for this thread run. After 500 ms the click is given up and adds no delay.
                while (heardAt == 0 && Steady::now() - sent < std::chrono::milliseconds(500)) {
                    writeChunk(silence);
                    QCoreApplication::processEvents();
                }
                if (heardAt != 0)
                    delays.push_back(std::chrono::duration<double, std::milli>(Steady::duration(heardAt.load()) -
                                                                               sent.time_since_epoch())
                                         .count());
            }
        }
        // The order matters: the reader may be blocked in fread, and ending parec gives it the end
        // of file that lets the join return. The stream is closed only after the join, because the
        // reader uses it until then.
        stop = true;
        ::close(fd);
        engine.endMicTalk();
        engine.disableMic();
        ::kill(recorderPid, SIGTERM);
        reader.join();
        std::fclose(recorder);
        ::waitpid(recorderPid, nullptr, 0);
    }
    unload();
    if (delays.empty()) {
        state.SkipWithError("no click came back");
        return;
    }
    std::sort(delays.begin(), delays.end());
    state.counters["min_ms"] = delays.front();
    // With an even count this is the upper of the two middle values: of 20 delays, the 11th
    // smallest.
    state.counters["median_ms"] = delays[delays.size() / 2];
    state.counters["clicks"] = double(delays.size());
}
// The one iteration already holds all 20 clicks. Its own time is mostly the paced silence, so the
// counters carry the result.
BENCHMARK(BM_LivePathLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

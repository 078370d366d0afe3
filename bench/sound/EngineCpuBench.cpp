// What the engine costs the machine: CPU of this process (every thread: the main loop, the
// taps, the sound server stream's thread) over a while, as a share of one core, with the
// engine pinned to the test server's PA sink and nothing playing (Standby and Live alike: going
// Live changes nothing in the engine), and while it plays a steady announcement; beside it,
// the anchor, `paplay` playing the same file (its own CPU). No view follows the meter and the
// monitor is off, as in a window that is not shown. Goals: idle under 0.5 % of a core, playing
// within 3 × paplay. ORVANE_IDLE_SECONDS sets each phase's length (60). Skipped with a message
// without a test sound server.

#include "BenchSound.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace orvane;
using namespace orvane::bench;
using Steady = std::chrono::steady_clock;

// Runs `run` (the main loop); this process's CPU over that time, % of one core.
double cpuPercentWhile(const std::function<void()>& run)
{
    const double cpu = processCpuSeconds();
    const auto start = Steady::now();
    run();
    const double wall = std::chrono::duration<double>(Steady::now() - start).count();
    return 100 * (processCpuSeconds() - cpu) / wall;
}

void BM_EngineCpu(benchmark::State& state)
{
    if (!std::getenv("ORVANE_TEST_PULSE")) {
        state.SkipWithError("no test sound server (ORVANE_TEST_PULSE is unset): engine CPU not measured");
        return;
    }
    const char* length = std::getenv("ORVANE_IDLE_SECONDS");
    const double seconds = length && *length ? std::atof(length) : 60;
    EngineOnTestSink bench(seconds);
    if (!bench.why.empty()) {
        state.SkipWithError(bench.why.c_str());
        return;
    }
    double idle = 0, playing = 0, anchor = 0;
    bool rested = false;
    for (auto _ : state) {
        cpuPercentWhile([] { runMainLoop(2); }); // the start settles and the output goes to rest
        idle = cpuPercentWhile([&] { runMainLoop(seconds); });
        rested = bench.engine->outputResting();

        bool ended = false;
        bench.play("Steady", ended);
        playing = cpuPercentWhile([&] { bench.runUntilEnded(seconds * 2, ended); });

        const auto start = Steady::now();
        if (auto player = Child::spawn({"paplay", "-d", "orvane_test_pa", bench.file}, false)) {
            const double cpu = player->wait();
            anchor = 100 * cpu / std::chrono::duration<double>(Steady::now() - start).count();
        }
    }
    state.SetLabel(
        fmt::format("idle over {:.0f} s: Standby or Live, nothing playing, no microphone, output resting", seconds));
    state.counters["idle_cpu_pct"] = idle;
    state.counters["idle_output_rested"] = rested;
    state.counters["playing_cpu_pct"] = playing;
    state.counters["paplay_cpu_pct"] = anchor;
    state.counters["playing_over_paplay"] = anchor > 0 ? playing / anchor : 0;
}
BENCHMARK(BM_EngineCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

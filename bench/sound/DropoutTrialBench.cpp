// Dropouts on a busy machine: the engine plays a steady announcement to the test server's PA sink
// while `paplay --latency-msec=20` plays the same file to its speaker sink, side by side under the
// same load, and both sinks' monitors are recorded alike (a recorder that asks for less latency
// than the player would set the pace of the sink it records). A hole is a run of at least 3 ms of
// digital silence inside the announcement. The load: compilers, each running one compile command in
// a loop on the cores this process may use, like the sound servers and players it starts (a pure
// spinning load does not show the fault; compilers that fight for memory do), or a memory load (a
// command that keeps allocating and touching memory and pushing files through the page cache): run
// it under taskset to keep the rest of the machine out of it. Goal: no hole in any play of the
// engine.
//
// Environment: ORVANE_TRIAL_PLAYS (10), ORVANE_TRIAL_SECONDS (60), ORVANE_TRIAL_COMPILERS (two
// per core this process may use, and one more), ORVANE_TRIAL_COMPILE (the compile command;
// unset: no compilers), ORVANE_TRIAL_MEMORY_LOAD (the memory load's command, run once for the
// whole trial; unset: none), ORVANE_TRIAL_RECORD_MS (the recorders' latency request, 200).
// scripts/dropout-trial sets them and runs this on both test servers. Skipped with a message
// without a test sound server.

#include "BenchSound.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <sched.h>

namespace {

using namespace orvane;
using namespace orvane::bench;

int envInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// `count` copies of a load command in a loop, each in a process group of its own so that it ends
// with its children.
class LoadLoops {
public:
    LoadLoops(int count, const char* command)
    {
        if (!command || !*command)
            return;
        for (int i = 0; i < count; ++i)
            if (auto child = Child::spawn({"sh", "-c", fmt::format("while :; do {} >/dev/null 2>&1; done", command)},
                                          false, true))
                loops_.push_back(*child);
    }
    ~LoadLoops()
    {
        for (auto& loop : loops_)
            loop.end(true);
    }
    int size() const { return int(loops_.size()); }

private:
    std::vector<Child> loops_;
};

void BM_DropoutsUnderLoad(benchmark::State& state)
{
    if (!std::getenv("ORVANE_TEST_PULSE")) {
        state.SkipWithError("no test sound server (ORVANE_TEST_PULSE is unset): dropouts not measured");
        return;
    }
    const int plays = envInt("ORVANE_TRIAL_PLAYS", 10);
    EngineOnTestSink bench(envInt("ORVANE_TRIAL_SECONDS", 60));
    if (!bench.why.empty()) {
        state.SkipWithError(bench.why.c_str());
        return;
    }
    std::vector<std::string> log;
    bench.engine->log = [&](const std::string& line) { log.push_back(line); };

    // Both sinks recorded alike, with the recorder's latency request above both players', by one
    // recorder each for the whole trial, running well before the first play: a recorder started
    // for each play made the server take on a new record stream, and fill its buffer for the
    // first time on its real-time thread, during every play (a cost of the trial, not of the
    // player).
    const int recorderMs = envInt("ORVANE_TRIAL_RECORD_MS", MonitorRecording::kLatencyMs);
    MonitorRecording engineHeard("orvane_test_pa", recorderMs);
    MonitorRecording referenceHeard("orvane_test_speakers", recorderMs);

    cpu_set_t cores;
    const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 8;
    LoadLoops load(envInt("ORVANE_TRIAL_COMPILERS", 2 * usable + 1), std::getenv("ORVANE_TRIAL_COMPILE"));
    LoadLoops memoryLoad(1, std::getenv("ORVANE_TRIAL_MEMORY_LOAD"));
    runMainLoop(25); // the load builds up, the recorders' buffers have been round once
    int engineHoles = 0, engineClean = 0, referenceHoles = 0, referenceClean = 0;
    double engineLongest = 0, referenceLongest = 0;
    std::uint64_t dropouts = 0;
    for (auto _ : state) {
        for (int k = 0; k < plays; ++k) {
            const std::size_t engineFrom = engineHeard.heard(), referenceFrom = referenceHeard.heard();
            runMainLoop(0.5);
            bool ended = false;
            auto reference =
                Child::spawn({"paplay", "--latency-msec=20", "-d", "orvane_test_speakers", bench.file}, false);
            bench.play(fmt::format("Trial {}", k + 1), ended);
            runMainLoop(3600, [&] { return ended; });
            if (reference)
                reference->wait();
            runMainLoop(0.5 + 2.0 * recorderMs / 1000); // the recorders deliver the end
            const Holes mine = holesIn(engineHeard.slice(engineFrom, engineHeard.heard()));
            const Holes theirs = holesIn(referenceHeard.slice(referenceFrom, referenceHeard.heard()));
            dropouts += bench.engine->lastPlayDropouts();
            engineHoles += mine.count;
            engineClean += mine.count == 0;
            engineLongest = std::max(engineLongest, mine.longestMs);
            referenceHoles += theirs.count;
            referenceClean += theirs.count == 0;
            referenceLongest = std::max(referenceLongest, theirs.longestMs);
            std::fprintf(stderr,
                         "play %d: engine %d holes (%.0f ms in all), paplay --latency-msec=20 %d holes (%.0f ms)\n",
                         k + 1, mine.count, mine.totalMs, theirs.count, theirs.totalMs);
            for (double t : mine.at)
                std::fprintf(stderr, "  engine hole at %.3f s of the play's recording\n", t);
        }
    }
    for (const auto& line : log)
        std::fprintf(stderr, "engine log: %s\n", line.c_str());
    state.counters["plays"] = plays;
    state.counters["compilers"] = load.size();
    state.counters["memory_load"] = memoryLoad.size();
    state.counters["engine_holes"] = engineHoles;
    state.counters["engine_clean_plays"] = engineClean;
    state.counters["engine_longest_ms"] = engineLongest;
    state.counters["engine_dropouts_counted"] = double(dropouts);
    state.counters["paplay20_holes"] = referenceHoles;
    state.counters["paplay20_clean_plays"] = referenceClean;
    state.counters["paplay20_longest_ms"] = referenceLongest;
}
BENCHMARK(BM_DropoutsUnderLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// The main thread's longest block while the engine pins its output on a sound server that does
// not answer (stopped with SIGSTOP, a private server so that nothing else waits on it), beside its
// anchor: the same pin on the same server running, measured in the same iteration. A chain of
// queued calls on the main thread notes the longest gap between two of them, from the pin's call
// until the pin has its answer (the stream taken, or the engine giving up with its message).
// Counters, in ms: frozen_longest_block and its anchor running_longest_block, the worst of the
// iterations; gave_up_after, the frozen pin's answer after its call. Needs the test sound server
// (scripts/pulse-env); skipped with a message without it.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "tests/platform/PrivatePulseServer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace orvane;

constexpr const char* kSink = "orvane_bench_frozen";

struct Pinned {
    double longestBlockMs = 0;
    double answerMs = 0;
    bool gaveUp = false;
};

// Pins `engine` to `device` from a queued call and runs the event loop until the pin has its
// answer, noting the longest gap between the queued calls of a chain that runs all along.
Pinned pinAndWatch(PAEngine& engine, PulseOutputStream& output, const AudioDevice& device)
{
    Pinned result;
    bool told = false;
    auto connection = QObject::connect(&engine, &PAEngine::outputDidNotStart, [&] { told = true; });
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 pinnedAt = 0;
    bool pinned = false;
    bool going = true;
    std::function<void()> next = [&] {
        const qint64 now = clock.nsecsElapsed();
        result.longestBlockMs = std::max(result.longestBlockMs, double(now - last) / 1e6);
        last = now;
        if (!pinned) {
            pinned = true;
            pinnedAt = clock.nsecsElapsed();
            (void)engine.pin(device);
        }
        if (going)
            QTimer::singleShot(0, next);
    };
    QTimer::singleShot(0, next);
    orvane::test::waitUntil([&] { return pinned && (told || (output.isRunning() && !output.opening())); }, 30000);
    result.answerMs = double(clock.nsecsElapsed() - pinnedAt) / 1e6;
    result.gaveUp = told;
    going = false;
    QCoreApplication::processEvents();
    QObject::disconnect(connection);
    return result;
}

void BM_PinOnAFrozenServer(benchmark::State& state)
{
    if (!orvane::test::testPulseAvailable()) {
        state.SkipWithError("no test sound server (ORVANE_TEST_PULSE is unset)");
        return;
    }
    orvane::test::coreApplication();
    orvane::test::PrivatePulseServer server({QString("module-null-sink sink_name=") + kSink});
    if (!server.start()) {
        state.SkipWithError("the private sound server did not start");
        return;
    }
    QtMainExecutor executor;
    SimulatedAudioHardware hardware(&executor);
    SimulatedDevice box;
    box.uid = kSink;
    box.name = "Bench PA";
    box.outputChannels = 2;
    const auto device = AudioDevice::read(hardware, hardware.plug(box));
    auto stream = PulseOutputStream::connect();
    if (!stream || !device) {
        state.SkipWithError("no output stream");
        return;
    }
    PulseOutputStream* output = stream.get();
    SystemClock clock;
    PAEngine engine(hardware, std::move(stream), clock, executor);
    pinAndWatch(engine, *output, *device); // connected, as a running program is

    double frozen = 0, running = 0, answer = 0;
    bool allGaveUp = true;
    for (auto _ : state) {
        const Pinned anchor = pinAndWatch(engine, *output, *device);
        server.pause();
        const Pinned stopped = pinAndWatch(engine, *output, *device);
        server.resume();
        running = std::max(running, anchor.longestBlockMs);
        frozen = std::max(frozen, stopped.longestBlockMs);
        answer = std::max(answer, stopped.answerMs);
        allGaveUp = allGaveUp && stopped.gaveUp && !anchor.gaveUp;
    }
    state.counters["frozen_longest_block"] = frozen;
    state.counters["running_longest_block"] = running;
    state.counters["gave_up_after"] = answer;
    if (!allGaveUp)
        state.SkipWithError("a pin did not end as expected (frozen: gave up; running: started)");
}
BENCHMARK(BM_PinOnAFrozenServer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

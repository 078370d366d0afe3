// The main thread's longest block while the engine pins its output on a sound server that does
// not answer (stopped with SIGSTOP, a private server so that nothing else waits on it), beside its
// anchor: the same pin on the same server running, measured in the same iteration. A chain of
// queued calls on the main thread notes the longest gap between two of them, from the pin's call
// until the pin has its answer (the stream taken, or the engine giving up with its message).
// Counters, in ms: frozen_longest_block and its anchor running_longest_block, the worst of the
// iterations; gave_up_after, the frozen pin's answer after its call. BM_MicrophoneOnAFrozenServer
// does the same for arming push-to-talk, whose microphone input opens on the server: the chain
// runs from enableMic's call until the input has its answer (push-to-talk on, or the engine
// saying the input did not start). Needs the test sound server (scripts/pulse-env); skipped with
// a message without it.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/linux/PulseInputStream.h"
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

// Arms push-to-talk from a queued call and runs the event loop until the input has its answer,
// noting the longest gap between the queued calls of a chain that runs all along.
Pinned armAndWatch(PAEngine& engine)
{
    Pinned result;
    bool told = false;
    auto connection = QObject::connect(&engine, &PAEngine::micDidNotStart, [&] { told = true; });
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 armedAt = 0;
    bool asked = false;
    bool going = true;
    std::function<void()> next = [&] {
        const qint64 now = clock.nsecsElapsed();
        result.longestBlockMs = std::max(result.longestBlockMs, double(now - last) / 1e6);
        last = now;
        if (!asked) {
            asked = true;
            armedAt = clock.nsecsElapsed();
            (void)engine.enableMic();
        }
        if (going)
            QTimer::singleShot(0, next);
    };
    QTimer::singleShot(0, next);
    orvane::test::waitUntil([&] { return asked && !engine.micArming(); }, 30000);
    result.answerMs = double(clock.nsecsElapsed() - armedAt) / 1e6;
    result.gaveUp = told;
    going = false;
    QCoreApplication::processEvents();
    QObject::disconnect(connection);
    engine.disableMic();
    return result;
}

void BM_MicrophoneOnAFrozenServer(benchmark::State& state)
{
    if (!orvane::test::testPulseAvailable()) {
        state.SkipWithError("no test sound server (ORVANE_TEST_PULSE is unset)");
        return;
    }
    orvane::test::coreApplication();
    // The sink's microphone: a mono source of the same card, remapped from its monitor.
    const QString card = QString("device.bus_path=") + kSink;
    orvane::test::PrivatePulseServer server(
        {QString("module-null-sink sink_name=") + kSink + " sink_properties=" + card,
         QString("module-remap-source master=") + kSink +
             ".monitor source_name=orvane_bench_mic channels=1 channel_map=mono "
             "source_properties=" +
             card});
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
    box.inputChannels = 1;
    const auto device = AudioDevice::read(hardware, hardware.plug(box));
    auto stream = PulseOutputStream::connect();
    auto input = PulseInputStream::connect();
    if (!stream || !input || !device) {
        state.SkipWithError("no streams");
        return;
    }
    PulseOutputStream* output = stream.get();
    SystemClock clock;
    PAEngine engine(hardware, std::move(stream), clock, executor);
    engine.setInputStream(std::move(input));
    pinAndWatch(engine, *output, *device);
    armAndWatch(engine); // connected, as a running program is

    double frozen = 0, running = 0, answer = 0;
    bool allAsExpected = true;
    for (auto _ : state) {
        pinAndWatch(engine, *output, *device);
        const Pinned anchor = armAndWatch(engine);
        server.pause();
        const Pinned stopped = armAndWatch(engine);
        server.resume();
        orvane::test::waitUntil([] { return orvane::test::pactl({"info"}).has_value(); }, 30000);
        running = std::max(running, anchor.longestBlockMs);
        frozen = std::max(frozen, stopped.longestBlockMs);
        answer = std::max(answer, stopped.answerMs);
        allAsExpected = allAsExpected && stopped.gaveUp && !anchor.gaveUp;
    }
    state.counters["frozen_longest_block"] = frozen;
    state.counters["running_longest_block"] = running;
    state.counters["gave_up_after"] = answer;
    if (!allAsExpected)
        state.SkipWithError("an arming did not end as expected (frozen: gave up; running: armed)");
}
BENCHMARK(BM_MicrophoneOnAFrozenServer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

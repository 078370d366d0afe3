// How late a scheduled cue sounds: cues are due at known wall-clock times, the live scheduler
// plays them through the playback service and the PA engine on the test sound server's PA
// sink, and a record stream on the sink's monitor finds each cue's first chime sample. The
// record stream's own latency is taken off, so what is left is due time to sound at the sink.
// Prints min/median/p95/max over the cues, and for the latest cues where the time went: from due
// to the engine's start of the play (timer, schedule look, loading) and from there to the sink
// (the output's wake and the server). The goal is every cue within 50 ms. ORVANE_SCHEDULED_CUES
// sets how many cues (12 unless told), 4 s apart, so that the output rests before each. Needs the
// private test sound server (scripts/pulse-env, start_test_pulse); skipped with a message
// without it.

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/sound/ProcessingChain.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/playback/Scheduler.h"
#include "tests/platform/StampedMonitorRecording.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using namespace orvane;
using namespace std::chrono_literals;

constexpr int kDefaultCues = 12;
constexpr auto kFirstCueIn = 3s;
constexpr auto kCueSpacing = 4s;
constexpr auto kQuietBefore = 200ms;

QCoreApplication& coreApplication()
{
    static int argc = 1;
    static char name[] = "orvane-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

using MonitorRecorder = orvane::test::StampedMonitorRecording;

int cueCount()
{
    const char* asked = std::getenv("ORVANE_SCHEDULED_CUES");
    const int n = asked ? std::atoi(asked) : kDefaultCues;
    return n > 0 ? n : kDefaultCues;
}

// The value below which `share` of the sorted values lie (nearest rank).
double quantile(const std::vector<double>& sorted, double share)
{
    const auto rank = std::size_t(std::ceil(share * double(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

std::shared_ptr<const AudioBuffer> cueTone(double seconds)
{
    std::vector<float> samples(std::size_t(seconds * 48000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f * float(std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 48000.0));
    return std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{samples, samples});
}

void BM_ScheduledCueChimeLatency(benchmark::State& state)
{
    if (!std::getenv("ORVANE_TEST_PULSE")) {
        state.SkipWithError("no test sound server: ORVANE_TEST_PULSE is unset (source scripts/pulse-env and run "
                            "start_test_pulse <build folder> first)");
        return;
    }
    coreApplication();
    for (auto _ : state) {
        QTemporaryDir dir;
        SystemClock clock;
        QtMainExecutor executor;
        auto opened = LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", false, clock);
        if (!opened) {
            state.SkipWithError(opened.error().message.c_str());
            return;
        }
        LibraryStore& store = **opened;
        ProcessingChain plain = ProcessingChain::flat();
        plain.compressor.enabled = false;
        plain.limiterCeilingDB = 0;
        plain.masterGainDB = 0;
        store.context().modify(store.currentProfile(), [&](OutputProfile& p) {
            p.chimeRaw = "builtin:twoTone";
            p.preRollGapMS = 200;
            setProcessing(p, plain);
        });
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = "Tone";
        a.cacheFile = "Cache/tone.wav";
        a.loudnessLUFS = -18;
        std::filesystem::create_directories(store.cacheFolder());
        if (!AudioFileWriter::write(*cueTone(0.2), store.audioFolder() / a.cacheFile,
                                    AudioFileWriter::FileType::wavFloat32)) {
            state.SkipWithError("cannot write the tone file");
            return;
        }
        store.context().insert(a);

        std::string why;
        auto hardware = PulseAudioHardware::connect(&why);
        auto stream = hardware ? PulseOutputStream::connect(&why) : nullptr;
        if (!stream) {
            state.SkipWithError(("no sound server: " + why).c_str());
            return;
        }
        const auto device = AudioDevice::find(*hardware, "orvane_test_pa");
        if (!device) {
            state.SkipWithError("no sink orvane_test_pa on the test sound server");
            return;
        }
        PAEngine engine(*hardware, std::move(stream), clock, executor);
        engine.setChain(plain);
        // When the engine started each play: its "Playing" line.
        std::vector<TimePoint> playing;
        engine.log = [&](const std::string& line) {
            if (line.starts_with("Playing "))
                playing.push_back(clock.now());
        };
        if (!engine.pin(*device)) {
            state.SkipWithError("pin failed");
            return;
        }
        PlaybackService playback(engine, store, clock);
        SimulatedSystemNotifications notifications;
        Scheduler scheduler(store, playback, clock, executor, notifications, Calendar::current());

        MonitorRecorder recorder;
        if (!recorder.start("orvane_test_pa.monitor", why)) {
            state.SkipWithError(("cannot record the monitor: " + why).c_str());
            return;
        }
        // Due on whole milliseconds of the wall clock, as cues stored by the views are.
        const TimePoint first = std::chrono::floor<std::chrono::seconds>(clock.now()) + kFirstCueIn;
        std::vector<TimePoint> due;
        const int cues = cueCount();
        for (int i = 0; i < cues; ++i) {
            due.push_back(first + kCueSpacing * i);
            store.context().insert(Cue::make(a.id, Recurrence::once(due.back()), std::nullopt, clock.now()));
        }
        store.save();
        scheduler.start();
        const TimePoint end = due.back() + 2s;
        while (clock.now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        scheduler.stop();
        const auto chunks = recorder.stop();
        engine.unpin();

        const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        std::vector<double> lateness;
        std::string problems;
        fmt::print("Each cue, ms late (due to play started + play started to sink):");
        for (std::size_t i = 0; i < due.size(); ++i) {
            const auto heard = MonitorRecorder::listen(chunks, due[i], kQuietBefore);
            if (heard.soundBefore) {
                problems += fmt::format(" cue {}: the sink was not silent before it (sound {:.1f} ms before);", i + 1,
                                        ms(due[i] - *heard.soundBefore));
            } else if (!heard.firstSound) {
                problems += fmt::format(" cue {}: not heard;", i + 1);
            } else {
                lateness.push_back(ms(*heard.firstSound - due[i]));
                fmt::print(" {:.1f}", lateness.back());
                if (i < playing.size())
                    fmt::print(" ({:.1f}+{:.1f})", ms(playing[i] - due[i]), ms(*heard.firstSound - playing[i]));
            }
        }
        fmt::print("\n");
        if (!problems.empty()) {
            state.SkipWithError(("not measured:" + problems).c_str());
            return;
        }
        std::ranges::sort(lateness);
        const double median = lateness.size() % 2
            ? lateness[lateness.size() / 2]
            : (lateness[lateness.size() / 2 - 1] + lateness[lateness.size() / 2]) / 2;
        const auto over = std::ranges::count_if(lateness, [](double late) { return late > 50; });
        fmt::print("Scheduled cue to first chime sample at the PA sink, {} cues: min {:.1f} ms, median {:.1f} ms, "
                   "p95 {:.1f} ms, max {:.1f} ms, {} over 50 ms (goal: none)\n",
                   lateness.size(), lateness.front(), median, quantile(lateness, 0.95), lateness.back(), over);
        state.counters["min_ms"] = lateness.front();
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = quantile(lateness, 0.95);
        state.counters["max_ms"] = lateness.back();
        state.counters["over_50ms"] = double(over);
    }
}
BENCHMARK(BM_ScheduledCueChimeLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

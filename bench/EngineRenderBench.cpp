// Offline render of the PA engine's full chain on one core: master EQ, compressor, limiter,
// keep-awake, trim; four zones, each with a zone job playing through its copy of the master
// chain and its own zone chain; the matrix onto eight outputs; the program tap and its meter;
// the monitor ring the tap feeds, read in 512-frame buffers as the monitor's stream reads it.
// One iteration renders one second of audio in 512-frame pulls, as a device would pull.
// Argument: zone jobs playing (4: one in every zone, each through its job chain; 0: one
// announcement on the program path, the job chains idle).

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/MonitorRing.h"
#include "Orvane/engine/MonitorSink.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace orvane;

// An output stream the benchmark pulls by hand, as the device thread would.
class PulledStream final : public AudioOutputStream {
public:
    HardwareResult<void> open(const std::string& uid, std::uint32_t channels) override
    {
        bind(uid, channels);
        out_.assign(channels, std::vector<float>(kMaxFrames));
        pointers_.clear();
        for (auto& channel : out_)
            pointers_.push_back(channel.data());
        return {};
    }
    HardwareResult<void> start() override
    {
        running_ = true;
        return {};
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    void pullFrames(std::uint32_t frames) { pull(pointers_, frames); }
    float sample(std::size_t channel) const { return out_[channel][0]; }

private:
    bool running_ = false;
    std::vector<std::vector<float>> out_;
    std::vector<float*> pointers_;
};

std::shared_ptr<const AudioBuffer> tone(double frequency, double seconds)
{
    const auto frames = std::size_t(seconds * 48000);
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = 0.3f * float(std::sin(2 * std::numbers::pi * frequency * double(i) / 48000.0));
    return std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{samples, samples});
}

void fullChain(benchmark::State& state)
{
    constexpr int kSeconds = 40;
    FakeClock clock;
    FakeExecutor executor(clock);
    SimulatedAudioHardware hardware;
    SimulatedDevice device;
    device.uid = "pa";
    device.name = "PA";
    device.outputChannels = 8;
    hardware.plug(device);
    auto stream = std::make_unique<PulledStream>();
    PulledStream* output = stream.get();
    PAEngine engine(hardware, std::move(stream), clock, executor, PAEngine::Options{.tapThread = false});

    ProcessingChain chain = ProcessingChain::flat();
    chain.eqBands = ProcessingChain::graphicBands({-3, 0, 2, 0, 4, 0, -2}, 100.0);
    chain.compressor = {true, -24, 8, 0.01, 0.12, 4};
    engine.setChain(chain);
    std::vector<ZoneSound> sounds(4);
    for (auto& sound : sounds) {
        sound.eqOn = true;
        sound.lowCut = true;
        sound.eqGains = {0, 0, 0, -2, 0, 3, 0};
        sound.compressorOn = true;
        sound.levelDB = -3;
    }
    engine.setZoneSounds(sounds);
    engine.setAllZones(std::vector<ZoneChannels>{{0, 1}, {2, 3}, {4, 5}, {6, 7}});
    if (!engine.pin(*AudioDevice::find(hardware, "pa"))) {
        state.SkipWithError("pin failed");
        return;
    }
    const auto voice = tone(440, kSeconds + 5);
    const int jobs = int(state.range(0));
    if (jobs == 0) {
        PlayRequest request;
        request.title = "Everywhere";
        request.buffer = voice;
        engine.play(request);
    }
    for (int zone = 0; zone < jobs; ++zone) {
        PlayRequest request;
        request.title = "Zone " + std::to_string(zone);
        request.buffer = voice;
        const auto first = std::int64_t(2 * zone);
        request.route = ZoneRoute{{{first, first + 1}}, {request.title}};
        engine.play(request);
    }
    if (int(engine.zoneJobs().size()) != jobs || !engine.isPlaying()) {
        state.SkipWithError("zone jobs did not start");
        return;
    }

    // The monitor is on.
    auto monitor = std::make_shared<MonitorRing>(MonitorRing::kMonitorCapacity, MonitorRing::kMonitorTargetFill);
    engine.monitorSink().setRing(monitor);
    std::vector<float> monitorOut(2 * 512);

    for (auto _ : state) {
        for (int pulled = 0; pulled < 48000; pulled += 512)
            output->pullFrames(512);
        engine.drainRenderReports(); // also reads the tap, runs the meter and feeds the monitor
        for (int read = 0; read < 48000; read += 512)
            monitor->read(monitorOut.data(), 512, 0.5f);
        benchmark::DoNotOptimize(monitorOut[0]);
        benchmark::DoNotOptimize(output->sample(7));
    }
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate); // seconds of audio per second
}

} // namespace

BENCHMARK(fullChain)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    // Beside the median: the fastest and slowest repetition (of the time and of x_realtime).
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(false);

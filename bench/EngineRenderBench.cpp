// Offline render of the PA engine's full chain on one core: master EQ, compressor, limiter,
// keep-awake, trim; four zones, each with a zone job playing through its copy of the master
// chain and its own zone chain; the matrix onto eight outputs; the program tap and its meter;
// the monitor ring the tap feeds, read in 512-frame buffers as the monitor's stream reads it.
// One iteration renders one second of audio in 512-frame pulls, as a device would pull.
// Argument: zone jobs playing (4: one in every zone, each through its job chain; 0: one
// announcement on the program path, the job chains idle). fullChainInTurns renders a second of
// each in turn and gives their ratio, the four jobs' speed against the program path's.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/MonitorRing.h"
#include "Orvane/engine/MonitorSink.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <time.h>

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

// One engine in zone mode with the chain, zone sounds and monitor above, playing `jobs` zone jobs
// (0: one announcement on the program path).
class ChainRig {
public:
    explicit ChainRig(int jobs, const std::shared_ptr<const AudioBuffer>& voice)
    {
        device_.uid = "pa";
        device_.name = "PA";
        device_.outputChannels = 8;
        hardware_.plug(device_);
        auto stream = std::make_unique<PulledStream>();
        output_ = stream.get();
        engine_ = std::make_unique<PAEngine>(hardware_, std::move(stream), clock_, executor_,
                                             PAEngine::Options{.tapThread = false});
        PAEngine& engine = *engine_;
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
        if (!engine.pin(*AudioDevice::find(hardware_, "pa"))) {
            error_ = "pin failed";
            return;
        }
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
            error_ = "zone jobs did not start";
            return;
        }
        // The monitor is on.
        monitor_ = std::make_shared<MonitorRing>(MonitorRing::kMonitorCapacity, MonitorRing::kMonitorTargetFill);
        engine.monitorSink().setRing(monitor_);
    }

    const char* error() const { return error_; }

    // One second of audio: pulled, drained (which reads the tap, runs the meter and feeds the
    // monitor) and read from the monitor ring.
    void renderSecond()
    {
        for (int pulled = 0; pulled < 48000; pulled += 512)
            output_->pullFrames(512);
        engine_->drainRenderReports();
        for (int read = 0; read < 48000; read += 512)
            monitor_->read(monitorOut_.data(), 512, 0.5f);
        benchmark::DoNotOptimize(monitorOut_[0]);
        benchmark::DoNotOptimize(output_->sample(7));
    }

private:
    FakeClock clock_;
    FakeExecutor executor_{clock_};
    SimulatedAudioHardware hardware_;
    SimulatedDevice device_;
    PulledStream* output_ = nullptr;
    std::unique_ptr<PAEngine> engine_;
    std::shared_ptr<MonitorRing> monitor_;
    std::vector<float> monitorOut_ = std::vector<float>(2 * 512);
    const char* error_ = nullptr;
};

constexpr int kSeconds = 40;

void fullChain(benchmark::State& state)
{
    ChainRig rig(int(state.range(0)), tone(440, kSeconds + 5));
    if (rig.error()) {
        state.SkipWithError(rig.error());
        return;
    }
    for (auto _ : state)
        rig.renderSecond();
    state.counters["x_realtime"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate); // seconds of audio per second
}

// The time the calling thread has run, which a busy machine does not stretch by preempting it.
std::chrono::duration<double> threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::duration<double>(double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
}

// The four-job chain against its anchor, the program-only chain, a second of each in turn on the
// same thread, so that a busy machine slows both alike. Counters: each one's times real time and
// the ratio of their speeds (four jobs / program only), by the thread's running time, and the
// ratio by the wall clock (ratio_wall; on a loaded machine it also holds the time the thread
// waited for a core).
void fullChainInTurns(benchmark::State& state)
{
    const auto voice = tone(440, kSeconds + 5);
    ChainRig jobs(4, voice);
    ChainRig program(0, voice);
    if (jobs.error() || program.error()) {
        state.SkipWithError(jobs.error() ? jobs.error() : program.error());
        return;
    }
    using Wall = std::chrono::steady_clock;
    std::chrono::duration<double> jobsTime{}, programTime{}, jobsWall{}, programWall{};
    for (auto _ : state) {
        const auto w0 = Wall::now();
        const auto t0 = threadTime();
        jobs.renderSecond();
        const auto w1 = Wall::now();
        const auto t1 = threadTime();
        program.renderSecond();
        const auto w2 = Wall::now();
        const auto t2 = threadTime();
        jobsTime += t1 - t0;
        programTime += t2 - t1;
        jobsWall += w1 - w0;
        programWall += w2 - w1;
    }
    const double seconds = double(state.iterations());
    const double jobsX = seconds / jobsTime.count();
    const double programX = seconds / programTime.count();
    state.counters["x_realtime_4z"] = jobsX;
    state.counters["x_realtime_0z"] = programX;
    state.counters["ratio_4z_0z"] = jobsX / programX;
    state.counters["ratio_wall"] = programWall.count() / jobsWall.count();
}

// Beside the median: the fastest and slowest repetition (of the times and of the counters).
double fewest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

double most(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(fullChain)
    ->Arg(4)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSeconds)
    ->Repetitions(5)
    ->ComputeStatistics("min", fewest)
    ->ComputeStatistics("max", most)
    ->ReportAggregatesOnly(false);

BENCHMARK(fullChainInTurns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSeconds)
    ->Repetitions(5)
    ->ComputeStatistics("min", fewest)
    ->ComputeStatistics("max", most)
    ->ReportAggregatesOnly(false);

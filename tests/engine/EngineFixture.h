#pragma once
// A PA engine on simulated devices and a simulated output stream, driven by a fake clock: the
// executor pulls the stream every 10 ms of fake time, so tests render and measure samples.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "Orvane/platform/sim/SimulatedOutputStream.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::test {

// A sine of `frequency` Hz at `amplitude` (peak) on both channels.
inline std::shared_ptr<const AudioBuffer> tone(double frequency, float amplitude, double seconds)
{
    const auto frames = std::size_t(seconds * 48000);
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = amplitude * float(std::sin(2 * std::numbers::pi * frequency * double(i) / 48000.0));
    return std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{samples, samples});
}

inline double rms(std::span<const float> samples)
{
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

inline double db(double value)
{
    return value > 0 ? 20 * std::log10(value) : -160;
}

inline float peak(std::span<const float> samples)
{
    float p = 0;
    for (float s : samples)
        p = std::max(p, std::fabs(s));
    return p;
}

// The amplitude of the `frequency` component (a single-bin transform over the slice).
inline double amplitudeAt(std::span<const float> samples, double frequency)
{
    double re = 0, im = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * frequency * double(i) / 48000.0;
        re += samples[i] * std::cos(w);
        im += samples[i] * std::sin(w);
    }
    return 2 * std::hypot(re, im) / double(samples.size());
}

// What most 20 ms windows of a recording show of `measure` (the upper quartile of the
// windows): a window the sound server dropped under load does not pull it down.
template <class Measure> double typicalOfWindows(std::span<const float> samples, Measure measure)
{
    constexpr std::size_t window = 960;
    std::vector<double> values;
    for (std::size_t at = 0; at + window <= samples.size(); at += window)
        values.push_back(measure(samples.subspan(at, window)));
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * 3 / 4];
}

// The amplitude of `frequency` most 20 ms windows show.
inline double typicalAmplitudeAt(std::span<const float> samples, double frequency)
{
    return typicalOfWindows(samples, [frequency](std::span<const float> w) { return amplitudeAt(w, frequency); });
}

inline PlayRequest request(std::string title, std::shared_ptr<const AudioBuffer> buffer)
{
    PlayRequest r;
    r.title = std::move(title);
    r.buffer = std::move(buffer);
    return r;
}

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
    {
        usb = hardware.plug(device("usb-pa", "USB PA", 2));
        makeEngine(true);
    }

    // A new engine on a new simulated stream; `matrix`: whether the matrix mixer can be had.
    void makeEngine(bool matrix)
    {
        engine.reset();
        auto stream = std::make_unique<SimulatedOutputStream>(
            executor, [this](const std::string& uid) { return hardware.idOf(uid) != kAudioNoDevice; });
        output = stream.get();
        engine = std::make_unique<PAEngine>(hardware, std::move(stream), clock, executor,
                                            PAEngine::Options{.tapThread = false, .matrixAvailable = matrix});
        engine->log = [this](const std::string& line) { logs.push_back(line); };
        engine->onEvent = [this](const SystemEventNote& note) { events.push_back(note); };
        engine->onPlaybackStarted = [this](const PlayRequest& r) { started.push_back(r.title); };
        engine->onPlaybackEnded = [this](const PlayRequest& r, PlayOutcome o) { endings.push_back({r.title, o}); };
    }

    static SimulatedDevice device(std::string uid, std::string name, std::int64_t outputs,
                                  std::uint32_t transport = audioTransport::usb)
    {
        SimulatedDevice d;
        d.uid = std::move(uid);
        d.name = std::move(name);
        d.outputChannels = outputs;
        d.transportType = transport;
        d.outputLatencyFrames = 256;
        return d;
    }

    AudioDevice find(const std::string& uid) { return *AudioDevice::find(hardware, uid); }

    // A chain that leaves the level alone: no EQ, no compressor, ceiling 0 dB, level 0 dB.
    static ProcessingChain plainChain()
    {
        ProcessingChain chain = ProcessingChain::flat();
        chain.compressor.enabled = false;
        chain.limiterCeilingDB = 0;
        chain.masterGainDB = 0;
        return chain;
    }

    void pinUSB()
    {
        auto pinned = engine->pin(find("usb-pa"));
        ASSERT_TRUE(pinned.has_value());
        ASSERT_TRUE(engine->isRunning());
    }

    void advance(int milliseconds) { executor.advance(Milliseconds(milliseconds)); }

    // Device channel c of what was rendered from `fromSeconds` on, `seconds` long.
    std::span<const float> recorded(std::size_t channel, double fromSeconds, double seconds) const
    {
        const auto& samples = output->recorded().at(channel);
        const auto from = std::min(samples.size(), std::size_t(fromSeconds * 48000));
        const auto count = std::min(samples.size() - from, std::size_t(seconds * 48000));
        return std::span<const float>(samples).subspan(from, count);
    }

    struct Ending {
        std::string title;
        PlayOutcome outcome;
        bool operator==(const Ending&) const = default;
    };

    FakeClock clock{TimePoint{} + std::chrono::hours(1000)};
    FakeExecutor executor{clock};
    SimulatedAudioHardware hardware;
    AudioObjectID usb = 0;
    SimulatedOutputStream* output = nullptr;
    std::unique_ptr<PAEngine> engine;
    std::vector<std::string> logs;
    std::vector<SystemEventNote> events;
    std::vector<std::string> started;
    std::vector<Ending> endings;
};

} // namespace orvane::test

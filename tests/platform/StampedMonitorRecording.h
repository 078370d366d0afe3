#pragma once
// Records a sink's monitor of the test sound server with the wall-clock time of each sample, so
// that a test or bench can tell when a sound reached the sink: mono float samples, each chunk
// stamped with the time its last sample reached the monitor (read time less the record
// stream's latency). Needs libpulse-simple.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

class StampedMonitorRecording {
public:
    using WallTime = std::chrono::system_clock::time_point;
    static constexpr std::uint32_t kRate = 48000;
    static constexpr std::uint32_t kChunkFrames = 240;

    struct Chunk {
        WallTime lastSampleAt;
        std::vector<float> samples;
    };

    // What the monitor heard from a moment on.
    struct Heard {
        std::optional<WallTime> firstSound;  // the first sample at or after the moment above the threshold
        std::optional<WallTime> soundBefore; // the first sample above it in the quiet time before the moment
    };

    // `source` is the monitor, e.g. "sink.monitor"; false with the reason in `why` when the
    // server refuses the record stream.
    bool start(const std::string& source, std::string& why)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = kChunkFrames * sizeof(float);
        int error = 0;
        simple_ = pa_simple_new(nullptr, "orvane-monitor", PA_STREAM_RECORD, source.c_str(), "stamped monitor", &spec,
                                nullptr, &attr, &error);
        if (!simple_) {
            why = pa_strerror(error);
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

    // Stops recording; the chunks, stamped on one timeline: the monitor delivers its samples at
    // the rate without gaps, while the record stream's latency can be misreported for seconds
    // after it connects (on PulseAudio), so each chunk is placed by its sample count from the
    // median stamp of the later half of the recording.
    std::vector<Chunk> stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (simple_)
            pa_simple_free(simple_);
        simple_ = nullptr;
        if (chunks_.empty())
            return {};
        const auto frame = std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(1.0 / kRate));
        std::vector<WallTime::duration> starts;
        std::int64_t frames = 0;
        for (const auto& chunk : chunks_) {
            frames += std::int64_t(chunk.samples.size());
            starts.push_back(chunk.lastSampleAt.time_since_epoch() - frame * frames);
        }
        const auto later = starts.begin() + std::ptrdiff_t(starts.size() / 2);
        const auto middle = later + (starts.end() - later) / 2;
        std::nth_element(later, middle, starts.end());
        const WallTime start(*middle);
        frames = 0;
        for (auto& chunk : chunks_) {
            frames += std::int64_t(chunk.samples.size());
            chunk.lastSampleAt = start + frame * frames;
        }
        return std::move(chunks_);
    }

    ~StampedMonitorRecording() { stop(); }

    // The first sample above `threshold` at or after `from`, and whether anything sounded in the
    // `quietBefore` before it.
    static Heard listen(const std::vector<Chunk>& chunks, WallTime from, std::chrono::milliseconds quietBefore,
                        float threshold = 1e-4f)
    {
        const auto frame = std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(1.0 / kRate));
        Heard heard;
        for (const auto& chunk : chunks) {
            const auto n = chunk.samples.size();
            for (std::size_t i = 0; i < n; ++i) {
                const WallTime at = chunk.lastSampleAt - frame * std::int64_t(n - 1 - i);
                if (std::fabs(chunk.samples[i]) <= threshold || at < from - quietBefore)
                    continue;
                if (at < from) {
                    if (!heard.soundBefore)
                        heard.soundBefore = at;
                    continue;
                }
                heard.firstSound = at;
                return heard;
            }
        }
        return heard;
    }

private:
    void run()
    {
        std::vector<float> buffer(kChunkFrames);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(simple_, buffer.data(), buffer.size() * sizeof(float), &error) < 0)
                return;
            const WallTime readAt = std::chrono::system_clock::now();
            const pa_usec_t latency = pa_simple_get_latency(simple_, &error);
            chunks_.push_back({readAt - std::chrono::microseconds(latency), buffer});
        }
    }

    pa_simple* simple_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::vector<Chunk> chunks_;
};

} // namespace orvane::test

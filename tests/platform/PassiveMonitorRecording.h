#pragma once
// Records a sink's monitor of the test sound server without keeping the sink awake: the record
// stream is left out when the server decides whether the sink is idle, so the sink suspends
// and resumes as it would with nobody listening. Mono float at 48 kHz; while the sink is
// suspended nothing comes (the recording holds only what the sink played).

#include <pulse/pulseaudio.h>

#include <mutex>
#include <string>
#include <vector>

namespace orvane::test {

class PassiveMonitorRecording {
public:
    static constexpr std::uint32_t kRate = 48000;

    ~PassiveMonitorRecording() { stop(); }

    // `source`: the monitor, e.g. "sink.monitor". False, with the reason in `why`, when the
    // server refuses the stream.
    bool start(const std::string& source, std::string& why)
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_ || pa_threaded_mainloop_start(loop_) < 0) {
            why = "no main loop";
            return false;
        }
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "orvane-passive-monitor");
        pa_context_set_state_callback(context_, &signal, loop_);
        bool ok = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        while (ok && pa_context_get_state(context_) != PA_CONTEXT_READY) {
            ok = PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
            if (ok)
                pa_threaded_mainloop_wait(loop_);
        }
        if (ok) {
            const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
            stream_ = pa_stream_new(context_, "passive monitor", &spec, nullptr);
            pa_stream_set_state_callback(stream_, &streamSignal, loop_);
            pa_stream_set_read_callback(stream_, &read, this);
            pa_buffer_attr attr{};
            attr.maxlength = std::uint32_t(-1);
            attr.fragsize = 480 * sizeof(float);
            attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
            const auto flags = pa_stream_flags_t(PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND | PA_STREAM_ADJUST_LATENCY);
            ok = pa_stream_connect_record(stream_, source.c_str(), &attr, flags) >= 0;
            while (ok && pa_stream_get_state(stream_) != PA_STREAM_READY) {
                ok = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
                if (ok)
                    pa_threaded_mainloop_wait(loop_);
            }
        }
        if (!ok)
            why = pa_strerror(pa_context_errno(context_));
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    // Stops recording; what was recorded.
    std::vector<float> stop()
    {
        if (loop_) {
            pa_threaded_mainloop_lock(loop_);
            if (stream_) {
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
                stream_ = nullptr;
            }
            if (context_) {
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
                context_ = nullptr;
            }
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
        std::lock_guard lock(mutex_);
        return std::move(samples_);
    }

private:
    static void signal(pa_context*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void streamSignal(pa_stream*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void read(pa_stream* s, std::size_t, void* self)
    {
        auto* r = static_cast<PassiveMonitorRecording*>(self);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_peek(s, &data, &bytes) >= 0 && bytes > 0) {
            if (data) {
                const auto* f = static_cast<const float*>(data);
                std::lock_guard lock(r->mutex_);
                r->samples_.insert(r->samples_.end(), f, f + bytes / sizeof(float));
            }
            pa_stream_drop(s);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::mutex mutex_;
    std::vector<float> samples_;
};

} // namespace orvane::test

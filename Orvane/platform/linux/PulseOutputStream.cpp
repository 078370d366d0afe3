#include "Orvane/platform/linux/PulseOutputStream.h"

#include "Orvane/platform/linux/PulseThreadedContext.h"
#include "Orvane/platform/linux/RealtimePriority.h"

#include <QMetaObject>
#include <QObject>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace orvane {
namespace {

// The server buffers, chosen by playing to a null sink on a loaded machine (see the dropout
// bench): the program's ride out compiler load (200 ms ran dry once early in the trial, before
// it was raised to 300); live talk's keep the room's echo short. A cue after a rest and a stop
// are heard at once whatever the program's buffer: the one fills at once, the other drops it.
constexpr double kProgramBufferMilliseconds = 300;
constexpr double kLiveBufferMilliseconds = 20;
constexpr double kRaiseFactor = 1.5;
constexpr double kProgramBufferCeiling = 500;
constexpr double kLiveBufferCeiling = 40;
// The silence ahead of the first sound after a rest: the sink's configured latency and a
// margin, at most the ceiling. A server that reports none (PipeWire) loses nothing there.
constexpr std::uint64_t kWakeLeadMarginUsec = 2'000;
constexpr std::uint64_t kWakeLeadCeilingUsec = 40'000;

} // namespace

struct PulseOutputStream::Impl {
    // One stream serves the PA, the monitor or a preview: the mixer shows where each one plays.
    static constexpr const char* kName = "Orvane";

    PulseOutputStream* owner = nullptr;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string sink;
    std::string sinkDescription; // the device as the desktop's mixer names it
    std::uint32_t sinkIndex = PA_INVALID_INDEX;
    pa_sample_spec sinkSpec{};
    pa_channel_map sinkMap{};
    pa_sample_spec spec{};
    std::atomic<bool> running{false};
    // The buffer grows by half each time the server ran dry, up to a ceiling, and stays grown
    // for the life of the process: a machine that was too busy once may be again.
    std::atomic<int> raises{0};
    std::atomic<double> bufferMilliseconds{0};
    bool realtimeAsked = false;
    // Main loop thread or lock held. Resting: once rest is allowed the stream writes nothing
    // more (draining) until the server has played what it holds, and is corked then.
    bool draining = false;
    bool corked = false;
    bool stopping = false; // set while stop() tears the stream down: no event for that
    // Where in the stream the sound written before the current drain ends, once the server has
    // told (-1 until then): the stream running dry there is the drain's end, even when sound
    // came again before the server's word of it arrived.
    std::int64_t drainEnd = -1;
    // The sink's configured latency as the server last reported it, asked for at each rest.
    std::uint64_t sinkLatencyUsec = 0;
    std::vector<float> interleaved;
    std::unique_ptr<QObject> receiver; // lives on the thread that made the stream
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // Mainloop thread: hands a configuration change to the owner's thread.
    void postConfigurationChange()
    {
        QMetaObject::invokeMethod(
            receiver.get(),
            [owner = owner, alive = alive] {
                if (alive->load())
                    owner->report(StreamEvent::configurationChanged);
            },
            Qt::QueuedConnection);
    }

    // Main thread, lock held: waits for an operation; true when it completed.
    bool wait(pa_operation* op)
    {
        if (!op)
            return false;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
                pa_operation_cancel(op);
                break;
            }
            pa_threaded_mainloop_wait(loop);
        }
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        return done;
    }

    static void operationDone(pa_context*, int, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0);
    }

    static void subscription(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK || index != d->sinkIndex ||
            !d->running.load())
            return;
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
            return; // a removed sink fails the stream, reported there
        if (auto* op = pa_context_get_sink_info_by_index(d->context, index, &Impl::changedSinkInfo, d))
            pa_operation_unref(op);
    }

    static void changedSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (eol || !info || !d->running.load())
            return;
        // The server converts rate and sample format, and a sink may move to the stream's rate
        // when the stream starts; only other channels change what the stream must send.
        if (!pa_channel_map_equal(&info->channel_map, &d->sinkMap)) {
            d->sinkSpec = info->sample_spec;
            d->sinkMap = info->channel_map;
            d->postConfigurationChange();
        }
    }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!eol && info) {
            d->sinkIndex = info->index;
            d->sinkSpec = info->sample_spec;
            d->sinkMap = info->channel_map;
            d->sinkDescription = info->description ? info->description : "";
        }
        pa_threaded_mainloop_signal(d->loop, 0);
    }

    static void streamState(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const auto state = pa_stream_get_state(s);
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && d->running.exchange(false) && !d->stopping)
            d->postConfigurationChange();
        pa_threaded_mainloop_signal(d->loop, 0);
    }

    static void suspended(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        // A sink with nothing to play may be suspended by the server while the stream rests:
        // that is no change of the stream's own.
        if (pa_stream_is_suspended(s) == 1 && d->running.load() && !d->corked && !d->draining)
            d->postConfigurationChange();
    }

    // The server buffer for the stream's latency, in ms: deep enough for the program to ride out
    // a busy machine, short for live talk.
    double targetMilliseconds() const
    {
        const bool live = owner->latency() == OutputLatency::live;
        double ms = live ? kLiveBufferMilliseconds : kProgramBufferMilliseconds;
        for (int i = raises.load(); i > 0; --i)
            ms *= kRaiseFactor;
        return std::min(ms, live ? kLiveBufferCeiling : kProgramBufferCeiling);
    }

    pa_buffer_attr bufferAttr() const
    {
        const double frames = targetMilliseconds() * kSampleRate / 1000;
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(frames) * std::uint32_t(pa_frame_size(&spec));
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        return attr;
    }

    // Main loop thread or lock held: hands the server the buffer for the current latency.
    void applyBuffer()
    {
        const pa_buffer_attr attr = bufferAttr();
        bufferMilliseconds = targetMilliseconds();
        if (stream)
            if (auto* op = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr))
                pa_operation_unref(op);
    }

    // Main loop thread: the server played the buffer dry.
    static void underflow(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (d->draining) {
            d->cork(true); // played out on purpose: the stream rests now
            return;
        }
        const std::int64_t at = pa_stream_get_underflow_index(s);
        if (d->drainEnd >= 0 && at >= 0 && at <= d->drainEnd)
            return; // the drain ran out just before sound came again
        d->drainEnd = -1;
        d->owner->countUnderrun();
        if (d->targetMilliseconds() >=
            (d->owner->latency() == OutputLatency::live ? kLiveBufferCeiling : kProgramBufferCeiling))
            return;
        d->raises.fetch_add(1);
        d->applyBuffer();
        d->postEvent(StreamEvent::bufferRaised);
    }

    // Main loop thread: hands an event to the owner's thread.
    void postEvent(StreamEvent event)
    {
        QMetaObject::invokeMethod(
            receiver.get(),
            [owner = owner, alive = alive, event] {
                if (alive->load())
                    owner->report(event);
            },
            Qt::QueuedConnection);
    }

    // Render thread (the main loop's): no allocation of ours, no waiting, nothing posted.
    static void write(pa_stream* s, std::size_t bytes, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (d->draining || d->corked) {
            // A server that asks for its whole buffer holds nothing more to play.
            const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
            if (d->draining && attr && bytes >= attr->tlength)
                d->cork(true);
            return;
        }
        const std::size_t frameBytes = pa_frame_size(&d->spec);
        while (bytes >= frameBytes) {
            const std::size_t frames = std::min<std::size_t>(bytes / frameBytes, kMaxFrames);
            void* data = nullptr;
            std::size_t size = frames * frameBytes;
            if (pa_stream_begin_write(s, &data, &size) < 0 || !data || size < frameBytes) {
                data = d->interleaved.data();
                size = frames * frameBytes;
            }
            size = std::min(size, frames * frameBytes);
            const auto n = std::uint32_t(size / frameBytes);
            d->owner->pullInterleaved(static_cast<float*>(data), n);
            if (pa_stream_write(s, data, std::size_t(n) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= std::size_t(n) * frameBytes;
        }
    }

    // Lock held (or main loop thread): a corked stream asks for nothing and the server plays
    // nothing of it.
    void cork(bool on)
    {
        if (!stream || corked == on)
            return;
        sendCork(on);
        corked = on;
        owner->setResting(on);
        // How far the sink mixes ahead now, for the next wake.
        if (on)
            if (auto* op = pa_context_get_sink_info_by_index(context, sinkIndex, &Impl::restingSinkInfo, this))
                pa_operation_unref(op);
    }

    // Main loop thread.
    static void restingSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!eol && info && info->index == d->sinkIndex)
            d->sinkLatencyUsec = info->configured_latency;
    }

    // Lock held: writes `bytes` of silence.
    void writeSilence(std::size_t bytes)
    {
        const std::size_t frameBytes = pa_frame_size(&spec);
        const std::size_t chunk = std::min(bytes, interleaved.size() * sizeof(float)) / frameBytes * frameBytes;
        std::fill_n(interleaved.begin(), chunk / sizeof(float), 0.0f);
        while (bytes >= frameBytes) {
            const std::size_t n = std::min(bytes / frameBytes * frameBytes, chunk);
            if (pa_stream_write(stream, interleaved.data(), n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            bytes -= n;
        }
    }

    void sendCork(bool on)
    {
        if (auto* op = pa_stream_cork(stream, on ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
    }

    // Lock held: drops what the server holds of the stream and fills its buffer again at once
    // with what renders now. Corked around it, the server plays nothing of the stream while the
    // buffer is empty: no hole inside what follows, and no underrun reported for it.
    void dropBuffered()
    {
        if (!stream || corked || draining || pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        sendCork(true);
        if (auto* op = pa_stream_flush(stream, nullptr, nullptr))
            pa_operation_unref(op);
        // The server asks for the dropped bytes too; what is written here counts against that.
        const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream);
        write(stream, attr ? attr->tlength : bufferAttr().tlength, this);
        sendCork(false);
    }

    // Lock held (or main loop thread): the stream writes nothing more and rests once the server
    // has played what it holds. Asks where that ends.
    void beginDrain()
    {
        draining = true;
        drainEnd = -1;
        if (stream && pa_stream_get_state(stream) == PA_STREAM_READY)
            if (auto* op = pa_stream_update_timing_info(stream, &Impl::drainTimed, this))
                pa_operation_unref(op);
    }

    // Main loop thread. The write index is the server's, with what was written since it was
    // asked for added: right only while nothing was written since, that is while draining.
    static void drainTimed(pa_stream* s, int success, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const pa_timing_info* timing = success ? pa_stream_get_timing_info(s) : nullptr;
        if (d->stream == s && d->draining && timing && !timing->write_index_corrupt)
            d->drainEnd = timing->write_index;
    }

    // Lock held: the stream listens again. Its server buffer is empty (or partly played out):
    // it is filled at once, so the first sound is heard after the server's own latency rather
    // than after a buffer of silence. The sink has mixed up to its latency ahead without the
    // stream and takes that span back to mix the stream in; what the stream writes first over
    // the span can be lost (PulseAudio loses it), so the fill starts with that much silence.
    void wakeFromRest()
    {
        draining = false;
        cork(false);
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        std::size_t writable = pa_stream_writable_size(stream);
        if (writable == std::size_t(-1) || writable == 0)
            return;
        const std::uint64_t leadUsec =
            sinkLatencyUsec > 0 ? std::min(sinkLatencyUsec + kWakeLeadMarginUsec, kWakeLeadCeilingUsec) : 0;
        const std::size_t lead = std::min(pa_usec_to_bytes(leadUsec, &spec), writable / 2);
        writeSilence(lead);
        write(stream, writable - lead, this);
    }

    // Lock held: asks for the pinned sink's changes.
    void subscribe()
    {
        pa_context_set_subscribe_callback(context, &Impl::subscription, this);
        wait(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK, &Impl::operationDone, this));
    }

    // Lock held: a connection whose server went away is replaced by a new one, so that the
    // stream plays again once the server is back.
    bool reconnectIfLost()
    {
        if (contextReady(context))
            return true;
        teardown();
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        if (!reconnectThreadedContext(loop, context, kName, nullptr))
            return false;
        subscribe();
        return true;
    }

    // Lock held.
    void teardown()
    {
        if (!stream)
            return;
        stopping = true;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        running = false;
        draining = false;
        corked = false;
        drainEnd = -1;
        owner->setResting(false);
        stopping = false;
    }
};

namespace {

OSStatus statusOf(int error)
{
    switch (error) {
    case PA_ERR_NOENTITY:
        return audioStatus::badDevice;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
        return audioStatus::notRunning;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return audioStatus::illegalOperation;
    default:
        return audioStatus::unspecified;
    }
}

} // namespace

PulseOutputStream::PulseOutputStream() : d(std::make_unique<Impl>())
{
    d->owner = this;
}

std::unique_ptr<PulseOutputStream> PulseOutputStream::connect(std::string* why)
{
    std::unique_ptr<PulseOutputStream> out(new PulseOutputStream);
    Impl& d = *out->d;
    d.receiver = std::make_unique<QObject>();
    if (!connectThreadedContext(d.loop, d.context, Impl::kName, why))
        return nullptr;
    d.subscribe();
    pa_threaded_mainloop_unlock(d.loop);
    return out;
}

PulseOutputStream::~PulseOutputStream()
{
    d->alive->store(false);
    closeThreadedContext(d->loop, d->context, [this] {
        d->teardown();
        if (d->context)
            pa_context_set_subscribe_callback(d->context, nullptr, nullptr);
    });
}

HardwareResult<void> PulseOutputStream::open(const std::string& uid, std::uint32_t deviceChannels)
{
    pa_threaded_mainloop_lock(d->loop);
    d->teardown();
    d->sinkIndex = PA_INVALID_INDEX;
    if (!d->reconnectIfLost()) {
        pa_threaded_mainloop_unlock(d->loop);
        return std::unexpected(audioStatus::notRunning);
    }
    const bool done = d->wait(pa_context_get_sink_info_by_name(d->context, uid.c_str(), &Impl::sinkInfo, d.get()));
    if (!done || d->sinkIndex == PA_INVALID_INDEX) {
        const OSStatus status =
            PA_CONTEXT_IS_GOOD(pa_context_get_state(d->context)) ? audioStatus::badDevice : audioStatus::notRunning;
        pa_threaded_mainloop_unlock(d->loop);
        return std::unexpected(status);
    }
    d->sink = uid;
    std::uint32_t channels = d->sinkSpec.channels;
    if (channels == 0 || channels > kMaxChannels) {
        channels = std::min(std::max<std::uint32_t>(deviceChannels, 1), kMaxChannels);
        pa_channel_map_init_extend(&d->sinkMap, channels, PA_CHANNEL_MAP_AUX);
    }
    d->spec = pa_sample_spec{PA_SAMPLE_FLOAT32NE, std::uint32_t(kSampleRate), std::uint8_t(channels)};
    d->interleaved.assign(std::size_t(kMaxFrames) * channels, 0.0f);
    bind(uid, channels);
    pa_threaded_mainloop_unlock(d->loop);
    return {};
}

HardwareResult<void> PulseOutputStream::start()
{
    // The main loop's thread feeds the device: real-time priority where the system grants it.
    raiseLoopToRealtimeOnce(d->loop, d->realtimeAsked);
    pa_threaded_mainloop_lock(d->loop);
    d->teardown();
    if (d->sink.empty()) {
        pa_threaded_mainloop_unlock(d->loop);
        return std::unexpected(audioStatus::illegalOperation);
    }
    const std::string name = "Orvane \u2192 " + (d->sinkDescription.empty() ? d->sink : d->sinkDescription);
    d->stream = pa_stream_new(d->context, name.c_str(), &d->spec, &d->sinkMap);
    if (!d->stream) {
        const OSStatus status = statusOf(pa_context_errno(d->context));
        pa_threaded_mainloop_unlock(d->loop);
        return std::unexpected(status);
    }
    pa_stream_set_state_callback(d->stream, &Impl::streamState, d.get());
    pa_stream_set_write_callback(d->stream, &Impl::write, d.get());
    pa_stream_set_underflow_callback(d->stream, &Impl::underflow, d.get());
    pa_stream_set_suspended_callback(d->stream, &Impl::suspended, d.get());

    const pa_buffer_attr attr = d->bufferAttr();
    d->bufferMilliseconds = d->targetMilliseconds();
    const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(d->stream, d->sink.c_str(), &attr, flags, nullptr, nullptr) < 0) {
        const OSStatus status = statusOf(pa_context_errno(d->context));
        d->teardown();
        pa_threaded_mainloop_unlock(d->loop);
        return std::unexpected(status);
    }
    if (!waitForStreamReady(d->loop, d->stream)) {
        const OSStatus status = statusOf(pa_context_errno(d->context));
        d->teardown();
        pa_threaded_mainloop_unlock(d->loop);
        return std::unexpected(status);
    }
    d->running = true;
    if (restAllowed())
        d->beginDrain();
    pa_threaded_mainloop_unlock(d->loop);
    return {};
}

void PulseOutputStream::stop()
{
    pa_threaded_mainloop_lock(d->loop);
    d->teardown();
    pa_threaded_mainloop_unlock(d->loop);
}

bool PulseOutputStream::isRunning() const
{
    return d->running.load();
}

void PulseOutputStream::setLatency(OutputLatency latency)
{
    if (latency == this->latency())
        return;
    AudioOutputStream::setLatency(latency);
    pa_threaded_mainloop_lock(d->loop);
    d->applyBuffer();
    pa_threaded_mainloop_unlock(d->loop);
}

void PulseOutputStream::setRestAllowed(bool allowed)
{
    if (allowed == restAllowed())
        return;
    AudioOutputStream::setRestAllowed(allowed);
    pa_threaded_mainloop_lock(d->loop);
    if (d->stream) {
        if (allowed)
            d->beginDrain();
        else
            d->wakeFromRest();
    }
    pa_threaded_mainloop_unlock(d->loop);
}

void PulseOutputStream::flush()
{
    pa_threaded_mainloop_lock(d->loop);
    d->dropBuffered();
    pa_threaded_mainloop_unlock(d->loop);
}

double PulseOutputStream::bufferMilliseconds() const
{
    return d->bufferMilliseconds.load();
}

} // namespace orvane

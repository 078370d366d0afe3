#include "Orvane/platform/linux/PulseOutputStream.h"

#include "Orvane/platform/linux/PulseStreamConnection.h"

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

    // Where the stream is in its cycle. Transitions (lock held or on the loop's thread):
    //   stopped  -start->        opening   (asked of the server; nothing waits for its answer)
    //   opening  -ready->        playing   (the server took the stream; it drains at once when
    //                                       rest is allowed)
    //   opening  -give up->      stopped   (refused, or no answer by the deadline: startFailed)
    //   playing  -beginDrain->   draining  (rest allowed: nothing more is written)
    //   draining -rest->         resting   (the server played out what it held: corked)
    //   draining | resting -wake-> playing (rest no longer allowed: uncorked and filled at once)
    //   any      -teardown->     stopped
    enum class Phase { stopped, opening, playing, draining, resting };

    // How far an open or start that has not finished is (lock held): the sink asked for, the sink
    // known, the stream handed to the server. Each step gives up at the connection's deadline.
    enum class Opening { idle, lookingUp, found, connecting };

    PulseOutputStream* owner = nullptr;
    PulseStreamConnection connection{kName};
    pa_stream* stream = nullptr;
    std::string sink;
    std::string sinkDescription; // the device as the desktop's mixer names it
    std::uint32_t sinkIndex = PA_INVALID_INDEX;
    pa_sample_spec sinkSpec{};
    pa_channel_map sinkMap{};
    pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, std::uint32_t(kSampleRate), 2}; // the sink's channels once known
    std::atomic<Phase> phase{Phase::stopped};
    Opening opening = Opening::idle;
    int attempt = 0; // voids what an older open left on its way to the main thread
    pa_operation* lookup = nullptr;
    bool startWanted = false;
    bool restWanted = false;
    pa_context* subscribed = nullptr; // the connection the sink's changes are asked of
    // The buffer grows by half each time the server ran dry, up to a ceiling, and stays grown
    // for the life of the process: a machine that was too busy once may be again. A raise is
    // handed to the server when the stream next rests, never while it plays: the server
    // re-buffers a stream whose buffer changes, which would silence the sink.
    std::atomic<int> raises{0};
    int raisesApplied = 0;
    std::atomic<double> bufferMilliseconds{0};
    // Bytes written to the stream so far, and how far the server's index of the stream is ahead
    // of that count (learnt at each drain: a flush moves the server's index).
    std::int64_t written = 0;
    std::int64_t serverOffset = 0;
    bool serverOffsetKnown = false;
    // Where the sound written before the current drain ends, in written bytes (-1 when no drain
    // is in question), and where the fill that woke the stream from it ends: the stream running
    // dry before that fill was played out is the drain's end, even when sound came again before
    // the server's word of it arrived (the server says where it ran dry, a little after it).
    std::int64_t drainEnd = -1;
    std::int64_t wakeFillEnd = -1;
    // The sink's configured latency as the server last reported it, asked for at each rest.
    std::uint64_t sinkLatencyUsec = 0;
    std::vector<float> interleaved;
    std::unique_ptr<QObject> receiver; // lives on the thread that made the stream
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    pa_context* context() const { return connection.context(); }
    bool running() const { return phase.load() != Phase::stopped; }

    // Loop thread: hands an event to the owner's thread.
    void post(StreamEvent event, double value = 0)
    {
        QMetaObject::invokeMethod(
            receiver.get(),
            [owner = owner, alive = alive, event, value] {
                if (alive->load())
                    owner->report(event, value);
            },
            Qt::QueuedConnection);
    }

    // Lock held: the opening of `attempt` gave up; the owner hears why on its thread.
    void giveUp(int of, OSStatus status)
    {
        if (of != attempt || opening == Opening::idle)
            return;
        const bool wasStarting = startWanted;
        cancelOpening();
        teardown();
        opening = Opening::idle;
        startWanted = false;
        if (!wasStarting)
            return; // open alone: start asks again
        QMetaObject::invokeMethod(
            receiver.get(),
            [owner = owner, alive = alive, status] {
                if (alive->load())
                    owner->reportStartFailed(status);
            },
            Qt::QueuedConnection);
    }

    // Lock held: forgets what an opening has asked of the server.
    void cancelOpening()
    {
        connection.disarmDeadline();
        connection.cancelReady(true);
        if (lookup) {
            pa_operation_cancel(lookup);
            pa_operation_unref(lookup);
            lookup = nullptr;
        }
    }

    // Lock held: asks for the sink (once the connection is up, a new one if it went away), and
    // gives up at the deadline.
    void lookUp()
    {
        const int of = ++attempt;
        opening = Opening::lookingUp;
        sinkIndex = PA_INVALID_INDEX;
        connection.armDeadline([this, of] { giveUp(of, audioStatus::notRunning); });
        connection.whenReady([this, of](bool ready) {
            if (of != attempt)
                return;
            if (!ready) {
                giveUp(of, audioStatus::notRunning);
                return;
            }
            if (subscribed != context())
                subscribe();
            lookup = pa_context_get_sink_info_by_name(context(), sink.c_str(), &Impl::openedSinkInfo, this);
            if (!lookup)
                giveUp(of, connection.lastStatus());
        });
    }

    // Loop thread: the sink's answer to lookUp.
    static void openedSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!eol && info) {
            d->sinkIndex = info->index;
            d->sinkSpec = info->sample_spec;
            d->sinkMap = info->channel_map;
            d->sinkDescription = info->description ? info->description : "";
            return;
        }
        if (d->lookup) {
            pa_operation_unref(d->lookup);
            d->lookup = nullptr;
        }
        const int of = d->attempt;
        if (d->sinkIndex == PA_INVALID_INDEX) {
            d->giveUp(of,
                      PA_CONTEXT_IS_GOOD(pa_context_get_state(c)) ? audioStatus::badDevice : audioStatus::notRunning);
            return;
        }
        // The channels are bound on the owner's thread, before the stream is made.
        QMetaObject::invokeMethod(
            d->receiver.get(),
            [d, alive = d->alive, of] {
                if (alive->load())
                    d->sinkFound(of);
            },
            Qt::QueuedConnection);
    }

    // Owner's thread: binds the sink's channels, and hands the stream to the server when start
    // asked for it.
    void sinkFound(int of)
    {
        PulseStreamConnection::Locked locked(connection);
        if (of != attempt || opening != Opening::lookingUp)
            return;
        connection.disarmDeadline();
        opening = Opening::found;
        std::uint32_t channels = sinkSpec.channels;
        if (channels == 0 || channels > kMaxChannels) {
            channels = std::min(std::max<std::uint32_t>(owner->deviceChannels(), 1), kMaxChannels);
            pa_channel_map_init_extend(&sinkMap, channels, PA_CHANNEL_MAP_AUX);
        }
        spec = pa_sample_spec{PA_SAMPLE_FLOAT32NE, std::uint32_t(kSampleRate), std::uint8_t(channels)};
        interleaved.assign(std::size_t(kMaxFrames) * channels, 0.0f);
        if (channels != owner->deviceChannels())
            owner->bind(sink, channels);
        if (startWanted)
            connectStream();
    }

    // Lock held, the sink found: hands the stream to the server. It plays once the server has
    // taken it (streamState), or the opening gives up at the deadline.
    void connectStream()
    {
        if (!context() || pa_context_get_state(context()) != PA_CONTEXT_READY) {
            lookUp(); // the server went away since: ask again on a new connection
            return;
        }
        const int of = attempt;
        const std::string name = "Orvane \u2192 " + (sinkDescription.empty() ? sink : sinkDescription);
        stream = pa_stream_new(context(), name.c_str(), &spec, &sinkMap);
        if (!stream) {
            giveUp(of, connection.lastStatus());
            return;
        }
        pa_stream_set_state_callback(stream, &Impl::streamState, this);
        pa_stream_set_write_callback(stream, &Impl::write, this);
        pa_stream_set_underflow_callback(stream, &Impl::underflow, this);
        raisesApplied = raises.load();
        const pa_buffer_attr attr = bufferAttr();
        bufferMilliseconds = targetMilliseconds(raisesApplied);
        opening = Opening::connecting;
        phase = Phase::opening;
        connection.armDeadline([this, of] { giveUp(of, audioStatus::notRunning); });
        const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream, sink.c_str(), &attr, flags, nullptr, nullptr) < 0)
            giveUp(of, connection.lastStatus());
    }

    static void subscription(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK || index != d->sinkIndex ||
            !d->running())
            return;
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
            return; // a removed sink fails the stream, reported there
        if (auto* op = pa_context_get_sink_info_by_index(d->context(), index, &Impl::changedSinkInfo, d))
            pa_operation_unref(op);
    }

    static void changedSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (eol || !info || !d->running())
            return;
        // The server converts rate and sample format, and a sink may change its rate as it
        // suspends, resumes or takes a stream; only other channels change what the stream must
        // send. A new rate is told as such: the stream plays on.
        if (!pa_channel_map_equal(&info->channel_map, &d->sinkMap)) {
            d->sinkSpec = info->sample_spec;
            d->sinkMap = info->channel_map;
            d->post(StreamEvent::configurationChanged);
            return;
        }
        d->followRate(info->sample_spec.rate);
    }

    // Loop thread or lock held: the sink runs at `rate` now; the owner hears of a new one.
    void followRate(std::uint32_t rate)
    {
        if (rate == 0 || rate == sinkSpec.rate)
            return;
        sinkSpec.rate = rate;
        post(StreamEvent::rateChanged, double(rate));
    }

    static void streamState(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const auto state = pa_stream_get_state(s);
        // opening -> playing as the server takes the stream, before its first request for sound.
        Phase opening = Phase::opening;
        if (state == PA_STREAM_READY && d->phase.compare_exchange_strong(opening, Phase::playing)) {
            d->connection.disarmDeadline();
            d->opening = Opening::found;
            if (d->restWanted)
                d->beginDrain();
            d->post(StreamEvent::started);
        }
        if (!PA_STREAM_IS_GOOD(state) && d->phase.load() == Phase::opening) {
            d->giveUp(d->attempt, d->connection.lastStatus());
            return;
        }
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) &&
            d->phase.exchange(Phase::stopped) != Phase::stopped) {
            d->owner->setResting(false);
            d->post(StreamEvent::configurationChanged);
        }
        PulseStreamConnection::signal(d->connection.loop());
    }

    // The server buffer for the stream's latency, in ms: deep enough for the program to ride out
    // a busy machine, short for live talk.
    double targetMilliseconds(int raised) const
    {
        const bool live = owner->latency() == OutputLatency::live;
        double ms = live ? kLiveBufferMilliseconds : kProgramBufferMilliseconds;
        for (int i = raised; i > 0; --i)
            ms *= kRaiseFactor;
        return std::min(ms, live ? kLiveBufferCeiling : kProgramBufferCeiling);
    }
    double ceiling() const
    {
        return owner->latency() == OutputLatency::live ? kLiveBufferCeiling : kProgramBufferCeiling;
    }

    pa_buffer_attr bufferAttr() const
    {
        const auto frameBytes = std::uint32_t(pa_frame_size(&spec));
        const auto bytes = [&](double ms) { return std::uint32_t(ms * kSampleRate / 1000) * frameBytes; };
        const double target = targetMilliseconds(raisesApplied);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = bytes(target);
        // The server's default: it plays the stream again once the whole buffer is in. A
        // smaller start keeps PulseAudio from reporting the end of a drain in time.
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(-1);
        return attr;
    }

    // Lock held or loop thread: hands the server the buffer for the current latency and the
    // raises so far.
    void applyBuffer()
    {
        raisesApplied = raises.load();
        const pa_buffer_attr attr = bufferAttr();
        bufferMilliseconds = targetMilliseconds(raisesApplied);
        if (stream)
            if (auto* op = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr))
                pa_operation_unref(op);
    }

    // Loop thread: the server played the buffer dry.
    static void underflow(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (d->phase.load() == Phase::draining) {
            d->rest(); // played out on purpose
            return;
        }
        if (d->phase.load() != Phase::playing)
            return;
        const std::int64_t at = pa_stream_get_underflow_index(s);
        const std::int64_t end = std::max(d->drainEnd, d->wakeFillEnd);
        if (d->drainEnd >= 0 && d->serverOffsetKnown && at >= 0 && at - d->serverOffset <= end)
            return; // the drain ran out just before sound came again
        d->drainEnd = -1;
        d->owner->countUnderrun();
        if (d->targetMilliseconds(d->raises.load()) >= d->ceiling())
            return;
        const int raised = d->raises.fetch_add(1) + 1;
        d->post(StreamEvent::bufferRaised, d->targetMilliseconds(raised));
    }

    // Render thread (the main loop's): no allocation of ours, no waiting, nothing posted.
    static void write(pa_stream* s, std::size_t bytes, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const Phase now = d->phase.load();
        if (now != Phase::playing) {
            // A server that asks for its whole buffer holds nothing more to play.
            const pa_buffer_attr* attr = pa_stream_get_buffer_attr(s);
            if (now == Phase::draining && attr && bytes >= attr->tlength)
                d->rest();
            return;
        }
        d->render(s, bytes);
    }

    // Render thread or lock held: renders and writes `bytes`.
    void render(pa_stream* s, std::size_t bytes)
    {
        const std::size_t frameBytes = pa_frame_size(&spec);
        while (bytes >= frameBytes) {
            const std::size_t frames = std::min<std::size_t>(bytes / frameBytes, kMaxFrames);
            void* data = nullptr;
            std::size_t size = frames * frameBytes;
            if (pa_stream_begin_write(s, &data, &size) < 0 || !data || size < frameBytes) {
                data = interleaved.data();
                size = frames * frameBytes;
            }
            size = std::min(size, frames * frameBytes);
            const auto n = std::uint32_t(size / frameBytes);
            owner->pullInterleaved(static_cast<float*>(data), n);
            if (pa_stream_write(s, data, std::size_t(n) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            written += std::int64_t(n) * std::int64_t(frameBytes);
            bytes -= std::size_t(n) * frameBytes;
        }
    }

    void sendCork(bool on)
    {
        if (auto* op = pa_stream_cork(stream, on ? 1 : 0, nullptr, nullptr))
            pa_operation_unref(op);
    }

    // Lock held or loop thread. playing -> draining: the stream writes nothing more and rests
    // once the server has played what it holds. Asks where that ends.
    void beginDrain()
    {
        if (phase.load() != Phase::playing)
            return;
        phase = Phase::draining;
        drainEnd = written;
        wakeFillEnd = -1;
        serverOffsetKnown = false;
        if (stream && pa_stream_get_state(stream) == PA_STREAM_READY)
            if (auto* op = pa_stream_update_timing_info(stream, &Impl::drainTimed, this))
                pa_operation_unref(op);
    }

    // Loop thread. The write index is the server's, with what was written since it was asked
    // for added: the server's index for what has been written so far, whenever the reply comes.
    static void drainTimed(pa_stream* s, int success, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const pa_timing_info* timing = success ? pa_stream_get_timing_info(s) : nullptr;
        if (d->stream == s && timing && !timing->write_index_corrupt) {
            d->serverOffset = timing->write_index - d->written;
            d->serverOffsetKnown = true;
        }
    }

    // Lock held or loop thread. draining -> resting: corked, the server asks for nothing and
    // plays nothing of the stream. A raise of the buffer goes to the server now; and how far
    // the sink mixes ahead is asked for, for the next wake.
    void rest()
    {
        if (!stream || phase.load() != Phase::draining)
            return;
        sendCork(true);
        phase = Phase::resting;
        owner->setResting(true);
        if (raisesApplied != raises.load())
            applyBuffer();
        if (auto* op = pa_context_get_sink_info_by_index(context(), sinkIndex, &Impl::restingSinkInfo, this))
            pa_operation_unref(op);
    }

    // Loop thread.
    static void restingSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!eol && info && info->index == d->sinkIndex) {
            d->sinkLatencyUsec = info->configured_latency;
            d->followRate(info->sample_spec.rate);
        }
    }

    // Lock held. draining | resting -> playing: the stream listens again. Its server buffer is
    // empty (or partly played out): it is filled at once, so the first sound is heard after the
    // server's own latency rather than after a buffer of silence. A resting stream's buffer is
    // empty whatever the server has asked for so far (its requests for the last of the drain may
    // still be on their way): it is filled to its whole target, so that a cue that fits in the
    // buffer is all with the server at once and a busy machine that holds back the loop's thread
    // after the wake cannot cut it. The sink has mixed up to its latency ahead without the stream
    // and takes that span back to mix the stream in; what the stream writes first over the span
    // can be lost (PulseAudio loses it), so the fill starts with that much silence.
    void wake()
    {
        const Phase was = phase.load();
        if (was != Phase::draining && was != Phase::resting)
            return;
        phase = Phase::playing;
        if (was == Phase::resting) {
            sendCork(false);
            owner->setResting(false);
        }
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        std::size_t writable = pa_stream_writable_size(stream);
        if (writable == std::size_t(-1))
            return;
        if (was == Phase::resting)
            writable = std::max<std::size_t>(writable, bufferAttr().tlength);
        if (writable == 0)
            return;
        const std::uint64_t leadUsec =
            sinkLatencyUsec > 0 ? std::min(sinkLatencyUsec + kWakeLeadMarginUsec, kWakeLeadCeilingUsec) : 0;
        const std::size_t lead = std::min(pa_usec_to_bytes(leadUsec, &spec), writable / 2);
        writeSilence(lead);
        render(stream, writable - lead);
        wakeFillEnd = written;
    }

    // Lock held: writes `bytes` of silence.
    void writeSilence(std::size_t bytes)
    {
        const std::size_t frameBytes = pa_frame_size(&spec);
        const std::size_t chunk = std::min(bytes, interleaved.size() * sizeof(float)) / frameBytes * frameBytes;
        std::fill_n(interleaved.begin(), chunk / sizeof(float), 0.0f);
        while (bytes >= frameBytes && chunk > 0) {
            const std::size_t n = std::min(bytes / frameBytes * frameBytes, chunk);
            if (pa_stream_write(stream, interleaved.data(), n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            written += std::int64_t(n);
            bytes -= n;
        }
    }

    // Lock held: drops what the server holds of the stream and fills its buffer again at once
    // with what renders now. Corked around it, the server plays nothing of the stream while the
    // buffer is empty: no hole inside what follows, and no underrun reported for it.
    void dropBuffered()
    {
        if (!stream || phase.load() != Phase::playing || pa_stream_get_state(stream) != PA_STREAM_READY)
            return;
        sendCork(true);
        if (auto* op = pa_stream_flush(stream, nullptr, nullptr))
            pa_operation_unref(op);
        drainEnd = -1;
        serverOffsetKnown = false;
        // The server asks for the dropped bytes too; what is written here counts against that.
        const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream);
        render(stream, attr ? attr->tlength : bufferAttr().tlength);
        sendCork(false);
    }

    // Lock held: asks for the pinned sink's changes.
    void subscribe()
    {
        subscribed = context();
        pa_context_set_subscribe_callback(context(), &Impl::subscription, this);
        if (auto* op = pa_context_subscribe(context(), PA_SUBSCRIPTION_MASK_SINK, nullptr, nullptr))
            pa_operation_unref(op);
    }

    // Lock held. any -> stopped.
    void teardown()
    {
        phase = Phase::stopped;
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        phase = Phase::stopped;
        written = 0;
        serverOffsetKnown = false;
        drainEnd = -1;
        wakeFillEnd = -1;
        owner->setResting(false);
    }
};

PulseOutputStream::PulseOutputStream() : d(std::make_unique<Impl>())
{
    d->owner = this;
}

std::unique_ptr<PulseOutputStream> PulseOutputStream::connect(std::string* why)
{
    std::unique_ptr<PulseOutputStream> out(new PulseOutputStream);
    Impl& d = *out->d;
    d.receiver = std::make_unique<QObject>();
    if (!d.connection.begin(why))
        return nullptr;
    return out;
}

PulseOutputStream::~PulseOutputStream()
{
    d->alive->store(false);
    d->connection.close([this] {
        d->cancelOpening();
        d->teardown();
        if (d->context())
            pa_context_set_subscribe_callback(d->context(), nullptr, nullptr);
    });
}

HardwareResult<void> PulseOutputStream::open(const std::string& uid, std::uint32_t deviceChannels)
{
    PulseStreamConnection::Locked locked(d->connection);
    d->cancelOpening();
    d->teardown();
    d->startWanted = false;
    d->sink = uid;
    d->sinkDescription.clear();
    // Bound now with what the caller knows of the device; the sink's own channels, when the
    // server names them, replace that before the stream is made.
    const std::uint32_t channels = std::min(std::max<std::uint32_t>(deviceChannels, 1), kMaxChannels);
    bind(uid, channels);
    d->spec = pa_sample_spec{PA_SAMPLE_FLOAT32NE, std::uint32_t(kSampleRate), std::uint8_t(channels)};
    d->lookUp();
    return {};
}

HardwareResult<void> PulseOutputStream::start()
{
    // The main loop's thread feeds the device: real-time priority where the system grants it.
    d->connection.raiseLoopToRealtime();
    PulseStreamConnection::Locked locked(d->connection);
    if (d->opening == Impl::Opening::connecting) {
        d->connection.disarmDeadline();
        d->opening = Impl::Opening::found;
    }
    d->teardown();
    if (d->sink.empty())
        return std::unexpected(audioStatus::illegalOperation);
    d->startWanted = true;
    d->phase = Impl::Phase::opening;
    d->bufferMilliseconds = d->targetMilliseconds(d->raises.load());
    if (d->opening == Impl::Opening::found)
        d->connectStream();
    else if (d->opening == Impl::Opening::idle)
        d->lookUp();
    return {};
}

void PulseOutputStream::stop()
{
    PulseStreamConnection::Locked locked(d->connection);
    if (d->opening == Impl::Opening::connecting) {
        d->connection.disarmDeadline();
        d->opening = Impl::Opening::found;
    } else if (d->opening == Impl::Opening::lookingUp) {
        d->cancelOpening();
        d->opening = Impl::Opening::idle;
    }
    d->startWanted = false;
    d->teardown();
}

bool PulseOutputStream::isRunning() const
{
    return d->running();
}

void PulseOutputStream::setLatency(OutputLatency latency)
{
    if (latency == this->latency())
        return;
    AudioOutputStream::setLatency(latency);
    PulseStreamConnection::Locked locked(d->connection);
    d->applyBuffer();
}

void PulseOutputStream::setRestAllowed(bool allowed)
{
    if (allowed == restAllowed())
        return;
    AudioOutputStream::setRestAllowed(allowed);
    PulseStreamConnection::Locked locked(d->connection);
    d->restWanted = allowed;
    if (allowed)
        d->beginDrain();
    else
        d->wake();
}

void PulseOutputStream::flush()
{
    PulseStreamConnection::Locked locked(d->connection);
    d->dropBuffered();
}

bool PulseOutputStream::opening() const
{
    return d->phase.load() == Impl::Phase::opening;
}

double PulseOutputStream::bufferMilliseconds() const
{
    return d->bufferMilliseconds.load();
}

} // namespace orvane

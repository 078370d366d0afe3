#include "Orvane/platform/linux/PulseInputStream.h"

#include "Orvane/platform/linux/PulseCardSource.h"
#include "Orvane/platform/linux/PulseStreamConnection.h"

#include <QMetaObject>
#include <QObject>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

namespace orvane {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kMaxChannels = 32;
constexpr std::size_t kMaxFrames = 4096; // per delivery; longer fragments go in parts
constexpr std::uint32_t kFragmentFrames = 240;

} // namespace

struct PulseInputStream::Impl {
    static constexpr const char* kName = "Orvane microphone";

    // Where the stream is (lock held or on the loop's thread):
    //   stopped -start->    opening (asked of the server; nothing waits for its answer)
    //   opening -ready->    running (the server took the stream: started)
    //   opening -give up->  stopped (refused, or no answer by the deadline: startFailed)
    //   running -failed->   stopped (configurationChanged)
    //   any     -teardown-> stopped
    enum class Phase { stopped, opening, running };

    PulseInputStream* owner = nullptr;
    PulseStreamConnection connection{kName};
    pa_stream* stream = nullptr;
    std::string uid;    // what open was given
    std::string source; // the source found for it
    pa_channel_map map{};
    std::uint32_t channels = 0;                    // the stream's, lock held or loop thread
    std::atomic<std::uint32_t> startedChannels{0}; // told to the owner once started
    std::atomic<Phase> phase{Phase::stopped};
    // Voids what an older start left on its way (written on the owner's thread, lock held).
    int attempt = 0;
    std::vector<std::vector<float>> buffers; // one per channel, kMaxFrames each
    std::vector<const float*> pointers;
    std::unique_ptr<QObject> receiver; // lives on the thread that made the stream
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // What the server said of the sink and the sources while the stream opens.
    struct Found {
        bool any = false;
        std::uint32_t monitorOf = PA_INVALID_INDEX;
        std::string name;
        std::uint32_t channels = 0;
        pa_channel_map map{};
        std::map<std::string, std::string> properties;
    };
    Found sink;
    std::vector<Found> sources;

    pa_context* context() const { return connection.context(); }

    // Runs `task` on the owner's thread unless the stream is gone or a later start replaced
    // attempt `of` by then.
    template <class Task> void post(int of, Task task)
    {
        QMetaObject::invokeMethod(
            receiver.get(),
            [d = this, alive = alive, of, task = std::move(task)] {
                if (alive->load() && of == d->attempt)
                    task(*d->owner);
            },
            Qt::QueuedConnection);
    }

    // Lock held: the opening of `of` gave up; the owner hears why on its thread.
    void giveUp(int of, OSStatus status)
    {
        if (of != attempt || phase.load() != Phase::opening)
            return;
        connection.cancelOpening();
        teardown();
        post(of, [status](PulseInputStream& owner) { owner.reportStartFailed(status); });
    }

    // Lock held: asks for the sink named by the uid, then for the sources (once the connection
    // is up, a new one if it went away), and gives up at the deadline.
    void lookUp(int of)
    {
        phase = Phase::opening;
        sink = {};
        sources.clear();
        connection.armDeadline([this, of] { giveUp(of, audioStatus::notRunning); });
        connection.whenReady([this, of](bool ready) {
            if (of != attempt)
                return;
            if (!ready) {
                giveUp(of, audioStatus::notRunning);
                return;
            }
            auto* op = pa_context_get_sink_info_by_name(context(), uid.c_str(), &Impl::sinkInfo, this);
            connection.holdLookup(op);
            if (!op)
                giveUp(of, connection.lastStatus());
        });
    }

    // Loop thread: the sink's answer (none when the uid names a source).
    static void sinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!eol && info) {
            d->sink.any = true;
            d->sink.name = info->name ? info->name : "";
            d->sink.properties = readProperties(info->proplist);
            return;
        }
        d->connection.endLookup(false);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) {
            d->giveUp(d->attempt, audioStatus::notRunning);
            return;
        }
        auto* op = pa_context_get_source_info_list(c, &Impl::sourceInfo, d);
        d->connection.holdLookup(op);
        if (!op)
            d->giveUp(d->attempt, d->connection.lastStatus());
    }

    // Loop thread: the sources, then the stream handed to the server on the one chosen.
    static void sourceInfo(pa_context* c, const pa_source_info* info, int eol, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        if (!eol && info) {
            Found f;
            f.any = true;
            f.monitorOf = info->monitor_of_sink;
            f.name = info->name ? info->name : "";
            f.channels = info->channel_map.channels;
            f.map = info->channel_map;
            f.properties = readProperties(info->proplist);
            d->sources.push_back(std::move(f));
            return;
        }
        d->connection.endLookup(false);
        if (eol < 0) {
            d->giveUp(d->attempt,
                      PA_CONTEXT_IS_GOOD(pa_context_get_state(c)) ? d->connection.lastStatus()
                                                                  : audioStatus::notRunning);
            return;
        }
        const Found* chosen = nullptr;
        for (const auto& source : d->sources) {
            if (source.monitorOf != PA_INVALID_INDEX)
                continue;
            if ((d->sink.any && sameCard(d->sink.properties, source.properties)) ||
                (!d->sink.any && source.name == d->uid)) {
                chosen = &source;
                break;
            }
        }
        if (!chosen || chosen->channels == 0 || chosen->channels > kMaxChannels) {
            d->giveUp(d->attempt, audioStatus::badDevice);
            return;
        }
        d->source = chosen->name;
        d->channels = chosen->channels;
        d->map = chosen->map;
        d->buffers.assign(d->channels, std::vector<float>(kMaxFrames));
        d->pointers.clear();
        for (const auto& buffer : d->buffers)
            d->pointers.push_back(buffer.data());
        d->connectStream();
    }

    // Lock held, the source found: hands the stream to the server. It captures once the server
    // has taken it (streamState), or the opening gives up at the deadline.
    void connectStream()
    {
        const int of = attempt;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, std::uint8_t(channels)};
        stream = pa_stream_new(context(), kName, &spec, &map);
        if (!stream) {
            giveUp(of, connection.lastStatus());
            return;
        }
        pa_stream_set_state_callback(stream, &Impl::streamState, this);
        pa_stream_set_read_callback(stream, &Impl::read, this);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = kFragmentFrames * std::uint32_t(pa_frame_size(&spec));
        attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
        connection.armDeadline([this, of] { giveUp(of, audioStatus::notRunning); });
        const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(stream, source.c_str(), &attr, flags) < 0)
            giveUp(of, connection.lastStatus());
    }

    static void streamState(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const auto state = pa_stream_get_state(s);
        Phase opening = Phase::opening;
        if (state == PA_STREAM_READY && d->phase.compare_exchange_strong(opening, Phase::running)) {
            d->connection.disarmDeadline();
            d->startedChannels = d->channels;
            d->post(d->attempt, [](PulseInputStream& owner) { owner.report(StreamEvent::started); });
            return;
        }
        if (!PA_STREAM_IS_GOOD(state) && d->phase.load() == Phase::opening) {
            d->giveUp(d->attempt, d->connection.lastStatus());
            return;
        }
        Phase running = Phase::running;
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) &&
            d->phase.compare_exchange_strong(running, Phase::stopped))
            d->post(d->attempt, [](PulseInputStream& owner) { owner.report(StreamEvent::configurationChanged); });
    }

    // Capture thread (the main loop's): no allocation of ours, no waiting, nothing posted.
    static void read(pa_stream* s, std::size_t, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const std::size_t frameBytes = sizeof(float) * d->channels;
        for (;;) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                std::size_t frames = bytes / frameBytes;
                while (frames > 0) {
                    const std::size_t n = std::min(frames, kMaxFrames);
                    for (std::uint32_t c = 0; c < d->channels; ++c) {
                        float* out = d->buffers[c].data();
                        for (std::size_t i = 0; i < n; ++i)
                            out[i] = samples[i * d->channels + c];
                    }
                    d->owner->deliver(d->pointers, std::uint32_t(n));
                    samples += n * d->channels;
                    frames -= n;
                }
            }
            pa_stream_drop(s);
        }
    }

    // Lock held. any -> stopped.
    void teardown()
    {
        phase = Phase::stopped;
        if (!stream)
            return;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
};

PulseInputStream::PulseInputStream() : d(std::make_unique<Impl>())
{
    d->owner = this;
}

std::unique_ptr<PulseInputStream> PulseInputStream::connect(std::string* why)
{
    std::unique_ptr<PulseInputStream> in(new PulseInputStream);
    Impl& d = *in->d;
    d.receiver = std::make_unique<QObject>();
    if (!d.connection.begin(why))
        return nullptr;
    return in;
}

PulseInputStream::~PulseInputStream()
{
    d->alive->store(false);
    d->connection.close([this] {
        d->connection.cancelOpening();
        d->teardown();
    });
}

HardwareResult<void> PulseInputStream::open(const std::string& uid)
{
    PulseStreamConnection::Locked locked(d->connection);
    ++d->attempt;
    d->connection.cancelOpening();
    d->teardown();
    d->uid = uid;
    d->source.clear();
    d->channels = 0;
    d->startedChannels = 0;
    if (uid.empty())
        return std::unexpected(audioStatus::badDevice);
    return {};
}

HardwareResult<void> PulseInputStream::start()
{
    // The main loop's thread feeds the device: real-time priority where the system grants it.
    d->connection.raiseLoopToRealtime();
    PulseStreamConnection::Locked locked(d->connection);
    const int of = ++d->attempt;
    d->connection.cancelOpening();
    d->teardown();
    d->startedChannels = 0;
    if (d->uid.empty())
        return std::unexpected(audioStatus::illegalOperation);
    d->lookUp(of);
    return {};
}

void PulseInputStream::stop()
{
    PulseStreamConnection::Locked locked(d->connection);
    ++d->attempt;
    d->connection.cancelOpening();
    d->teardown();
}

bool PulseInputStream::isRunning() const
{
    return d->phase.load() != Impl::Phase::stopped;
}

bool PulseInputStream::opening() const
{
    return d->phase.load() == Impl::Phase::opening;
}

std::uint32_t PulseInputStream::channels() const
{
    return d->startedChannels.load();
}

std::string PulseInputStream::sourceName() const
{
    PulseStreamConnection::Locked locked(d->connection);
    return d->source;
}

} // namespace orvane

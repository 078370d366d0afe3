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

    PulseInputStream* owner = nullptr;
    PulseStreamConnection connection{kName};
    pa_stream* stream = nullptr;
    std::string source;
    pa_channel_map map{};
    std::uint32_t channels = 0;
    std::atomic<bool> running{false};
    std::vector<std::vector<float>> buffers; // one per channel, kMaxFrames each
    std::vector<const float*> pointers;
    std::unique_ptr<QObject> receiver;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

    // Lookups while the lock is held.
    struct Found {
        bool done = false;
        bool any = false;
        std::uint32_t monitorOf = PA_INVALID_INDEX;
        std::string name;
        std::uint32_t channels = 0;
        pa_channel_map map{};
        std::map<std::string, std::string> properties;
    };
    struct Listing {
        pa_threaded_mainloop* loop;
        std::vector<Found> sources;
    };

    pa_context* context() const { return connection.context(); }

    static void sinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto* pair = static_cast<std::pair<Impl*, Found*>*>(user);
        if (!eol && info) {
            pair->second->any = true;
            pair->second->name = info->name ? info->name : "";
            pair->second->properties = readProperties(info->proplist);
        }
        PulseStreamConnection::signal(pair->first->connection.loop());
    }

    static void sourceInfo(pa_context*, const pa_source_info* info, int eol, void* user)
    {
        auto* listing = static_cast<Listing*>(user);
        if (!eol && info) {
            Found f;
            f.any = true;
            f.monitorOf = info->monitor_of_sink;
            f.name = info->name ? info->name : "";
            f.channels = info->channel_map.channels;
            f.map = info->channel_map;
            f.properties = readProperties(info->proplist);
            listing->sources.push_back(std::move(f));
        }
        PulseStreamConnection::signal(listing->loop);
    }

    static void streamState(pa_stream* s, void* self)
    {
        auto* d = static_cast<Impl*>(self);
        const auto state = pa_stream_get_state(s);
        if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && d->running.exchange(false))
            QMetaObject::invokeMethod(
                d->receiver.get(),
                [owner = d->owner, alive = d->alive] {
                    if (alive->load())
                        owner->report(StreamEvent::configurationChanged);
                },
                Qt::QueuedConnection);
        PulseStreamConnection::signal(d->connection.loop());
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

    // Lock held: a connection whose server went away is replaced by a new one, so that the
    // microphone captures again once the server is back.
    bool reconnectIfLost()
    {
        return connection.reconnectIfLost([this] { teardown(); });
    }

    // Lock held.
    void teardown()
    {
        if (!stream)
            return;
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
        running = false;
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
    if (!d.connection.connect(why))
        return nullptr;
    return in;
}

PulseInputStream::~PulseInputStream()
{
    d->alive->store(false);
    d->connection.close([this] { d->teardown(); });
}

HardwareResult<void> PulseInputStream::open(const std::string& uid)
{
    PulseStreamConnection::Locked locked(d->connection);
    d->teardown();
    d->source.clear();
    d->channels = 0;
    auto fail = [](OSStatus status) { return HardwareResult<void>(std::unexpected(status)); };
    if (!d->reconnectIfLost())
        return fail(audioStatus::notRunning);
    Impl::Found sink;
    std::pair<Impl*, Impl::Found*> sinkQuery{d.get(), &sink};
    const bool sinkDone =
        d->connection.wait(pa_context_get_sink_info_by_name(d->context(), uid.c_str(), &Impl::sinkInfo, &sinkQuery));
    Impl::Listing listing{d->connection.loop(), {}};
    const bool listed = d->connection.wait(pa_context_get_source_info_list(d->context(), &Impl::sourceInfo, &listing));
    if (!listed || (!sinkDone && d->connection.lastStatus() == audioStatus::notRunning))
        return fail(audioStatus::notRunning);
    const Impl::Found* chosen = nullptr;
    for (const auto& source : listing.sources) {
        if (source.monitorOf != PA_INVALID_INDEX)
            continue;
        if ((sink.any && sameCard(sink.properties, source.properties)) || (!sink.any && source.name == uid)) {
            chosen = &source;
            break;
        }
    }
    if (!chosen || chosen->channels == 0 || chosen->channels > kMaxChannels)
        return fail(audioStatus::badDevice);
    d->source = chosen->name;
    d->channels = chosen->channels;
    d->map = chosen->map;
    d->buffers.assign(d->channels, std::vector<float>(kMaxFrames));
    d->pointers.clear();
    for (const auto& buffer : d->buffers)
        d->pointers.push_back(buffer.data());
    return {};
}

HardwareResult<void> PulseInputStream::start()
{
    // The main loop's thread feeds the device: real-time priority where the system grants it.
    d->connection.raiseLoopToRealtime();
    PulseStreamConnection::Locked locked(d->connection);
    d->teardown();
    if (d->source.empty())
        return std::unexpected(audioStatus::illegalOperation);
    if (!d->reconnectIfLost())
        return std::unexpected(audioStatus::notRunning);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kRate, std::uint8_t(d->channels)};
    d->stream = pa_stream_new(d->context(), "Orvane microphone", &spec, &d->map);
    if (!d->stream)
        return std::unexpected(d->connection.lastStatus());
    pa_stream_set_state_callback(d->stream, &Impl::streamState, d.get());
    pa_stream_set_read_callback(d->stream, &Impl::read, d.get());
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = kFragmentFrames * std::uint32_t(pa_frame_size(&spec));
    attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(d->stream, d->source.c_str(), &attr, flags) < 0 ||
        !d->connection.waitForReady(d->stream)) {
        const OSStatus status = d->connection.lastStatus();
        d->teardown();
        return std::unexpected(status);
    }
    d->running = true;
    return {};
}

void PulseInputStream::stop()
{
    PulseStreamConnection::Locked locked(d->connection);
    d->teardown();
}

bool PulseInputStream::isRunning() const
{
    return d->running.load();
}

std::uint32_t PulseInputStream::channels() const
{
    return d->channels;
}

std::string PulseInputStream::sourceName() const
{
    return d->source;
}

} // namespace orvane

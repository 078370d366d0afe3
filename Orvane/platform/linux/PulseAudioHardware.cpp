#include "Orvane/platform/linux/PulseAudioHardware.h"

#include "Orvane/base/SystemLog.h"
#include "Orvane/platform/linux/PulseCardSource.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <fmt/format.h>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <utility>

namespace orvane {

namespace {

// One sink or source as read from the server.
struct Endpoint {
    bool isSink = true;
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;
    std::string description;
    std::int64_t channels = 0;
    pa_channel_map map{};
    std::uint32_t rate = 0;
    pa_usec_t latency = 0;
    pa_usec_t configuredLatency = 0;
    bool muted = false;
    pa_cvolume volume{};
    std::uint32_t monitorOfSink = PA_INVALID_INDEX;
    std::uint32_t ownerModule = PA_INVALID_INDEX;
    std::string activePort;
    std::map<std::string, std::string> properties;

    std::string property(const std::string& key) const
    {
        auto it = properties.find(key);
        return it == properties.end() ? std::string() : it->second;
    }
};

constexpr const char* kHiddenKey = "orvane.hidden";
constexpr const char* kAggregateKey = "orvane.aggregate";
constexpr const char* kAggregateOwnerKey = "orvane.aggregate.owner";
constexpr const char* kAggregateMembersKey = "orvane.aggregate.members";
// In a client's properties: the sinks it holds exclusively, by name, separated by commas.
constexpr const char* kExclusiveKey = "orvane.exclusive.sinks";

// How long a new default may take to be reported. PipeWire's session manager takes it after the
// pulse server has confirmed it; on a busy machine that has been seen to take seconds.
constexpr std::chrono::microseconds kSessionManagerWait{5'000'000};
constexpr std::chrono::microseconds kDefaultRecheck{100'000};
constexpr std::chrono::microseconds kSecondLook{500'000};

AudioObjectID sinkID(std::uint32_t index)
{
    return 2 * index + 2;
}
AudioObjectID sourceID(std::uint32_t index)
{
    return 2 * index + 3;
}

// Sinks and sources carry the same fields under the same names.
template <typename Info> Endpoint fromInfo(const Info& i, bool isSink)
{
    Endpoint e;
    e.isSink = isSink;
    e.index = i.index;
    e.name = i.name ? i.name : "";
    e.description = i.description ? i.description : "";
    e.channels = i.channel_map.channels;
    e.map = i.channel_map;
    e.rate = i.sample_spec.rate;
    e.latency = i.latency;
    e.configuredLatency = i.configured_latency;
    e.muted = i.mute != 0;
    e.volume = i.volume;
    e.ownerModule = i.owner_module;
    if (i.active_port && i.active_port->name)
        e.activePort = i.active_port->name;
    e.properties = readProperties(i.proplist);
    return e;
}

Endpoint fromSink(const pa_sink_info& i)
{
    return fromInfo(i, true);
}

Endpoint fromSource(const pa_source_info& i)
{
    Endpoint e = fromInfo(i, false);
    e.monitorOfSink = i.monitor_of_sink;
    return e;
}

OSStatus statusFromPulse(int error)
{
    switch (error) {
    case PA_ERR_NOENTITY:
        return audioStatus::badObject;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_NOTIMPLEMENTED:
        return audioStatus::unknownProperty;
    case PA_ERR_ACCESS:
    case PA_ERR_INVALID:
    case PA_ERR_EXIST:
        return audioStatus::illegalOperation;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_BADSTATE:
    case PA_ERR_KILLED:
        return audioStatus::notRunning;
    default:
        return audioStatus::unspecified;
    }
}

// `name` is one of the comma-separated names of `list`.
bool listed(const std::string& list, const std::string& name)
{
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (list.compare(start, end - start, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool containsNoCase(std::string text, std::string_view part)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text.find(part) != std::string::npos;
}

std::uint32_t transportOf(const Endpoint& e)
{
    if (e.property(kAggregateKey) == "1")
        return audioTransport::aggregate;
    const std::string bus = e.property("device.bus");
    const std::string api = e.property("device.api");
    // PulseAudio's Bluetooth devices say "bluez", PipeWire's "bluez5".
    if (bus == "bluetooth" || api == "bluez" || api == "bluez5")
        return audioTransport::bluetooth;
    if (api == "raop" || e.name.starts_with("raop_"))
        return audioTransport::airPlay;
    if (containsNoCase(e.activePort, "hdmi"))
        return audioTransport::hdmi;
    if (containsNoCase(e.activePort, "displayport"))
        return audioTransport::displayPort;
    if (bus == "usb")
        return audioTransport::usb;
    if (bus == "pci" || bus == "platform" || bus == "isa" || e.property("device.form_factor") == "internal")
        return audioTransport::builtIn;
    if (e.property("device.class") == "abstract" || e.property("device.class") == "filter")
        return audioTransport::virtualDevice;
    // PipeWire's pulse server sets no device class: its null sinks name the null-sink factory,
    // and its other sinks without a device behind them (loopbacks, filters) are marked virtual.
    if (e.property("factory.name") == "support.null-audio-sink" || e.property("node.virtual") == "true")
        return audioTransport::virtualDevice;
    return audioTransport::unknown;
}

AudioObjectID idOf(const Endpoint& e)
{
    return e.isSink ? sinkID(e.index) : sourceID(e.index);
}

std::int64_t channelsOn(const Endpoint& e, AudioScope scope)
{
    return (scope == AudioScope::output) == e.isSink ? e.channels : 0;
}

// A sink that sets its own period on PipeWire says so as "frames/rate"; 0 when it does not.
std::uint32_t pipewireNodeLatency(const Endpoint& e)
{
    const std::string value = e.property("node.latency");
    unsigned frames = 0, rate = 0;
    const auto slash = value.find('/');
    if (slash == std::string::npos)
        return 0;
    const char* begin = value.data();
    const char* end = begin + value.size();
    if (std::from_chars(begin, begin + slash, frames).ec != std::errc{} ||
        std::from_chars(begin + slash + 1, end, rate).ec != std::errc{} || rate == 0)
        return 0;
    return std::uint32_t(std::uint64_t(frames) * e.rate / rate);
}

std::uint32_t latencyFrames(const Endpoint& e)
{
    const pa_usec_t usec = e.configuredLatency ? e.configuredLatency : e.latency;
    if (usec != 0 || e.property("object.serial").empty())
        return std::uint32_t(usec * e.rate / 1'000'000);
    // PipeWire's pulse server reports no latency for a sink without a buffer of its own (a null
    // sink, running or not): what plays through it waits one period of the graph, the sink's own
    // (node.latency) or PipeWire's default of 1024 frames at 48 kHz.
    if (std::uint32_t own = pipewireNodeLatency(e))
        return own;
    return std::uint32_t(std::uint64_t(1024) * e.rate / 48000);
}

// A sink's input channels are those of its card's capture source; a source's are its own.
std::int64_t inputChannelsOf(const Endpoint& e, const std::vector<Endpoint>& sources)
{
    if (!e.isSink)
        return e.channels;
    for (const auto& source : sources)
        if (!source.isSink && source.monitorOfSink == PA_INVALID_INDEX && sameCard(e.properties, source.properties))
            return source.channels;
    return 0;
}

DeviceProperties propertiesOf(const Endpoint& e, const std::vector<Endpoint>& sources)
{
    DeviceProperties p;
    p.id = idOf(e);
    p.uid = std::optional<std::string>(e.name);
    p.name = std::optional<std::string>(e.description);
    p.outputChannels = channelsOn(e, AudioScope::output);
    p.inputChannels = inputChannelsOf(e, sources);
    p.transportType = transportOf(e);
    p.isHidden = e.property(kHiddenKey) == "1";
    p.nominalSampleRate = double(e.rate);
    if (e.isSink)
        p.outputLatencyFrames = latencyFrames(e);
    else
        p.outputLatencyFrames = std::unexpected(audioStatus::unknownProperty);
    return p;
}

// Names the server accepts for sinks; checked before they go into module arguments.
bool isSafeName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

// Text that goes between single quotes inside a quoted module argument.
bool isSafeDescription(const std::string& text)
{
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char c) { return c == '\'' || c == '"' || c == '\\' || c < 0x20; });
}

// What a listing of sinks or sources gathers on the server's thread.
struct ListQuery {
    pa_threaded_mainloop* loop;
    std::vector<Endpoint> found;
    int error = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------

struct PulseAudioHardware::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::unique_ptr<QObject> receiver; // lives on the connecting thread; deliveries go through it
    pa_usec_t deadline = 2'000'000;    // for each call, in microseconds

    // Set on the server's thread, cleared on delivery.
    std::atomic<bool> devicesPending{false};
    std::atomic<bool> serverPending{false};
    std::atomic<bool> lostPending{false};
    std::atomic<bool> everythingPending{false}; // the server stopped or started answering again

    // Loop locked.
    bool connected = false; // a loss is to be reported
    bool silent = false;    // a call ran past its deadline; calls fail at once until the server answers
    std::uint32_t ownClient = PA_INVALID_INDEX;
    std::map<std::uint32_t, std::string> held; // sinks this object holds exclusively: index, name
    std::string parkingSink;                   // where other streams go when the default sink is held
    std::string defaultSink;                   // as the server thread last saw it
    std::uint64_t serverChanges = 0;           // the server's reports that its settings changed
    pa_context* watch = nullptr;               // hears of the settings' changes (see expectReport())

    // Main thread only.
    struct Listener {
        AudioObjectID object;
        std::uint32_t selector;
        std::function<void()> changed;
    };
    std::map<ListenerID, Listener> listeners;
    ListenerID nextListener = 1;
    std::string lastDefaultSink;
    std::string lastDefaultSource;
    std::set<std::string> aggregatesMade;
    bool ownViewBehind = false; // this connection was seen to miss a change of the defaults
    QTimer* retry = nullptr;    // child of receiver: tries to reach the server again after a loss
    bool serverUp = true;       // as last reported
    static constexpr std::chrono::milliseconds kFirstRetry{250};
    static constexpr std::chrono::milliseconds kLastRetry{2000};

    struct Lock {
        explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Lock() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    bool ready() const { return context && pa_context_get_state(context) == PA_CONTEXT_READY; }
    // Connected, and answering as far as we know.
    bool usable() const { return ready() && !silent; }
    pa_usec_t until() const { return pa_rtclock_now() + deadline; }

    static void wakeCallback(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(user), 0);
    }

    // Loop locked: waits until `done` holds, the connection fails, the server is known not to
    // answer, or the deadline passes. True when `done` held.
    template <class Done> bool waitUntil(pa_usec_t limit, Done done)
    {
        pa_time_event* timer = nullptr;
        bool met = false;
        for (;;) {
            if (done()) {
                met = true;
                break;
            }
            if (!context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || silent || pa_rtclock_now() >= limit)
                break;
            if (!timer)
                timer = pa_context_rttime_new(context, limit, &wakeCallback, loop);
            pa_threaded_mainloop_wait(loop);
        }
        if (timer)
            pa_threaded_mainloop_get_api(loop)->time_free(timer);
        return met;
    }

    // Runs one operation to its end; the loop must be locked. 0 when the server completed it;
    // anything else (the connection failed, the call was cancelled, the server did not answer
    // in time) is 'stop'. A call past its deadline marks the server as not answering.
    OSStatus finish(pa_operation* op, pa_usec_t limit)
    {
        if (!op)
            return lastStatus();
        waitUntil(limit, [&] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        const auto state = pa_operation_get_state(op);
        if (state == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
        if (state == PA_OPERATION_DONE)
            return 0;
        if (state == PA_OPERATION_RUNNING && usable())
            stoppedAnswering();
        return audioStatus::notRunning;
    }

    OSStatus lastStatus() const
    {
        return usable() ? statusFromPulse(pa_context_errno(context)) : audioStatus::notRunning;
    }

    // Loop locked: calls fail at once from now on, and the listeners hear that everything
    // changed; the first answer to the probe sent here tells that the server is back.
    void stoppedAnswering()
    {
        silent = true;
        if (pa_operation* probe = pa_context_get_server_info(context, &probeCallback, this))
            pa_operation_unref(probe);
        post(everythingPending);
    }
    static void probeCallback(pa_context* c, const pa_server_info* i, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (!self->silent)
            return;
        if (!i) {
            // The library gave up waiting (its own 30 s): still no answer, so ask again.
            if (pa_operation* again = pa_context_get_server_info(c, &probeCallback, self))
                pa_operation_unref(again);
            return;
        }
        self->silent = false;
        self->post(self->everythingPending);
    }

    static void sinkCallback(pa_context* c, const pa_sink_info* i, int eol, void* user)
    {
        auto* q = static_cast<ListQuery*>(user);
        if (eol < 0)
            q->error = pa_context_errno(c);
        else if (eol == 0 && i)
            q->found.push_back(fromSink(*i));
        pa_threaded_mainloop_signal(q->loop, 0);
    }
    static void sourceCallback(pa_context* c, const pa_source_info* i, int eol, void* user)
    {
        auto* q = static_cast<ListQuery*>(user);
        if (eol < 0)
            q->error = pa_context_errno(c);
        else if (eol == 0 && i)
            q->found.push_back(fromSource(*i));
        pa_threaded_mainloop_signal(q->loop, 0);
    }

    struct SuccessQuery {
        pa_threaded_mainloop* loop;
        bool success = false;
        int error = 0;
    };
    static void successCallback(pa_context* c, int success, void* user)
    {
        auto* q = static_cast<SuccessQuery*>(user);
        q->success = success != 0;
        if (!success)
            q->error = pa_context_errno(c);
        pa_threaded_mainloop_signal(q->loop, 0);
    }

    struct IndexQuery {
        pa_threaded_mainloop* loop;
        std::uint32_t index = PA_INVALID_INDEX;
        int error = 0;
    };
    static void indexCallback(pa_context* c, std::uint32_t index, void* user)
    {
        auto* q = static_cast<IndexQuery*>(user);
        q->index = index;
        if (index == PA_INVALID_INDEX)
            q->error = pa_context_errno(c);
        pa_threaded_mainloop_signal(q->loop, 0);
    }

    struct ServerQuery {
        pa_threaded_mainloop* loop;
        bool answered = false;
        std::string defaultSink, defaultSource, name, version;
    };
    static void serverCallback(pa_context*, const pa_server_info* i, void* user)
    {
        auto* q = static_cast<ServerQuery*>(user);
        if (i) {
            q->answered = true;
            q->defaultSink = i->default_sink_name ? i->default_sink_name : "";
            q->defaultSource = i->default_source_name ? i->default_source_name : "";
            q->name = i->server_name ? i->server_name : "";
            q->version = i->server_version ? i->server_version : "";
        }
        pa_threaded_mainloop_signal(q->loop, 0);
    }

    struct ClientQuery {
        pa_threaded_mainloop* loop;
        std::vector<std::pair<std::uint32_t, std::map<std::string, std::string>>> clients;
    };
    static void clientCallback(pa_context*, const pa_client_info* i, int eol, void* user)
    {
        auto* q = static_cast<ClientQuery*>(user);
        if (eol == 0 && i)
            q->clients.emplace_back(i->index, readProperties(i->proplist));
        pa_threaded_mainloop_signal(q->loop, 0);
    }

    // A playback stream: which sink it plays to, whether it belongs to another process and
    // whether it is muted.
    struct Stream {
        std::uint32_t index;
        std::uint32_t sink;
        bool foreign;
        bool muted;
    };
    struct StreamQuery {
        Impl* self;
        std::vector<Stream> found;
    };
    static void streamListCallback(pa_context*, const pa_sink_input_info* i, int eol, void* user)
    {
        auto* q = static_cast<StreamQuery*>(user);
        if (eol == 0 && i)
            q->found.push_back({i->index, i->sink, q->self->isForeign(*i), i->mute != 0});
        pa_threaded_mainloop_signal(q->self->loop, 0);
    }

    // --- queries (each locks the loop) ---------------------------------------------------

    HardwareResult<std::vector<Endpoint>> list(bool sinks)
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        ListQuery q{loop, {}, 0};
        pa_operation* op = sinks ? pa_context_get_sink_info_list(context, sinkCallback, &q)
                                 : pa_context_get_source_info_list(context, sourceCallback, &q);
        if (OSStatus status = finish(op, until()))
            return std::unexpected(status);
        if (q.error)
            return std::unexpected(statusFromPulse(q.error));
        return std::move(q.found);
    }

    // The sinks and then the sources, asked for together: one wait for both.
    HardwareResult<std::vector<Endpoint>> everything()
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        ListQuery sinks{loop, {}, 0}, sources{loop, {}, 0};
        const pa_usec_t limit = until();
        pa_operation* first = pa_context_get_sink_info_list(context, sinkCallback, &sinks);
        pa_operation* second = pa_context_get_source_info_list(context, sourceCallback, &sources);
        const OSStatus a = finish(first, limit);
        const OSStatus b = finish(second, limit);
        if (a || b)
            return std::unexpected(a ? a : b);
        if (sinks.error || sources.error)
            return std::unexpected(statusFromPulse(sinks.error ? sinks.error : sources.error));
        std::vector<Endpoint> all = std::move(sinks.found);
        for (auto& e : sources.found)
            if (e.monitorOfSink == PA_INVALID_INDEX)
                all.push_back(std::move(e));
        return all;
    }

    HardwareResult<Endpoint> endpoint(AudioObjectID id)
    {
        if (id < 2)
            return std::unexpected(audioStatus::badObject);
        const bool sink = id % 2 == 0;
        const std::uint32_t index = (id - (sink ? 2 : 3)) / 2;
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        ListQuery q{loop, {}, 0};
        pa_operation* op = sink ? pa_context_get_sink_info_by_index(context, index, sinkCallback, &q)
                                : pa_context_get_source_info_by_index(context, index, sourceCallback, &q);
        if (OSStatus status = finish(op, until()))
            return std::unexpected(status);
        if (q.error || q.found.empty())
            return std::unexpected(q.error ? statusFromPulse(q.error) : audioStatus::badObject);
        return std::move(q.found.front());
    }

    // A sink or source by name; nullopt when there is none.
    HardwareResult<std::optional<Endpoint>> byName(const std::string& name, bool sink)
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        ListQuery q{loop, {}, 0};
        pa_operation* op = sink ? pa_context_get_sink_info_by_name(context, name.c_str(), sinkCallback, &q)
                                : pa_context_get_source_info_by_name(context, name.c_str(), sourceCallback, &q);
        if (OSStatus status = finish(op, until()))
            return std::unexpected(status);
        if (q.error == PA_ERR_NOENTITY || (q.error == 0 && q.found.empty()))
            return std::optional<Endpoint>{};
        if (q.error)
            return std::unexpected(statusFromPulse(q.error));
        return std::optional<Endpoint>(std::move(q.found.front()));
    }

    HardwareResult<ServerQuery> server()
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        ServerQuery q{loop};
        if (OSStatus status = finish(pa_context_get_server_info(context, serverCallback, &q), until()))
            return std::unexpected(status);
        if (!q.answered)
            return std::unexpected(lastStatus());
        return q;
    }

    // The server's settings as a connection made for the asking sees them. PipeWire's pulse
    // server has been seen to stop telling a connection that the defaults changed (neither the
    // change report nor its answers to this connection follow them), while a connection made
    // since sees them: once this object has caught its own connection behind, it reads the
    // defaults this way (`settings()`).
    HardwareResult<ServerQuery> freshServer()
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        const pa_usec_t limit = until();
        pa_context* look = openLook(limit);
        if (!look)
            return std::unexpected(audioStatus::notRunning);
        ServerQuery q{loop};
        askLook(look, pa_context_get_server_info(look, serverCallback, &q), limit);
        dropContext(look);
        if (!q.answered)
            return std::unexpected(audioStatus::notRunning);
        return q;
    }

    // Loop locked (or stopped): ends a connection without hearing from it again.
    static void dropContext(pa_context*& c)
    {
        if (!c)
            return;
        pa_context_set_state_callback(c, nullptr, nullptr);
        pa_context_set_subscribe_callback(c, nullptr, nullptr);
        pa_context_disconnect(c);
        pa_context_unref(c);
        c = nullptr;
    }

    // Loop locked: a connection made for one errand, once the server has taken it; null when it
    // does not within `limit`.
    pa_context* openLook(pa_usec_t limit)
    {
        pa_context* look = pa_context_new(pa_threaded_mainloop_get_api(loop), "Orvane");
        if (!look)
            return nullptr;
        pa_context_set_state_callback(look, &signalOnState, loop);
        if (pa_context_connect(look, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
            waitUntil(limit,
                      [&] {
                          return pa_context_get_state(look) == PA_CONTEXT_READY ||
                              !PA_CONTEXT_IS_GOOD(pa_context_get_state(look));
                      }) &&
            pa_context_get_state(look) == PA_CONTEXT_READY)
            return look;
        dropContext(look);
        return nullptr;
    }
    // Loop locked: waits until the operation on `look` is answered or `limit` passes.
    void askLook(pa_context* look, pa_operation* op, pa_usec_t limit)
    {
        if (!op)
            return;
        waitUntil(limit, [&] {
            return pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
                !PA_CONTEXT_IS_GOOD(pa_context_get_state(look));
        });
        pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    static void signalOnState(pa_context*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

    // Main thread: the server's settings as far as they can be trusted (see freshServer()).
    HardwareResult<ServerQuery> settings() { return ownViewBehind ? freshServer() : server(); }

    template <class Start> HardwareResult<void> perform(Start start)
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        SuccessQuery q{loop};
        if (OSStatus status = finish(start(&q), until()))
            return std::unexpected(status);
        if (!q.success)
            return std::unexpected(statusFromPulse(q.error));
        return {};
    }

    HardwareResult<std::uint32_t> loadModule(const std::string& name, const std::string& arguments)
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        IndexQuery q{loop};
        if (OSStatus status =
                finish(pa_context_load_module(context, name.c_str(), arguments.c_str(), indexCallback, &q), until()))
            return std::unexpected(status);
        if (q.index == PA_INVALID_INDEX)
            return std::unexpected(q.error ? statusFromPulse(q.error) : audioStatus::illegalOperation);
        return q.index;
    }

    void unloadModule(std::uint32_t index)
    {
        (void)perform([&](SuccessQuery* q) { return pa_context_unload_module(context, index, successCallback, q); });
    }

    // Removes the combine sink named `uid` and the member sinks made for it.
    HardwareResult<void> removeAggregate(const std::string& uid)
    {
        auto sinks = list(true);
        if (!sinks)
            return std::unexpected(sinks.error());
        std::vector<std::uint32_t> combine, members;
        for (const auto& s : *sinks) {
            if (s.ownerModule == PA_INVALID_INDEX)
                continue;
            if (s.name == uid && s.property(kAggregateKey) == "1")
                combine.push_back(s.ownerModule);
            else if (s.property(kAggregateOwnerKey) == uid)
                members.push_back(s.ownerModule);
        }
        for (auto m : combine)
            unloadModule(m);
        for (auto m : members)
            unloadModule(m);
        if (combine.empty() && members.empty())
            return {};
        // The server unloads a module after answering: wait until the sinks are gone, so that
        // a new aggregate under the same uid does not meet the old one.
        const pa_usec_t limit = until();
        for (;;) {
            auto left = list(true);
            if (!left)
                return std::unexpected(left.error());
            const bool gone = std::none_of(left->begin(), left->end(), [&](const Endpoint& s) {
                return (s.name == uid && s.property(kAggregateKey) == "1") || s.property(kAggregateOwnerKey) == uid;
            });
            if (gone)
                return {};
            if (pa_rtclock_now() >= limit)
                return std::unexpected(audioStatus::unspecified);
        }
    }

    // --- streams kept where they play ------------------------------------------------------

    // Main thread: every playback stream, where it plays and whether it is muted.
    HardwareResult<std::vector<Stream>> playingStreams()
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        StreamQuery q{this, {}};
        if (OSStatus status = finish(pa_context_get_sink_input_info_list(context, &streamListCallback, &q), until()))
            return std::unexpected(status);
        return std::move(q.found);
    }

    // Main thread: one operation for each of the streams on the given connection (none where
    // `start` gives none), then waits until the server has done them all. A stream that has
    // ended is passed over. `throughLook`: on a connection made for this, where this object's
    // own has fallen behind on the defaults (see freshServer()).
    template <class Start> void forEachStream(const std::vector<Stream>& streams, Start start, bool throughLook = false)
    {
        Lock lock(loop);
        if (!usable())
            return;
        const pa_usec_t limit = until();
        pa_context* look = throughLook ? openLook(limit) : nullptr;
        pa_context* on = look ? look : context;
        for (const auto& s : streams)
            if (pa_operation* op = start(on, s))
                pa_operation_unref(op);
        // The server answers in order: once this is answered, the rest is done.
        ServerQuery done{loop};
        if (look) {
            askLook(look, pa_context_get_server_info(look, serverCallback, &done), limit);
            dropContext(look);
        } else {
            (void)finish(pa_context_get_server_info(context, serverCallback, &done), limit);
        }
    }

    // Main thread: mutes or unmutes the streams that were not muted to begin with.
    void setMuted(const std::vector<Stream>& streams, bool mute)
    {
        forEachStream(streams, [&](pa_context* on, const Stream& s) {
            return s.muted ? nullptr : pa_context_set_sink_input_mute(on, s.index, mute ? 1 : 0, nullptr, nullptr);
        });
    }

    // Main thread: waits until each of the streams that still play is on `sink`, or the
    // call's deadline passes. (PipeWire's session manager links a stream anew a moment after
    // its pulse server confirmed the move.)
    void awaitOn(const std::vector<Stream>& streams, std::uint32_t sink)
    {
        const pa_usec_t limit = until();
        for (;;) {
            auto now = playingStreams();
            if (!now)
                return;
            const bool there = std::all_of(streams.begin(), streams.end(), [&](const Stream& s) {
                return std::none_of(now->begin(), now->end(),
                                    [&](const Stream& n) { return n.index == s.index && n.sink != sink; });
            });
            if (there || pa_rtclock_now() >= limit)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // --- exclusive access ------------------------------------------------------------------
    //
    // A hold is published in this client's properties (kExclusiveKey: the held sink names), so
    // that every client of the server sees who holds a sink, and it ends with the connection.
    // While a sink is held, every stream of another process on it is moved to the default sink
    // (or, when that one is held too, to the parking sink chosen when the hold was taken); a
    // stream that cannot move is ended. Streams fed by the server's own modules stay.

    bool isHeld(const std::string& name) const
    {
        return std::any_of(held.begin(), held.end(), [&](const auto& h) { return h.second == name; });
    }

    bool isForeign(const pa_sink_input_info& i) const
    {
        if (i.client == PA_INVALID_INDEX)
            return false;
        if (const char* pid = pa_proplist_gets(i.proplist, PA_PROP_APPLICATION_PROCESS_ID))
            return std::string(pid) != std::to_string(::getpid());
        return i.client != ownClient;
    }

    // Loop locked: publishes the held sinks in this client's properties.
    pa_operation* publishHolds(pa_context_success_cb_t done, void* user)
    {
        // No hold is an empty list: PipeWire's pulse server refuses to remove a property of a
        // client ("No such entity"), so the key stays and is emptied.
        std::string names;
        for (const auto& [index, name] : held)
            names += (names.empty() ? "" : ",") + name;
        pa_proplist* list = pa_proplist_new();
        pa_proplist_sets(list, kExclusiveKey, names.c_str());
        pa_operation* op = pa_context_proplist_update(context, PA_UPDATE_REPLACE, list, done, user);
        pa_proplist_free(list);
        return op;
    }

    static void* tagOf(std::uint32_t stream) { return reinterpret_cast<void*>(std::uintptr_t(stream)); }
    static std::uint32_t streamOf(void* tag) { return std::uint32_t(reinterpret_cast<std::uintptr_t>(tag)); }

    // Loop locked: where a stream off a held sink goes; empty when there is nowhere.
    std::string parkingFor() const
    {
        if (!defaultSink.empty() && !isHeld(defaultSink))
            return defaultSink;
        if (!parkingSink.empty() && !isHeld(parkingSink))
            return parkingSink;
        return {};
    }

    // Loop locked: the default sink as the server thread last saw it.
    void trackDefaultSink()
    {
        if (pa_operation* op = pa_context_get_server_info(context, &trackedCallback, this))
            pa_operation_unref(op);
    }
    static void trackedCallback(pa_context*, const pa_server_info* i, void* user)
    {
        if (i)
            static_cast<Impl*>(user)->defaultSink = i->default_sink_name ? i->default_sink_name : "";
    }

    // Server thread: a stream appeared or changed while something is held.
    void checkStream(std::uint32_t stream)
    {
        if (pa_operation* op = pa_context_get_sink_input_info(context, stream, &checkedCallback, this))
            pa_operation_unref(op);
    }
    static void checkedCallback(pa_context*, const pa_sink_input_info* i, int eol, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (eol == 0 && i && self->held.contains(i->sink) && self->isForeign(*i))
            self->moveOff(i->index);
    }
    // Loop locked, asynchronous: moves the stream to the parking place, or ends it.
    void moveOff(std::uint32_t stream)
    {
        const std::string target = parkingFor();
        pa_operation* op = target.empty()
            ? pa_context_kill_sink_input(context, stream, nullptr, nullptr)
            : pa_context_move_sink_input_by_name(context, stream, target.c_str(), &movedCallback, tagOf(stream));
        if (op)
            pa_operation_unref(op);
    }
    static void movedCallback(pa_context* c, int success, void* tag)
    {
        // A stream that may not leave the held sink cannot stay on it either.
        if (!success)
            if (pa_operation* op = pa_context_kill_sink_input(c, streamOf(tag), nullptr, nullptr))
                pa_operation_unref(op);
    }

    // Main thread: the process id of the client holding the sink, -1 when none does (0 when
    // the holder does not say its process).
    HardwareResult<std::int32_t> holderOf(const std::string& sink)
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        // This object's own holds are its own to tell: PipeWire's pulse server shows a change
        // of a client's properties in the client list only a moment after it confirmed it.
        if (isHeld(sink))
            return std::int32_t(::getpid());
        ClientQuery q{loop, {}};
        if (OSStatus status = finish(pa_context_get_client_info_list(context, &clientCallback, &q), until()))
            return std::unexpected(status);
        for (const auto& [index, properties] : q.clients) {
            auto names = properties.find(kExclusiveKey);
            if (index == ownClient || names == properties.end() || !listed(names->second, sink))
                continue;
            auto pid = properties.find(PA_PROP_APPLICATION_PROCESS_ID);
            int value = 0;
            if (pid != properties.end())
                std::from_chars(pid->second.data(), pid->second.data() + pid->second.size(), value);
            return std::int32_t(value);
        }
        return -1;
    }

    // Main thread: takes or lets go of the hold on a sink and publishes it.
    HardwareResult<void> changeHold(std::uint32_t index, const std::string& name, bool take)
    {
        Lock lock(loop);
        if (!usable())
            return std::unexpected(audioStatus::notRunning);
        if (take)
            held[index] = name;
        else
            held.erase(index);
        SuccessQuery q{loop};
        OSStatus status = finish(publishHolds(&successCallback, &q), until());
        if (!status && !q.success)
            status = statusFromPulse(q.error);
        if (status) {
            if (take)
                held.erase(index);
            else
                held[index] = name;
            return std::unexpected(status);
        }
        return {};
    }

    // Main thread, after taking a hold: moves the streams already on held sinks, and waits
    // until the server has done so.
    void sweepHeld()
    {
        auto info = server();
        auto sinks = list(true);
        Lock lock(loop);
        if (!usable())
            return;
        if (info)
            defaultSink = info->defaultSink;
        if (sinks)
            for (const auto& s : *sinks)
                if (!held.contains(s.index) && s.property(kHiddenKey) != "1" && s.property(kAggregateKey) != "1") {
                    parkingSink = s.name;
                    break;
                }
        StreamQuery q{this, {}};
        if (finish(pa_context_get_sink_input_info_list(context, &streamListCallback, &q), until()))
            return;
        for (const auto& stream : q.found)
            if (stream.foreign && held.contains(stream.sink))
                moveOff(stream.index);
        // The server answers in order: once this is answered, the moves are done.
        ServerQuery done{loop};
        (void)finish(pa_context_get_server_info(context, serverCallback, &done), until());
    }

    // --- notifications -------------------------------------------------------------------

    static void subscribeCallback(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
            if (kind != PA_SUBSCRIPTION_EVENT_REMOVE && !self->held.empty())
                self->checkStream(index);
            return;
        }
        if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_REMOVE && self->held.erase(index)) {
            // The held sink went away, and its hold with it.
            if (pa_operation* op = self->publishHolds(nullptr, nullptr))
                pa_operation_unref(op);
        }
        if ((facility == PA_SUBSCRIPTION_EVENT_SINK || facility == PA_SUBSCRIPTION_EVENT_SOURCE) &&
            (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
            self->post(self->devicesPending);
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            self->serverChanged();
        }
    }

    // Server thread: the server reports that its settings (the default devices) changed.
    void serverChanged()
    {
        ++serverChanges;
        pa_threaded_mainloop_signal(loop, 0);
        trackDefaultSink();
        post(serverPending);
    }

    // Main thread, after this object changed a default: the server reports the change to every
    // connection that listens. Where it has reported no change of its settings to this object
    // within kSecondLook, this connection is taken to have stopped hearing of them (PipeWire's
    // pulse server has been seen to stop telling a connection, while it tells connections made
    // since): a connection of its own listens from then on, made again whenever this happens,
    // and the listeners hear of the change as of any.
    void expectReport(std::uint64_t changesBefore)
    {
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kSecondLook), receiver.get(),
                           [this, changesBefore] {
                               {
                                   Lock lock(loop);
                                   if (serverChanges != changesBefore || !usable())
                                       return;
                                   renewWatch();
                               }
                               systemLog("sound",
                                         "The sound server did not report a change of the default devices to "
                                         "this program's connection; a connection of their own listens for them");
                               post(serverPending);
                           });
    }

    // Loop locked: a new listening connection in place of the last one; it subscribes once the
    // server has taken it, without waiting for it here.
    void renewWatch()
    {
        dropContext(watch);
        watch = pa_context_new(pa_threaded_mainloop_get_api(loop), "Orvane");
        if (!watch)
            return;
        pa_context_set_state_callback(watch, &watchStateCallback, this);
        if (pa_context_connect(watch, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            dropContext(watch);
    }
    static void watchStateCallback(pa_context* watch, void* user)
    {
        if (pa_context_get_state(watch) != PA_CONTEXT_READY)
            return;
        pa_context_set_subscribe_callback(watch, &watchCallback, user);
        if (pa_operation* op = pa_context_subscribe(watch, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
            pa_operation_unref(op);
    }
    static void watchCallback(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* user)
    {
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
            static_cast<Impl*>(user)->serverChanged();
    }

    // Server thread (or main): one delivery on the main thread covers every event until it runs.
    void post(std::atomic<bool>& pending)
    {
        if (pending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            receiver.get(), [this] { deliver(); }, Qt::QueuedConnection);
    }

    void deliver()
    {
        if (lostPending.exchange(false)) {
            devicesPending = false;
            serverPending = false;
            everythingPending = false;
            connectionLost();
            return;
        }
        if (everythingPending.exchange(false)) {
            devicesPending = false;
            serverPending = false;
            fire(audioSelector::devices);
            checkDefaults();
            return;
        }
        if (devicesPending.exchange(false))
            fire(audioSelector::devices);
        if (serverPending.exchange(false))
            checkDefaults();
    }

    // Reports the default output and input when they differ from the last ones seen; with no
    // server, there are none.
    void checkDefaults()
    {
        auto info = settings();
        const std::string sink = info ? info->defaultSink : std::string();
        const std::string source = info ? info->defaultSource : std::string();
        if (sink != lastDefaultSink) {
            lastDefaultSink = sink;
            fire(audioSelector::defaultOutputDevice);
        }
        if (source != lastDefaultSource) {
            lastDefaultSource = source;
            fire(audioSelector::defaultInputDevice);
        }
    }

    void fire(std::uint32_t selector)
    {
        std::vector<ListenerID> due;
        for (const auto& [id, l] : listeners)
            if (l.object == kAudioSystemObject && l.selector == selector)
                due.push_back(id);
        for (ListenerID id : due) {
            auto it = listeners.find(id);
            if (it == listeners.end())
                continue; // removed by an earlier listener
            auto changed = it->second.changed;
            changed();
        }
    }

    // --- the connection --------------------------------------------------------------------

    static void stateCallback(pa_context* c, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        pa_threaded_mainloop_signal(self->loop, 0);
        const auto state = pa_context_get_state(c);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            self->held.clear(); // a hold ends with the connection
            if (std::exchange(self->connected, false))
                self->post(self->lostPending);
        }
    }

    // Loop locked: a new context, connected and subscribed; false with the reason otherwise.
    bool open(std::string* why)
    {
        auto fail = [&](std::string reason) {
            if (why)
                *why = std::move(reason);
            close();
            return false;
        };
        silent = false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Orvane");
        if (!context)
            return fail("could not make a PulseAudio context");
        pa_context_set_state_callback(context, &stateCallback, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)));
        if (!waitUntil(until(), [&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
            if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                return fail("the sound server does not answer");
            return fail(std::string("no sound server: ") + pa_strerror(pa_context_errno(context)));
        }
        pa_context_set_subscribe_callback(context, &subscribeCallback, this);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                                 PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT);
        SuccessQuery q{loop};
        if (finish(pa_context_subscribe(context, mask, &successCallback, &q), until()) || !q.success)
            return fail("the sound server refused change notifications");
        // The server may have gone again right after answering; its loss was then not reported,
        // so only a connection that is still up counts (the state cannot change under the lock).
        if (!ready())
            return fail("the sound server went away while connecting");
        ownClient = pa_context_get_index(context);
        trackDefaultSink();
        connected = true;
        return true;
    }

    // Loop locked (or stopped): drops the context without reporting anything.
    void close()
    {
        dropContext(watch);
        if (!context)
            return;
        dropContext(context);
        connected = false;
        silent = false;
        held.clear();
        ownClient = PA_INVALID_INDEX;
    }

    // Main thread, after the server went away: report that and the empty picture, then try
    // again after a short wait that grows while the server stays away; once back, report the
    // new picture. Nothing runs while the server is there.
    void connectionLost()
    {
        serverUp = false;
        fire(audioSelector::soundServer);
        fire(audioSelector::devices);
        checkDefaults();
        if (!retry) {
            retry = new QTimer(receiver.get());
            retry->setSingleShot(true);
            QObject::connect(retry, &QTimer::timeout, receiver.get(), [this] { reconnect(); });
        }
        retry->start(kFirstRetry);
    }

    void reconnect()
    {
        bool back = false;
        {
            Lock lock(loop);
            close();
            back = open(nullptr);
        }
        if (!back) {
            retry->start(std::min(retry->intervalAsDuration() * 2, kLastRetry));
            return;
        }
        serverUp = true;
        fire(audioSelector::soundServer);
        fire(audioSelector::devices);
        checkDefaults();
    }

    ~Impl()
    {
        if (loop)
            pa_threaded_mainloop_stop(loop);
        close();
        if (loop)
            pa_threaded_mainloop_free(loop);
        receiver.reset(); // drops deliveries still queued, and the retry timer
    }
};

// ---------------------------------------------------------------------------------------------

std::unique_ptr<PulseAudioHardware> PulseAudioHardware::connect(std::string* why, std::chrono::milliseconds deadline)
{
    auto impl = std::make_unique<Impl>();
    impl->deadline = pa_usec_t(std::max<std::chrono::milliseconds::rep>(1, deadline.count())) * 1000;
    auto fail = [&](std::string reason) -> std::unique_ptr<PulseAudioHardware> {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    impl->loop = pa_threaded_mainloop_new();
    if (!impl->loop)
        return fail("could not make the PulseAudio main loop");
    impl->receiver = std::make_unique<QObject>();
    if (pa_threaded_mainloop_start(impl->loop) < 0)
        return fail("could not start the PulseAudio main loop");
    {
        Impl::Lock lock(impl->loop);
        std::string reason;
        if (!impl->open(&reason))
            return fail(reason);
    }
    if (auto info = impl->server()) {
        impl->lastDefaultSink = info->defaultSink;
        impl->lastDefaultSource = info->defaultSource;
    }
    return std::unique_ptr<PulseAudioHardware>(new PulseAudioHardware(std::move(impl)));
}

PulseAudioHardware::PulseAudioHardware(std::unique_ptr<Impl> impl) : d(std::move(impl))
{
}

PulseAudioHardware::~PulseAudioHardware()
{
    // Aggregates are private to this process: they go with it.
    for (const auto& uid : d->aggregatesMade)
        (void)d->removeAggregate(uid);
}

bool PulseAudioHardware::serverConnected() const
{
    return d->serverUp;
}

std::string PulseAudioHardware::description() const
{
    auto info = d->server();
    const char* where = nullptr;
    {
        Impl::Lock lock(d->loop);
        where = d->context ? pa_context_get_server(d->context) : nullptr;
    }
    if (!info)
        return "PulseAudio (not answering)";
    // PipeWire's pulse server names itself "PulseAudio (on PipeWire x.y.z)" with the version of
    // PulseAudio it speaks for: the log names PipeWire and its own version.
    constexpr std::string_view onPipeWire = "(on PipeWire ";
    if (const auto at = info->name.find(onPipeWire); at != std::string::npos && info->name.ends_with(')')) {
        const auto version = info->name.substr(at + onPipeWire.size());
        return fmt::format("PipeWire {} (pulse server) at {}", version.substr(0, version.size() - 1),
                           where ? where : "?");
    }
    return fmt::format("{} {} at {}", info->name, info->version, where ? where : "?");
}

std::int32_t PulseAudioHardware::processID() const
{
    return std::int32_t(::getpid());
}

HardwareResult<std::vector<AudioObjectID>> PulseAudioHardware::deviceIDs()
{
    auto all = d->everything();
    if (!all)
        return std::unexpected(all.error());
    std::vector<AudioObjectID> ids;
    for (const auto& e : *all)
        ids.push_back(idOf(e));
    return ids;
}

HardwareResult<std::optional<std::string>> PulseAudioHardware::deviceUID(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    return std::optional<std::string>(e->name);
}

HardwareResult<std::optional<std::string>> PulseAudioHardware::deviceName(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    return std::optional<std::string>(e->description);
}

HardwareResult<std::int64_t> PulseAudioHardware::channelCount(AudioObjectID device, AudioScope scope)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (scope == AudioScope::global)
        return std::unexpected(audioStatus::unknownProperty);
    if (scope == AudioScope::input && e->isSink && hasCard(e->properties)) {
        auto sources = d->list(false);
        if (!sources)
            return std::unexpected(sources.error());
        return inputChannelsOf(*e, *sources);
    }
    return channelsOn(*e, scope);
}

HardwareResult<std::uint32_t> PulseAudioHardware::transportType(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    return transportOf(*e);
}

HardwareResult<bool> PulseAudioHardware::isHidden(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    return e->property(kHiddenKey) == "1";
}

HardwareResult<double> PulseAudioHardware::nominalSampleRate(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    return double(e->rate);
}

HardwareResult<std::uint32_t> PulseAudioHardware::outputLatencyFrames(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    return latencyFrames(*e);
}

HardwareResult<std::vector<AudioObjectID>> PulseAudioHardware::activeSubDevices(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (transportOf(*e) != audioTransport::aggregate)
        return std::unexpected(audioStatus::unknownProperty);
    // Members that are not there are left out; a list that cannot be read is an error.
    auto sinks = d->list(true);
    if (!sinks)
        return std::unexpected(sinks.error());
    std::vector<AudioObjectID> present;
    const std::string members = e->property(kAggregateMembersKey);
    std::size_t start = 0;
    while (start < members.size()) {
        std::size_t end = members.find(',', start);
        if (end == std::string::npos)
            end = members.size();
        const std::string name = members.substr(start, end - start);
        for (const auto& s : *sinks)
            if (s.name == name) {
                present.push_back(sinkID(s.index));
                break;
            }
        start = end + 1;
    }
    return present;
}

DeviceProperties PulseAudioHardware::deviceProperties(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e) {
        DeviceProperties p;
        p.id = device;
        p.uid = std::unexpected(e.error());
        return p;
    }
    std::vector<Endpoint> sources;
    if (e->isSink && hasCard(e->properties)) {
        auto listed = d->list(false);
        if (!listed) {
            DeviceProperties p = propertiesOf(*e, {});
            p.inputChannels = std::unexpected(listed.error());
            return p;
        }
        sources = std::move(*listed);
    }
    return propertiesOf(*e, sources);
}

HardwareResult<std::vector<DeviceProperties>> PulseAudioHardware::allDeviceProperties()
{
    auto all = d->everything();
    if (!all)
        return std::unexpected(all.error());
    std::vector<DeviceProperties> out;
    for (const auto& e : *all)
        out.push_back(propertiesOf(e, *all));
    return out;
}

HardwareResult<AudioObjectID> PulseAudioHardware::defaultDevice(DefaultDeviceRole role)
{
    if (role == DefaultDeviceRole::systemOutput)
        return std::unexpected(audioStatus::unknownProperty);
    auto info = d->settings();
    if (!info)
        return std::unexpected(info.error());
    const bool sink = role == DefaultDeviceRole::output;
    const std::string& name = sink ? info->defaultSink : info->defaultSource;
    if (name.empty())
        return kAudioNoDevice;
    auto e = d->byName(name, sink);
    if (!e)
        return std::unexpected(e.error());
    if (!*e)
        return kAudioNoDevice;
    return sink ? sinkID((*e)->index) : sourceID((*e)->index);
}

HardwareResult<void> PulseAudioHardware::setDefaultDevice(DefaultDeviceRole role, AudioObjectID device)
{
    if (role == DefaultDeviceRole::systemOutput)
        return std::unexpected(audioStatus::unknownProperty);
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    const bool sink = role == DefaultDeviceRole::output;
    if (e->isSink != sink)
        return std::unexpected(audioStatus::badDevice);
    const std::string name = e->name;
    const auto reports = [&](const Impl::ServerQuery& info) {
        return (sink ? info.defaultSink : info.defaultSource) == name;
    };
    // The server reports only a default that changes: none is expected of a write of the
    // default it already has.
    std::uint64_t changesBefore = 0;
    {
        Impl::Lock lock(d->loop);
        changesBefore = d->serverChanges;
    }
    const auto current = d->settings();
    const bool changes = !current || !reports(*current);
    if (auto done = d->perform([&](Impl::SuccessQuery* q) {
            return sink ? pa_context_set_default_sink(d->context, name.c_str(), &Impl::successCallback, q)
                        : pa_context_set_default_source(d->context, name.c_str(), &Impl::successCallback, q);
        });
        !done)
        return done;
    // PipeWire's pulse server confirms a new default at once but reports it only once its
    // session manager has taken it, a moment later, and later still on a busy machine: the write
    // returns when the server reports it, and fails when it has not within kSessionManagerWait.
    // Asked again when the server reports a change, and every kDefaultRecheck in case a report
    // does not come. Not reported on this connection after kSecondLook, a connection made for the
    // asking is asked too: where that one sees the change, this connection has been left behind
    // (see freshServer()) and the defaults are read that way from now on.
    const pa_usec_t start = pa_rtclock_now();
    const pa_usec_t limit = start + std::max(d->deadline, pa_usec_t(kSessionManagerWait.count()));
    for (;;) {
        std::uint64_t seen = 0;
        {
            Impl::Lock lock(d->loop);
            seen = d->serverChanges;
        }
        auto info = d->settings();
        if (!info)
            return std::unexpected(info.error());
        if (reports(*info)) {
            if (changes)
                d->expectReport(changesBefore);
            return {};
        }
        if (!d->ownViewBehind && pa_rtclock_now() >= start + pa_usec_t(kSecondLook.count())) {
            if (auto fresh = d->freshServer(); fresh && reports(*fresh)) {
                d->ownViewBehind = true;
                systemLog("sound",
                          "The sound server stopped reporting changes of the default devices to this "
                          "program's connection; they are read through connections of their own from now on");
                d->post(d->serverPending); // the listeners hear of it as of any change
                if (changes)
                    d->expectReport(changesBefore);
                return {};
            }
        }
        Impl::Lock lock(d->loop);
        if (pa_rtclock_now() >= limit || !d->usable())
            return std::unexpected(d->usable() ? audioStatus::unspecified : audioStatus::notRunning);
        d->waitUntil(std::min(limit, pa_rtclock_now() + pa_usec_t(kDefaultRecheck.count())),
                     [&] { return d->serverChanges != seen; });
    }
}

HardwareResult<void> PulseAudioHardware::setDefaultDeviceKeepingStreams(DefaultDeviceRole role, AudioObjectID device)
{
    if (role != DefaultDeviceRole::output)
        return setDefaultDevice(role, device);
    // The streams the server would take along: those on the old default sink.
    std::optional<std::uint32_t> from;
    if (auto info = d->settings())
        if (auto old = d->byName(info->defaultSink, true); old && *old && sinkID((*old)->index) != device)
            from = (*old)->index;
    std::vector<Impl::Stream> staying;
    if (from)
        if (auto streams = d->playingStreams())
            std::copy_if(streams->begin(), streams->end(), std::back_inserter(staying),
                         [&](const Impl::Stream& s) { return s.sink == *from; });
    if (staying.empty())
        return setDefaultDevice(role, device);
    // Each is given its own sink as its target before the default changes, so that the session
    // manager, which relinks the streams that follow the default, finds none to take along
    // (sent back only afterwards, a stream could be relinked after it was back). PipeWire's
    // pulse server pins no stream moved to what the moving connection sees as the default sink
    // (it goes on following the default), so there only the move after the change pins. Muted
    // meanwhile, in case one passes through the new default all the same; sent back again and
    // unmuted once all are where they were. Pinned, they stay when the default changes again.
    d->setMuted(staying, true);
    const auto pin = [&](pa_context* on, const Impl::Stream& s) {
        return pa_context_move_sink_input_by_index(on, s.index, s.sink, nullptr, nullptr);
    };
    d->forEachStream(staying, pin);
    auto done = setDefaultDevice(role, device);
    // Where this connection still sees the old default, through a connection that sees the new.
    d->forEachStream(staying, pin, d->ownViewBehind);
    d->awaitOn(staying, *from);
    d->setMuted(staying, false);
    return done;
}

bool PulseAudioHardware::hasSettableOutputControl(AudioObjectID device, OutputControl)
{
    auto e = d->endpoint(device);
    return e && e->isSink;
}

HardwareResult<bool> PulseAudioHardware::outputMute(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    return e->muted;
}

HardwareResult<void> PulseAudioHardware::setOutputMute(AudioObjectID device, bool muted)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    const std::uint32_t index = e->index;
    return d->perform([&](Impl::SuccessQuery* q) {
        return pa_context_set_sink_mute_by_index(d->context, index, muted ? 1 : 0, &Impl::successCallback, q);
    });
}

HardwareResult<float> PulseAudioHardware::outputVolume(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    return float(pa_cvolume_max(&e->volume)) / float(PA_VOLUME_NORM);
}

HardwareResult<void> PulseAudioHardware::setOutputVolume(AudioObjectID device, float volume)
{
    if (!(volume >= 0.0f && volume <= 1.0f))
        return std::unexpected(audioStatus::illegalOperation);
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    // Scales every channel so that the loudest one takes the value: the balance stays.
    pa_cvolume target = e->volume;
    if (!pa_cvolume_valid(&target))
        pa_cvolume_reset(&target, std::uint8_t(e->channels));
    pa_cvolume_scale(&target, pa_volume_t(std::lround(double(volume) * PA_VOLUME_NORM)));
    const std::uint32_t index = e->index;
    return d->perform([&](Impl::SuccessQuery* q) {
        return pa_context_set_sink_volume_by_index(d->context, index, &target, &Impl::successCallback, q);
    });
}

bool PulseAudioHardware::hasSettableHogMode(AudioObjectID device)
{
    auto e = d->endpoint(device);
    return e && e->isSink;
}

HardwareResult<std::int32_t> PulseAudioHardware::hogModeOwner(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    return d->holderOf(e->name);
}

HardwareResult<void> PulseAudioHardware::setHogModeOwner(AudioObjectID device, std::int32_t pid)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (!e->isSink)
        return std::unexpected(audioStatus::unknownProperty);
    if (pid == -1) {
        // Streams moved off while it was held stay where they are.
        {
            Impl::Lock lock(d->loop);
            if (!d->held.contains(e->index))
                return {};
        }
        return d->changeHold(e->index, e->name, false);
    }
    if (pid != processID())
        return std::unexpected(audioStatus::illegalOperation);
    auto owner = d->holderOf(e->name);
    if (!owner)
        return std::unexpected(owner.error());
    if (*owner == processID())
        return {};
    if (*owner != -1)
        return std::unexpected(audioStatus::illegalOperation);
    if (auto taken = d->changeHold(e->index, e->name, true); !taken)
        return taken;
    d->sweepHeld();
    return {};
}

HardwareResult<AudioObjectID> PulseAudioHardware::createAggregate(const AggregateDescription& description)
{
    if (description.subDevices.empty() || !isSafeName(description.uid) || !isSafeDescription(description.name))
        return std::unexpected(audioStatus::illegalOperation);
    // Members in order, the clock master first when it is named.
    std::vector<Endpoint> members;
    for (const auto& sub : description.subDevices) {
        if (!isSafeName(sub.uid))
            return std::unexpected(audioStatus::badDevice);
        auto e = d->byName(sub.uid, true);
        if (!e)
            return std::unexpected(e.error());
        if (!*e)
            return std::unexpected(audioStatus::badDevice);
        members.push_back(std::move(**e));
    }
    std::int64_t total = 0;
    for (const auto& m : members)
        total += m.channels;
    if (total <= 0 || total > PA_CHANNELS_MAX)
        return std::unexpected(audioStatus::illegalOperation);

    if (auto removed = d->removeAggregate(description.uid); !removed)
        return std::unexpected(removed.error());

    std::vector<std::uint32_t> loaded;
    auto undo = [&](OSStatus status) -> HardwareResult<AudioObjectID> {
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it)
            d->unloadModule(*it);
        return std::unexpected(status);
    };
    std::string slaves, memberNames;
    int channel = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        std::string map;
        for (std::int64_t c = 0; c < m.channels; ++c)
            map += fmt::format("{}aux{}", c ? "," : "", channel++);
        char masterMap[PA_CHANNEL_MAP_SNPRINT_MAX];
        pa_channel_map_snprint(masterMap, sizeof masterMap, &m.map);
        const std::string name = fmt::format("{}.member{}", description.uid, i + 1);
        const std::string args =
            fmt::format("sink_name={} master={} channels={} channel_map={} master_channel_map={} remix=no "
                        "sink_properties=\"device.description='{} member {}' {}=1 {}={}\"",
                        name, m.name, m.channels, map, masterMap, description.name, i + 1, kHiddenKey,
                        kAggregateOwnerKey, description.uid);
        auto module = d->loadModule("module-remap-sink", args);
        if (!module)
            return undo(module.error());
        loaded.push_back(*module);
        slaves += (i ? "," : "") + name;
        memberNames += (i ? "," : "") + m.name;
    }
    std::string map;
    for (int c = 0; c < channel; ++c)
        map += fmt::format("{}aux{}", c ? "," : "", c);
    const std::string args = fmt::format("sink_name={} slaves={} channels={} channel_map={} remix=no "
                                         "sink_properties=\"device.description='{}' {}=1 {}='{}'\"",
                                         description.uid, slaves, channel, map, description.name, kAggregateKey,
                                         kAggregateMembersKey, memberNames);
    auto module = d->loadModule("module-combine-sink", args);
    if (!module)
        return undo(module.error());
    loaded.push_back(*module);

    auto made = d->byName(description.uid, true);
    if (!made || !*made)
        return undo(made ? audioStatus::unspecified : made.error());
    d->aggregatesMade.insert(description.uid);
    return sinkID((*made)->index);
}

HardwareResult<void> PulseAudioHardware::destroyAggregate(AudioObjectID device)
{
    auto e = d->endpoint(device);
    if (!e)
        return std::unexpected(e.error());
    if (transportOf(*e) != audioTransport::aggregate)
        return std::unexpected(audioStatus::badDevice);
    d->aggregatesMade.erase(e->name);
    return d->removeAggregate(e->name);
}

ListenerID PulseAudioHardware::addPropertyListener(AudioObjectID object, std::uint32_t selector,
                                                   std::function<void()> changed)
{
    const ListenerID id = d->nextListener++;
    d->listeners[id] = Impl::Listener{object, selector, std::move(changed)};
    return id;
}

void PulseAudioHardware::removePropertyListener(ListenerID listener)
{
    d->listeners.erase(listener);
}

} // namespace orvane

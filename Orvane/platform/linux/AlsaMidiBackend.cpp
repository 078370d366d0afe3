/*
 * Receives MIDI through one ALSA sequencer client with one input port. createClient opens the
 * sequencer, createInputPort adds the port and starts the reader thread, and connectSource
 * subscribes the port to a source. The reader polls, turns events into packet words under the
 * mutex, then calls the blocks with the mutex released. Teardown runs the other way: disposePort
 * joins the reader before disposeClient closes the handle that the reader uses.
 */
#include "Orvane/platform/linux/AlsaMidiBackend.h"

#include <alsa/asoundlib.h>

#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvane {

namespace {

// Packs an ALSA address into one number: client 20, port 1 gives 0x140001. Client 0 is the
// system's own, and both callers skip it, so the result is never 0.
MidiEndpoint endpointOf(int client, int port)
{
    return (static_cast<MidiEndpoint>(client) << 16) | static_cast<MidiEndpoint>(port);
}
int clientOf(MidiEndpoint ep)
{
    return static_cast<int>(ep >> 16);
}
int portOf(MidiEndpoint ep)
{
    return static_cast<int>(ep & 0xFFFF);
}

// One received event, copied out of the sequencer's buffer under the lock.
struct Received {
    bool setupChanged = false;
    MidiEndpoint source = 0;
    std::uint32_t word = 0;
};

// ALSA prints its own error on stderr where there is no sequencer (no snd-seq module); the
// caller says so once in the operator log instead.
void quietError(const char*, int, const char*, int, const char*, ...)
{
}

int openSequencer(snd_seq_t** seq, int mode)
{
    // The handler is global to the ALSA library, so it is replaced only for this one call and the
    // default is put back straight after.
    snd_lib_error_set_handler(&quietError);
    // Non-blocking mode lets readLoop drain the queue under the mutex: reading an empty queue
    // returns an error instead of waiting with the lock held.
    const int rc = snd_seq_open(seq, "default", mode, SND_SEQ_NONBLOCK);
    snd_lib_error_set_handler(nullptr);
    return rc;
}

} // namespace

AlsaMidiBackend::~AlsaMidiBackend()
{
    disposePort();
    disposeClient();
}

bool AlsaMidiBackend::available()
{
    // Without the sequencer's device node there is nothing to open; opening would first read
    // ALSA's whole configuration, which costs the start time for nothing.
    if (::access("/dev/snd/seq", F_OK) != 0)
        return false;
    snd_seq_t* seq = nullptr;
    if (openSequencer(&seq, SND_SEQ_OPEN_INPUT) < 0)
        return false;
    snd_seq_close(seq);
    return true;
}

std::uint32_t AlsaMidiBackend::wordFor(int type, unsigned channel, unsigned d1, unsigned d2)
{
    unsigned status = 0;
    switch (type) {
    case SND_SEQ_EVENT_NOTEON:
        status = 0x90;
        break;
    case SND_SEQ_EVENT_NOTEOFF:
        status = 0x80;
        break;
    case SND_SEQ_EVENT_KEYPRESS:
        status = 0xA0;
        break;
    case SND_SEQ_EVENT_CONTROLLER:
        status = 0xB0;
        break;
    case SND_SEQ_EVENT_PGMCHANGE:
        status = 0xC0;
        break;
    case SND_SEQ_EVENT_CHANPRESS:
        status = 0xD0;
        break;
    case SND_SEQ_EVENT_PITCHBEND:
        status = 0xE0;
        break;
    default:
        return 0;
    }
    // The leading 2 marks a MIDI 1.0 channel voice message, so a real word is never 0 and 0 can
    // mean "not translated". Note-on, channel 2, note 60, velocity 100 gives 0x20923C64.
    return 0x20000000u | ((status | (channel & 0x0F)) << 16) | ((d1 & 0x7F) << 8) | (d2 & 0x7F);
}

bool AlsaMidiBackend::createClient(const std::string& name, NotifyBlock notify)
{
    std::lock_guard lock(mutex_);
    // With a client already open, the call succeeds and keeps the first name and notify block.
    if (seq_)
        return true;
    if (openSequencer(&seq_, SND_SEQ_OPEN_DUPLEX) < 0) {
        seq_ = nullptr;
        return false;
    }
    snd_seq_set_client_name(seq_, name.c_str());
    clientID_ = snd_seq_client_id(seq_);
    notify_ = std::move(notify);
    return true;
}

bool AlsaMidiBackend::createInputPort(const std::string& name, ReceiveBlock receive)
{
    {
        std::lock_guard lock(mutex_);
        if (!seq_)
            return false;
        // The write capabilities are seen from the other side: they let other clients send to this
        // port and subscribe it to their output.
        port_ = snd_seq_create_simple_port(seq_, name.c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0)
            return false;
        // Port start and exit of every client arrive from the system's announce port.
        snd_seq_connect_from(seq_, port_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        receive_ = std::move(receive);
        // Lets disposePort wake a reader that waits in poll without a time limit.
        wakeFD_ = eventfd(0, EFD_CLOEXEC);
        stopping_ = false;
    }
    // Started last and outside the lock, once the port, the blocks and the wake descriptor are
    // set, because readLoop uses them from its first pass. An earlier reader must have been joined
    // by disposePort: assigning over a running std::thread ends the program.
    reader_ = std::thread([this] { readLoop(); });
    return true;
}

std::vector<MidiEndpoint> AlsaMidiBackend::sources()
{
    std::lock_guard lock(mutex_);
    std::vector<MidiEndpoint> out;
    if (!seq_)
        return out;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query moves on from the number held in the info, so -1 starts before the first client.
    // The port query below works the same way and is reset for each client.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // The system's ports are not MIDI sources, and listing this client would let it be
        // connected to itself.
        if (id == SND_SEQ_CLIENT_SYSTEM || id == clientID_)
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const unsigned wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            // Both bits are required: the port must be readable and must also allow others to
            // subscribe to it.
            if ((caps & wanted) == wanted && !(caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                out.push_back(endpointOf(id, snd_seq_port_info_get_port(port)));
        }
    }
    return out;
}

void AlsaMidiBackend::disconnectSource(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    if (seq_ && port_ >= 0)
        snd_seq_disconnect_from(seq_, port_, clientOf(source), portOf(source));
}

bool AlsaMidiBackend::connectSource(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    return seq_ && port_ >= 0 && snd_seq_connect_from(seq_, port_, clientOf(source), portOf(source)) == 0;
}

std::optional<std::string> AlsaMidiBackend::displayName(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    if (!seq_)
        return std::nullopt;
    snd_seq_port_info_t* port;
    snd_seq_port_info_alloca(&port);
    if (snd_seq_get_any_port_info(seq_, clientOf(source), portOf(source), port) < 0)
        return std::nullopt;
    const char* name = snd_seq_port_info_get_name(port);
    // The name points into the info block on this stack frame, so it is copied into a string
    // before returning.
    return name ? std::optional<std::string>(name) : std::nullopt;
}

void AlsaMidiBackend::disposePort()
{
    if (reader_.joinable()) {
        // Set before the wake-up write, so the woken reader finds it and leaves. The join comes
        // before the lock is taken, because the reader needs the mutex to finish a batch and would
        // otherwise wait forever.
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeFD_, &one, sizeof one);
        reader_.join();
    }
    std::lock_guard lock(mutex_);
    if (seq_ && port_ >= 0)
        snd_seq_delete_simple_port(seq_, port_);
    port_ = -1;
    // The reader calls the blocks without the mutex, so they may be cleared only after it has been
    // joined.
    receive_ = {};
    if (wakeFD_ >= 0)
        close(wakeFD_);
    wakeFD_ = -1;
}

void AlsaMidiBackend::disposeClient()
{
    std::lock_guard lock(mutex_);
    if (seq_)
        snd_seq_close(seq_);
    seq_ = nullptr;
    clientID_ = -1;
    notify_ = {};
}

void AlsaMidiBackend::readLoop()
{
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(mutex_);
        const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        // One slot more than ALSA asks for; the last one holds the wake descriptor.
        fds.resize(static_cast<std::size_t>(count) + 1);
        snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
        fds.back() = pollfd{wakeFD_, POLLIN, 0};
    }
    std::vector<Received> batch;
    while (!stopping_) {
        // An interrupted poll is no failure: the pass goes on, and an empty queue simply gives an
        // empty batch.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (stopping_)
            break;
        batch.clear();
        {
            std::lock_guard lock(mutex_);
            snd_seq_event_t* ev = nullptr;
            // Drains everything queued. Each event is copied into the batch because ALSA's pointer
            // refers to its own input buffer.
            while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
                if (ev->source.client == SND_SEQ_CLIENT_SYSTEM) {
                    if (ev->type == SND_SEQ_EVENT_PORT_START || ev->type == SND_SEQ_EVENT_PORT_EXIT)
                        batch.push_back({true, 0, 0});
                    continue;
                }
                const auto& c = ev->data.control;
                const auto& n = ev->data.note;
                std::uint32_t word = 0;
                switch (ev->type) {
                case SND_SEQ_EVENT_NOTEON:
                case SND_SEQ_EVENT_NOTEOFF:
                case SND_SEQ_EVENT_KEYPRESS:
                    word = wordFor(ev->type, n.channel, n.note, n.velocity);
                    break;
                case SND_SEQ_EVENT_CONTROLLER:
                    word = wordFor(ev->type, c.channel, c.param, c.value);
                    break;
                case SND_SEQ_EVENT_PGMCHANGE:
                case SND_SEQ_EVENT_CHANPRESS:
                    // These messages carry a single data value, which ALSA keeps in value, so the
                    // second data byte is 0.
                    word = wordFor(ev->type, c.channel, c.value, 0);
                    break;
                case SND_SEQ_EVENT_PITCHBEND: {
                    // ALSA centres the bend on 0, MIDI on 8192, sent as two 7-bit halves with the
                    // low one first. A bend of 0 becomes 8192, giving 0 and 64; 8191 becomes
                    // 16383, giving 127 and 127.
                    const unsigned bend = static_cast<unsigned>(c.value + 8192);
                    word = wordFor(ev->type, c.channel, bend & 0x7F, bend >> 7);
                    break;
                }
                default:
                    break;
                }
                if (word)
                    batch.push_back({false, endpointOf(ev->source.client, ev->source.port), word});
            }
        }
        // The mutex is free here because the notification block may call sources() or
        // connectSource(), which lock it themselves. Entries go out in order of arrival, one
        // packet per receive call.
        for (const Received& r : batch) {
            if (r.setupChanged) {
                if (notify_)
                    notify_(kSetupChanged);
            } else if (receive_) {
                receive_(MidiEventList{MidiPacket{{r.word}}}, r.source);
            }
        }
    }
}

} // namespace orvane

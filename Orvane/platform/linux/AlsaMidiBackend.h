#pragma once
// MIDI through the ALSA sequencer: a sequencer client with one writable port that every
// readable port of the other clients is subscribed to, the port names as display names, and
// the system announce port's port start and exit events as "setup changed". A reader thread
// waits on the sequencer and turns each event into a MIDI 1.0 word (group 0). The handle is
// shared under a lock held only around sequencer calls, never while a block runs.

#include "Orvane/platform/MidiBackend.h"

#include <atomic>
#include <mutex>
#include <thread>

typedef struct _snd_seq snd_seq_t;

namespace orvane {

class AlsaMidiBackend final : public MidiBackend {
public:
    AlsaMidiBackend() = default;
    ~AlsaMidiBackend() override;

    bool createClient(const std::string& name, NotifyBlock notify) override;
    bool createInputPort(const std::string& name, ReceiveBlock receive) override;
    std::vector<MidiEndpoint> sources() override;
    void disconnectSource(MidiEndpoint source) override;
    bool connectSource(MidiEndpoint source) override;
    std::optional<std::string> displayName(MidiEndpoint source) override;
    void disposePort() override;
    void disposeClient() override;

    // True when this machine has a sequencer device to open.
    static bool available();
    // The MIDI 1.0 word of a sequencer event's type and data, or 0 for an event that is not a
    // channel voice message.
    static std::uint32_t wordFor(int type, unsigned channel, unsigned d1, unsigned d2);

private:
    void readLoop();

    std::mutex mutex_;
    snd_seq_t* seq_ = nullptr;
    int clientID_ = -1;
    int port_ = -1;
    NotifyBlock notify_;
    ReceiveBlock receive_;
    std::thread reader_;
    int wakeFD_ = -1;
    std::atomic<bool> stopping_{false};
};

} // namespace orvane

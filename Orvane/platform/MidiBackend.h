#pragma once
// The system's MIDI services as MIDI control uses them: one client with one input port that
// every source can be connected to, the sources' display names, a notification when the set
// of sources changes, and the received events as MIDI 1.0 Universal MIDI Packet words.
//
// Threads: the receive and notification blocks run on the backend's own thread. Every other
// call may come from the main thread or from inside the notification block.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// A MIDI source; never 0.
using MidiEndpoint = std::uint64_t;

// One packet: 32-bit words, each word of a MIDI 1.0 channel voice message on its own.
struct MidiPacket {
    std::vector<std::uint32_t> words;
};
using MidiEventList = std::vector<MidiPacket>;

class MidiBackend {
public:
    static constexpr int kSetupChanged = 1;

    // The events of one list and the connection's reference value (the source endpoint given
    // when connecting it; 0 when unknown).
    using ReceiveBlock = std::function<void(const MidiEventList& events, MidiEndpoint connection)>;
    using NotifyBlock = std::function<void(int messageID)>;

    virtual ~MidiBackend() = default;

    // Creates the client; false when the system refuses (no MIDI service).
    virtual bool createClient(const std::string& name, NotifyBlock notify) = 0;
    // Creates the input port on the client; false on an error.
    virtual bool createInputPort(const std::string& name, ReceiveBlock receive) = 0;
    // The sources in the system's order.
    virtual std::vector<MidiEndpoint> sources() = 0;
    virtual void disconnectSource(MidiEndpoint source) = 0;
    virtual bool connectSource(MidiEndpoint source) = 0;
    // A source's display name, or none when it cannot be read.
    virtual std::optional<std::string> displayName(MidiEndpoint source) = 0;
    // After these return, no block runs any more.
    virtual void disposePort() = 0;
    virtual void disposeClient() = 0;
};

} // namespace orvane

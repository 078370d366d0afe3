#pragma once
// In-memory MIDI: virtual sources a test adds and removes, words it sends from them, and a
// record of what was asked. Can refuse the client or the port. Thread-safe; the blocks run on
// the thread that sends or announces, as a system's MIDI thread would.

#include "Orvane/platform/MidiBackend.h"

#include <map>
#include <mutex>
#include <set>

namespace orvane {

class SimulatedMidiBackend final : public MidiBackend {
public:
    bool failClient = false;
    bool failPort = false;

    bool createClient(const std::string& name, NotifyBlock notify) override;
    bool createInputPort(const std::string& name, ReceiveBlock receive) override;
    std::vector<MidiEndpoint> sources() override;
    void disconnectSource(MidiEndpoint source) override;
    bool connectSource(MidiEndpoint source) override;
    std::optional<std::string> displayName(MidiEndpoint source) override;
    void disposePort() override;
    void disposeClient() override;

    // A source with a display name (none: the name cannot be read). Adding or removing one
    // does not notify by itself; announce() does, as the system would afterwards.
    MidiEndpoint addSource(std::optional<std::string> name);
    void removeSource(MidiEndpoint source);
    void announce(int messageID = kSetupChanged);
    // Sends words from a source, one packet holding them; delivered only while it is connected.
    void send(MidiEndpoint source, std::vector<std::uint32_t> words);
    void sendList(MidiEndpoint source, const MidiEventList& events);

    std::vector<std::string> calls() const;
    std::set<MidiEndpoint> connected() const;

private:
    mutable std::mutex mutex_;
    std::map<MidiEndpoint, std::optional<std::string>> sources_;
    std::set<MidiEndpoint> connected_;
    NotifyBlock notify_;
    ReceiveBlock receive_;
    std::vector<std::string> calls_;
    MidiEndpoint next_ = 1;
};

} // namespace orvane

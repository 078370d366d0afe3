#pragma once
// The input that talks to the system's MIDI services: one client "Orvane" with one input
// port "Controllers" that every source is connected to. Received words are turned into
// messages on the backend's thread and handed to onMessage with the source's display name;
// a change of the sources reconnects them all and hands the new names to onDevicesChanged.
// Start, stop and the callbacks' installation happen on the main thread, the callbacks before
// the input can start.

#include "Orvane/control/MIDIMessage.h"
#include "Orvane/platform/MidiBackend.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvane {

class MIDIInput {
public:
    explicit MIDIInput(MidiBackend& backend) : backend_(backend) { }
    ~MIDIInput();
    MIDIInput(const MIDIInput&) = delete;
    MIDIInput& operator=(const MIDIInput&) = delete;

    // Called on the backend's thread.
    std::function<void(const MIDIMessage&, const std::string& source)> onMessage;
    std::function<void(std::vector<std::string> names)> onDevicesChanged;

    // Creates the client and the port and connects every source; true when the input runs
    // afterwards, at once when it already ran (the sources are not reconnected then).
    bool start();
    // Disposes the port, then the client.
    void stop();
    bool running() const { return running_; }

    // The display names of the sources in the system's order, unreadable names left out.
    std::vector<std::string> sourceNames();

    // The notification block: a setup change reconnects every source and reports the names.
    void handleNotification(int messageID);
    // The receive block: the messages of an event list, with the source's name.
    void handleEvents(const MidiEventList& events, MidiEndpoint connection);

    // The note-ons (velocity above 0) and program changes among MIDI 1.0 channel voice words
    // of any group, in order; every other word is skipped.
    static std::vector<MIDIMessage> parse(const MidiEventList& events);
    static std::optional<MIDIMessage> parseWord(std::uint32_t word);

private:
    void reconnectSources();

    MidiBackend& backend_;
    bool running_ = false;
};

} // namespace orvane

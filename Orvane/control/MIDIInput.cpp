/*
 * Opens a client and a port on the MIDI backend, connects the sources and turns received words
 * into note and program messages. A setup notification reconnects the sources and reports their
 * names; an event list is parsed whole, then handed on message by message. running_ is true only
 * while both client and port exist, which makes start() and stop() harmless to repeat.
 */
#include "Orvane/control/MIDIInput.h"

namespace orvane {

MIDIInput::~MIDIInput()
{
    stop();
}

bool MIDIInput::start()
{
    if (running_)
        return true;
    if (!backend_.createClient("Orvane", [this](int id) { handleNotification(id); }))
        return false;
    if (!backend_.createInputPort("Controllers",
                                  [this](const MidiEventList& events, MidiEndpoint c) { handleEvents(events, c); })) {
        // The client is given back when the port fails; stop() would not do it, as running_ is
        // still false.
        backend_.disposeClient();
        return false;
    }
    running_ = true;
    reconnectSources();
    return true;
}

void MIDIInput::stop()
{
    if (!running_)
        return;
    backend_.disposePort();
    backend_.disposeClient();
    running_ = false;
}

void MIDIInput::reconnectSources()
{
    for (MidiEndpoint source : backend_.sources()) {
        // Disconnecting first keeps a source that was already connected from being connected a
        // second time.
        backend_.disconnectSource(source);
        backend_.connectSource(source);
    }
}

std::vector<std::string> MIDIInput::sourceNames()
{
    std::vector<std::string> names;
    for (MidiEndpoint source : backend_.sources()) {
        const std::string name = backend_.displayName(source).value_or("");
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void MIDIInput::handleNotification(int messageID)
{
    if (messageID != MidiBackend::kSetupChanged)
        return;
    reconnectSources();
    if (onDevicesChanged)
        onDevicesChanged(sourceNames());
}

void MIDIInput::handleEvents(const MidiEventList& events, MidiEndpoint connection)
{
    const std::vector<MIDIMessage> messages = parse(events);
    if (messages.empty() || !onMessage)
        return;
    // The name is looked up once for the whole list; a connection of 0 or an unreadable name gives
    // an empty source.
    const std::string source = connection != 0 ? backend_.displayName(connection).value_or("") : "";
    for (const MIDIMessage& m : messages)
        onMessage(m, source);
}

// Splits the word by bytes: 0x2099247F has type 2, status 0x99 and data 0x24 and 0x7F, which gives
// note 36 on channel 10.
std::optional<MIDIMessage> MIDIInput::parseWord(std::uint32_t word)
{
    if ((word >> 28) != 0x2) // MIDI 1.0 channel voice; the group (bits 24-27) is ignored
        return std::nullopt;
    const unsigned status = (word >> 16) & 0xFF;
    const int d1 = static_cast<int>((word >> 8) & 0x7F);
    const int d2 = static_cast<int>(word & 0x7F);
    if (!(status & 0x80))
        return std::nullopt;
    MIDIMessage m;
    switch (status >> 4) {
    case 0x9:
        if (d2 == 0) // a note-on with velocity 0 is a note-off
            return std::nullopt;
        m.kind = MIDIMessage::Kind::note;
        break;
    // A program change carries a single data byte, so d2 is not looked at.
    case 0xC:
        m.kind = MIDIMessage::Kind::program;
        break;
    default:
        return std::nullopt;
    }
    // The status holds channels as 0 to 15, while messages count them from 1 to 16.
    m.channel = static_cast<int>(status & 0x0F) + 1;
    m.number = d1;
    return m;
}

std::vector<MIDIMessage> MIDIInput::parse(const MidiEventList& events)
{
    std::vector<MIDIMessage> out;
    for (const MidiPacket& packet : events)
        for (std::uint32_t word : packet.words)
            if (auto m = parseWord(word))
                out.push_back(*m);
    return out;
}

} // namespace orvane

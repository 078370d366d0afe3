/*
 * Keeps MIDI sources, connections and the two client callbacks in memory behind one mutex. Words
 * reach the receive block only from a source that was added and then connected, and connecting
 * needs an input port first. Callbacks are copied under the lock and run after it is released, so
 * they may call back into this object.
 */
#include "Orvane/platform/sim/SimulatedMidiBackend.h"

namespace orvane {

bool SimulatedMidiBackend::createClient(const std::string& name, NotifyBlock notify)
{
    std::lock_guard lock(mutex_);
    // Logged before the refusal check, so calls() shows failed attempts too.
    calls_.push_back("createClient " + name);
    if (failClient)
        return false;
    notify_ = std::move(notify);
    return true;
}

bool SimulatedMidiBackend::createInputPort(const std::string& name, ReceiveBlock receive)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("createInputPort " + name);
    if (failPort)
        return false;
    receive_ = std::move(receive);
    return true;
}

std::vector<MidiEndpoint> SimulatedMidiBackend::sources()
{
    std::lock_guard lock(mutex_);
    std::vector<MidiEndpoint> out;
    // The map is ordered by endpoint and numbers only grow, so the list comes out in the order the
    // sources were added.
    for (const auto& [ep, name] : sources_)
        out.push_back(ep);
    return out;
}

void SimulatedMidiBackend::disconnectSource(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("disconnect " + std::to_string(source));
    connected_.erase(source);
}

bool SimulatedMidiBackend::connectSource(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    calls_.push_back("connect " + std::to_string(source));
    // An unknown source or a missing receive block refuses the connection, though the attempt
    // stays in the log.
    if (!sources_.contains(source) || !receive_)
        return false;
    connected_.insert(source);
    return true;
}

std::optional<std::string> SimulatedMidiBackend::displayName(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    const auto it = sources_.find(source);
    // An unknown source and one whose name cannot be read both give none.
    return it == sources_.end() ? std::nullopt : it->second;
}

void SimulatedMidiBackend::disposePort()
{
    std::lock_guard lock(mutex_);
    calls_.push_back("disposePort");
    receive_ = {};
    // Connections go with the port, so a new port starts with none and each source must be
    // connected again.
    connected_.clear();
}

void SimulatedMidiBackend::disposeClient()
{
    std::lock_guard lock(mutex_);
    calls_.push_back("disposeClient");
    notify_ = {};
}

MidiEndpoint SimulatedMidiBackend::addSource(std::optional<std::string> name)
{
    std::lock_guard lock(mutex_);
    // Numbers start at 1 and are not reused after a removal, so an old endpoint cannot come to
    // mean a newer source.
    const MidiEndpoint ep = next_++;
    sources_.emplace(ep, std::move(name));
    return ep;
}

void SimulatedMidiBackend::removeSource(MidiEndpoint source)
{
    std::lock_guard lock(mutex_);
    sources_.erase(source);
    connected_.erase(source);
}

void SimulatedMidiBackend::announce(int messageID)
{
    NotifyBlock notify;
    {
        // The mutex is not recursive: a notify block that calls sources() or connectSource() would
        // deadlock if it ran inside this scope.
        std::lock_guard lock(mutex_);
        notify = notify_;
    }
    if (notify)
        notify(messageID);
}

void SimulatedMidiBackend::send(MidiEndpoint source, std::vector<std::uint32_t> words)
{
    sendList(source, MidiEventList{MidiPacket{std::move(words)}});
}

void SimulatedMidiBackend::sendList(MidiEndpoint source, const MidiEventList& events)
{
    ReceiveBlock receive;
    {
        std::lock_guard lock(mutex_);
        // Connection and block are read under one lock. A disposePort() on another thread after
        // this scope does not hold back a delivery already under way, because the copy keeps the
        // block alive.
        if (!connected_.contains(source))
            return;
        receive = receive_;
    }
    if (receive)
        receive(events, source);
}

std::vector<std::string> SimulatedMidiBackend::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::set<MidiEndpoint> SimulatedMidiBackend::connected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

} // namespace orvane

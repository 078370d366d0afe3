#pragma once
// Which capture source belongs to the same sound card as a sink, from their server
// properties: the same "device.bus_path" when both have one, else the same "alsa.card".
// A PA interface's microphone input is the capture source of its card. Any thread.

#include <pulse/proplist.h>

#include <map>
#include <string>

namespace orvane {

// The properties of a sink, source or client as the server lists them.
inline std::map<std::string, std::string> readProperties(pa_proplist* list)
{
    std::map<std::string, std::string> out;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        if (const char* value = pa_proplist_gets(list, key))
            out[key] = value;
    }
    return out;
}

// Whether a sink or source names its card at all (a virtual one usually does not).
inline bool hasCard(const std::map<std::string, std::string>& properties)
{
    auto named = [&](const char* key) {
        const auto found = properties.find(key);
        return found != properties.end() && !found->second.empty();
    };
    return named("device.bus_path") || named("alsa.card");
}

inline bool sameCard(const std::map<std::string, std::string>& sink, const std::map<std::string, std::string>& source)
{
    auto value = [](const std::map<std::string, std::string>& properties, const char* key) {
        const auto found = properties.find(key);
        return found == properties.end() ? std::string() : found->second;
    };
    const std::string sinkPath = value(sink, "device.bus_path");
    const std::string sourcePath = value(source, "device.bus_path");
    if (!sinkPath.empty() && !sourcePath.empty())
        return sinkPath == sourcePath;
    const std::string sinkCard = value(sink, "alsa.card");
    return !sinkCard.empty() && sinkCard == value(source, "alsa.card");
}

} // namespace orvane

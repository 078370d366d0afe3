/*
 * Reads and writes the MIDI settings and their bindings as JSON text under one key of the
 * defaults, and edits the list of bindings. Decoding goes down from settings to binding to
 * message, and an error at any level is passed up unchanged. load() turns each failure into
 * default settings, so its callers need no error handling.
 */
#include "Orvane/control/MIDISettings.h"

#include "Orvane/base/Defaults.h"

#include <algorithm>

namespace orvane {

Json MIDIBinding::toJson() const
{
    Json j = Json::object();
    j["message"] = message.toJson();
    j["action"] = std::string(rawValue(action));
    return j;
}

JsonResult<MIDIBinding> MIDIBinding::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(JsonError{"A MIDI binding must be an object."});
    const auto message = json::requireObject(value, "message");
    if (!message)
        return std::unexpected(message.error());
    // Dereferenced twice: once for the expected result, once for the object it points to.
    auto decoded = MIDIMessage::fromJson(**message);
    if (!decoded)
        return std::unexpected(decoded.error());
    const auto raw = json::requireString(value, "action");
    if (!raw)
        return std::unexpected(raw.error());
    const auto action = midiActionFromRaw(*raw);
    if (!action)
        return std::unexpected(JsonError{"Unknown MIDI action \"" + *raw + "\"."});
    return MIDIBinding{*decoded, *action};
}

Json MIDISettings::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    j["device"] = device;
    j["bindings"] = Json::array();
    for (const auto& b : bindings)
        j["bindings"].push_back(b.toJson());
    return j;
}

JsonResult<MIDISettings> MIDISettings::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::unexpected(JsonError{"MIDI settings must be an object."});
    MIDISettings s;
    const auto enabled = json::requireBool(value, "enabled");
    if (!enabled)
        return std::unexpected(enabled.error());
    const auto device = json::requireString(value, "device");
    if (!device)
        return std::unexpected(device.error());
    const auto bindings = json::requireArray(value, "bindings");
    if (!bindings)
        return std::unexpected(bindings.error());
    s.enabled = *enabled;
    s.device = *device;
    for (const auto& element : **bindings) {
        auto b = MIDIBinding::fromJson(element);
        // One unreadable binding rejects the whole settings, so load() then also falls back for
        // the enabled flag and the device.
        if (!b)
            return std::unexpected(b.error());
        s.bindings.push_back(*b);
    }
    return s;
}

MIDISettings MIDISettings::load(const Defaults& defaults)
{
    const auto text = defaults.stringValue(kDefaultsKey);
    if (!text)
        return {};
    // Text that is not JSON counts like a missing entry and gives the defaults.
    const auto parsed = json::parse(*text);
    if (!parsed)
        return {};
    return fromJson(*parsed).value_or(MIDISettings{});
}

void MIDISettings::save(Defaults& defaults) const
{
    // When the settings can't be written as text the key is removed, so the next load gives
    // defaults and not an older, outdated state.
    const auto text = json::dumpCompact(toJson());
    if (text)
        defaults.set(kDefaultsKey, *text);
    else
        defaults.remove(kDefaultsKey);
}

void MIDISettings::bind(const MIDIMessage& message, MIDIAction action)
{
    // Drops bindings that share either the message or the action, so the new pair is the only one
    // with either. With note 36 on GO and note 40 on Hold, binding note 36 to Hold removes both
    // and leaves one binding.
    std::erase_if(bindings, [&](const MIDIBinding& b) { return b.message == message || b.action == action; });
    bindings.push_back({message, action});
}

void MIDISettings::clear(MIDIAction action)
{
    std::erase_if(bindings, [&](const MIDIBinding& b) { return b.action == action; });
}

std::optional<MIDIMessage> MIDISettings::boundMessage(MIDIAction action) const
{
    const auto it = std::find_if(bindings.begin(), bindings.end(), [&](const auto& b) { return b.action == action; });
    // Returns a copy of the message, so the result outlives later changes to the list.
    return it == bindings.end() ? std::nullopt : std::optional(it->message);
}

} // namespace orvane

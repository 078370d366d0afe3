#pragma once
// MIDI control's stored settings: on or off, the one device listened to ("" for all) and the
// bindings, oldest first, no two sharing a message or an action. Stored in the user defaults
// under "midiControllers" as the JSON text of {"enabled", "device", "bindings"}; anything
// unreadable there loads as the defaults and stays stored until the next change saves over it.

#include "Orvane/control/MIDIBinding.h"

#include <vector>

namespace orvane {

class Defaults;

struct MIDISettings {
    static constexpr const char* kDefaultsKey = "midiControllers";

    bool enabled = false;
    std::string device;
    std::vector<MIDIBinding> bindings;

    bool operator==(const MIDISettings&) const = default;

    static MIDISettings load(const Defaults& defaults);
    void save(Defaults& defaults) const;

    Json toJson() const;
    static JsonResult<MIDISettings> fromJson(const Json& value);

    // Removes every binding of the message or of the action, then appends the new one.
    void bind(const MIDIMessage& message, MIDIAction action);
    // Removes every binding of the action.
    void clear(MIDIAction action);
    std::optional<MIDIMessage> boundMessage(MIDIAction action) const;
};

} // namespace orvane

#pragma once
// One learned binding: this MIDI message does this action. Value type; JSON keys "message"
// and "action" (the action's raw value).

#include "Orvane/control/MIDIAction.h"
#include "Orvane/control/MIDIMessage.h"

namespace orvane {

struct MIDIBinding {
    MIDIMessage message;
    MIDIAction action = MIDIAction::button1;

    bool operator==(const MIDIBinding&) const = default;

    Json toJson() const;
    static JsonResult<MIDIBinding> fromJson(const Json& value);
};

} // namespace orvane

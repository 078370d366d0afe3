#pragma once
// The outside source of a trigger command: its source text (the actor of the system events
// and log lines a command writes) and the play trigger stored with every play it starts.

#include "Orvane/model/values/PlayTrigger.h"

#include <cstdint>
#include <string_view>

namespace orvane {

enum class TriggerSource : std::uint8_t { shortcuts, hotkey, midi };

constexpr std::string_view sourceText(TriggerSource source)
{
    switch (source) {
    case TriggerSource::shortcuts:
        return "Shortcuts";
    case TriggerSource::hotkey:
        return "Hotkey";
    case TriggerSource::midi:
        return "MIDI";
    }
    return "";
}

constexpr PlayTrigger playTrigger(TriggerSource source)
{
    switch (source) {
    case TriggerSource::shortcuts:
        return PlayTrigger::shortcut;
    case TriggerSource::hotkey:
        return PlayTrigger::hotkey;
    case TriggerSource::midi:
        return PlayTrigger::midi;
    }
    return PlayTrigger::shortcut;
}

} // namespace orvane

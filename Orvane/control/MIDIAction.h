#pragma once
// What a MIDI message can be bound to: the nine Quick Board buttons, Stop All, Hold / Resume,
// GO and Next Step. Stored by its raw value.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class MIDIAction {
    button1,
    button2,
    button3,
    button4,
    button5,
    button6,
    button7,
    button8,
    button9,
    stopAll,
    hold,
    go,
    next
};

inline constexpr std::array<MIDIAction, 13> kAllMIDIActions{
    MIDIAction::button1, MIDIAction::button2, MIDIAction::button3, MIDIAction::button4, MIDIAction::button5,
    MIDIAction::button6, MIDIAction::button7, MIDIAction::button8, MIDIAction::button9, MIDIAction::stopAll,
    MIDIAction::hold,    MIDIAction::go,      MIDIAction::next};

std::string_view rawValue(MIDIAction action);
std::optional<MIDIAction> midiActionFromRaw(std::string_view raw);
// "Quick Board 1" ... "Quick Board 9", "Stop All", "Hold / Resume", "GO", "Next Step".
std::string title(MIDIAction action);
// The Quick Board button the action presses, or none.
std::optional<int> quickBoardSlot(MIDIAction action);

} // namespace orvane

/*
 * Maps MIDI actions to their stored names, their titles and their Quick Board slots, relying on
 * the order of the enumerators.
 */
#include "Orvane/control/MIDIAction.h"

namespace orvane {

namespace {
// Indexed by the enumerator's value, so the order must match MIDIAction exactly; a swapped entry
// would make stored bindings load as another action.
constexpr std::array<std::string_view, 13> kRaw{"button1", "button2", "button3", "button4", "button5",
                                                "button6", "button7", "button8", "button9", "stopAll",
                                                "hold",    "go",      "next"};
}

std::string_view rawValue(MIDIAction action)
{
    return kRaw[static_cast<std::size_t>(action)];
}

std::optional<MIDIAction> midiActionFromRaw(std::string_view raw)
{
    for (MIDIAction action : kAllMIDIActions)
        if (rawValue(action) == raw)
            return action;
    return std::nullopt;
}

std::optional<int> quickBoardSlot(MIDIAction action)
{
    // button1 to button9 have the values 0 to 8, so button5 gives 4 + 1 = slot 5, while stopAll at
    // 9 gives none.
    const int index = static_cast<int>(action);
    return index <= static_cast<int>(MIDIAction::button9) ? std::optional<int>(index + 1) : std::nullopt;
}

std::string title(MIDIAction action)
{
    if (const auto slot = quickBoardSlot(action))
        return "Quick Board " + std::to_string(*slot);
    switch (action) {
    case MIDIAction::stopAll:
        return "Stop All";
    case MIDIAction::hold:
        return "Hold / Resume";
    case MIDIAction::go:
        return "GO";
    // Only next is left here, as the nine buttons returned above.
    default:
        return "Next Step";
    }
}

} // namespace orvane

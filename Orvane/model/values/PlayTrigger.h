#pragma once
// What started a play; stored as its word in a playback event's trigger field.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class PlayTrigger { schedule, quickBoard, manual, liveMic, remote, shortcut, hotkey, midi };

namespace detail {
inline constexpr raw_words::Table<PlayTrigger, 8> kPlayTriggerWords{{
    {PlayTrigger::schedule, "schedule"},
    {PlayTrigger::quickBoard, "quickBoard"},
    {PlayTrigger::manual, "manual"},
    {PlayTrigger::liveMic, "liveMic"},
    {PlayTrigger::remote, "remote"},
    {PlayTrigger::shortcut, "shortcut"},
    {PlayTrigger::hotkey, "hotkey"},
    {PlayTrigger::midi, "midi"},
}};
} // namespace detail

inline constexpr std::array<PlayTrigger, 8> kAllPlayTriggers = raw_words::casesOf(detail::kPlayTriggerWords);

constexpr std::string_view rawValue(PlayTrigger trigger)
{
    return raw_words::wordOf(detail::kPlayTriggerWords, trigger);
}
constexpr std::optional<PlayTrigger> playTriggerFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kPlayTriggerWords, word);
}

// How the operator reads a trigger, in log lines and the log page: "Quick Board", "Mic".
constexpr std::string_view displayLabel(PlayTrigger trigger)
{
    switch (trigger) {
    case PlayTrigger::schedule:
        return "Schedule";
    case PlayTrigger::quickBoard:
        return "Quick Board";
    case PlayTrigger::manual:
        return "Manual";
    case PlayTrigger::liveMic:
        return "Mic";
    case PlayTrigger::remote:
        return "Remote";
    case PlayTrigger::shortcut:
        return "Shortcuts";
    case PlayTrigger::hotkey:
        return "Hotkey";
    case PlayTrigger::midi:
        return "MIDI";
    }
    return "Manual";
}

} // namespace orvane

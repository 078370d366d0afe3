#pragma once
// Who gives way to whom: a schedule play, an operator's play, live talk. Ordered by case, so
// `scheduled < board < liveMic`; stored and sent as its raw value.

#include "Orvane/base/Json.h"

namespace orvane {

enum class PlayTier : int {
    scheduled = 1, // a request from the schedule
    board = 2,     // an operator's play: Quick Board, library, hot key, MIDI, Shortcuts, remote button, test tone
    liveMic = 3,   // live talk from the microphone or the phone, and a talk clip sent from the phone
};

constexpr int rawValue(PlayTier tier)
{
    return static_cast<int>(tier);
}

Json toJson(PlayTier tier);
// An integer from 1 to 3; anything else is invalid data.
JsonResult<PlayTier> playTierFromJson(const Json& value);

} // namespace orvane

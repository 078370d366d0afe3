#pragma once
// Durations as the operator reads them everywhere: "m:ss", minutes not wrapped into hours.

#include <string>

namespace orvane {

// Rounds to whole seconds (halves away from zero): 0.4 -> "0:00", 59.5 -> "1:00", 3725 -> "62:05".
// Callers pass finite, non-negative durations; anything else reads "0:00".
std::string formatMinutesSeconds(double seconds);

} // namespace orvane

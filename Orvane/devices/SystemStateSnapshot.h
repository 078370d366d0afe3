#pragma once
// The record of every change Go Live made to the computer's audio settings, written to
// "system-state.json" before each change so that Standby, or the next launch after an
// unexpected end, can put the computer back from it.

#include "Orvane/base/Clock.h"
#include "Orvane/base/Json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct SystemStateSnapshot {
    TimePoint armedAt{};
    std::string paDeviceUID;
    std::optional<std::string> previousDefaultOutputUID;
    std::optional<std::string> previousSystemOutputUID;
    std::optional<std::string> previousDefaultInputUID; // recorded only; Go Live never moves the input
    bool changedDefaultOutput = false;
    bool changedSystemOutput = false;
    std::vector<std::string> mutedDeviceUIDs;     // in the order muted
    std::map<std::string, float> previousVolumes; // scalar volume before it was turned down to 0
    std::optional<std::string> hoggedDeviceUID;
    bool focusShortcutRan = false;
    std::vector<std::string> hoggedMemberUIDs;

    bool operator==(const SystemStateSnapshot&) const = default;

    // True when nothing in it needs putting back.
    bool recordsNothing() const;

    // The stored form: compact, the twelve keys in field order, absent optionals left out.
    Json toJson() const;
    JsonResult<std::string> encoded() const;
    // armedAt and paDeviceUID are required; every other key may be missing or null; a key
    // present with the wrong type fails; unknown keys are ignored.
    static JsonResult<SystemStateSnapshot> fromJson(const Json& object);
    static JsonResult<SystemStateSnapshot> decode(std::string_view bytes);
};

} // namespace orvane

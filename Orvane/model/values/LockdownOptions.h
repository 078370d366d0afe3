#pragma once
// The options of the lockdown isolation level.

#include "Orvane/base/Json.h"

namespace orvane {

struct LockdownOptions {
    bool exclusiveAccess = true;   // hold the PA device (or every zone device) exclusively
    bool silenceMac = false;       // mute the outputs that carry the computer's own sounds
    bool runFocusShortcut = false; // run the Do Not Disturb shortcut

    Json toJson() const;
    static JsonResult<LockdownOptions> fromJson(const Json& object);

    bool operator==(const LockdownOptions&) const = default;
};

} // namespace orvane

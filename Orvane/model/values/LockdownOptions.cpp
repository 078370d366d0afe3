/*
 * Writes the three lockdown switches as JSON booleans and reads them back under the same keys.
 */
#include "Orvane/model/values/LockdownOptions.h"

namespace orvane {

Json LockdownOptions::toJson() const
{
    Json out = Json::object();
    out["exclusiveAccess"] = exclusiveAccess;
    out["silenceMac"] = silenceMac;
    out["runFocusShortcut"] = runFocusShortcut;
    return out;
}

JsonResult<LockdownOptions> LockdownOptions::fromJson(const Json& object)
{
    LockdownOptions o;
    // The pointers aim into o, so a new switch needs a pair here and a line in toJson; the first
    // error ends the read.
    for (auto [key, field] : {std::pair{"exclusiveAccess", &o.exclusiveAccess}, std::pair{"silenceMac", &o.silenceMac},
                              std::pair{"runFocusShortcut", &o.runFocusShortcut}}) {
        auto value = json::requireBool(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = *value;
    }
    return o;
}

} // namespace orvane

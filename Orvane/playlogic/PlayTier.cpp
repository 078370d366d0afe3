/*
 * Converts a play tier to its integer and back, refusing numbers outside the enum's range.
 */
#include "Orvane/playlogic/PlayTier.h"

namespace orvane {

Json toJson(PlayTier tier)
{
    return rawValue(tier);
}

JsonResult<PlayTier> playTierFromJson(const Json& value)
{
    auto raw = json::asInt(value, "tier");
    if (!raw)
        return std::unexpected(raw.error());
    // The range check must come before the cast, which would let any integer through.
    if (*raw < rawValue(PlayTier::scheduled) || *raw > rawValue(PlayTier::liveMic))
        return std::unexpected(JsonError{"Invalid play tier " + std::to_string(*raw) + ", expected 1 to 3."});
    return static_cast<PlayTier>(*raw);
}

} // namespace orvane

/*
 * Turns a bearing into one of eight names by folding it into a single turn and rounding to the
 * nearest 45-degree step.
 */
#include "Orvane/coverage/model/CompassName.h"

#include "Orvane/coverage/model/AmpLoad.h"

#include <array>
#include <cmath>

namespace orvane {

QString compassName(double bearingDeg)
{
    static const std::array<const char*, 8> kNames{"North", "Northeast", "East", "Southeast",
                                                   "South", "Southwest", "West", "Northwest"};
    if (!std::isfinite(bearingDeg))
        return QString::fromLatin1(kNames[0]);
    const double normalised = std::fmod(std::fmod(bearingDeg, 360.0) + 360.0, 360.0);
    // The modulo wraps the top of the circle: 350 / 45 rounds to 8, which becomes 0, North.
    const auto index = static_cast<long long>(roundHalfAway(normalised / 45.0)) % 8;
    return QString::fromLatin1(kNames[std::size_t(index)]);
}

} // namespace orvane

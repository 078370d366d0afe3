/*
 * Renders a duration as minutes and two-digit seconds.
 */
#include "Orvane/base/DurationText.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace orvane {

std::string formatMinutesSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e15)
        return "0:00";
    // Rounding before the split turns 119.5 into 2:00, not 1:60.
    const auto n = static_cast<std::int64_t>(std::round(seconds));
    return fmt::format("{}:{:02}", n / 60, n % 60);
}

} // namespace orvane

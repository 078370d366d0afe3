#include "Orvane/coverage/model/ZoneColor.h"

#include "Orvane/coverage/model/TextRules.h"

namespace orvane {

CoverageColor zoneColor(const std::optional<QString>& zoneLabel)
{
    static constexpr CoverageColor grey{0.85, 0.85, 0.85, 1};
    static constexpr CoverageColor cycle[3] = {
        {0.62, 0.42, 1.0, 1},
        {0.12, 0.78, 0.78, 1},
        {0.90, 0.82, 0.23, 1},
    };
    const std::optional<std::int64_t> n = zoneNumber(zoneLabel);
    if (!n || *n < 1)
        return grey; // zone 0 lies outside the table and the cycle: it is drawn like no zone
    switch (*n) {
    case 1:
        return {53.0 / 255.0, 208.0 / 255.0, 106.0 / 255.0, 1};
    case 2:
        return {62.0 / 255.0, 162.0 / 255.0, 1.0, 1};
    case 3:
        return {1.0, 90.0 / 255.0, 74.0 / 255.0, 1};
    default:
        return cycle[(*n - 4) % 3];
    }
}

} // namespace orvane

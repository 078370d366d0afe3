#pragma once
// The colour of a paging zone on the map and in the KML export.

#include <QString>

#include <optional>

namespace orvane {

// Components between 0 and 1 in standard RGB.
struct CoverageColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const CoverageColor&) const = default;
};

// Grey without a zone number (and for zone 0); fixed colours for zones 1 to 3; a cycle of three
// colours from zone 4 on.
CoverageColor zoneColor(const std::optional<QString>& zoneLabel);

} // namespace orvane

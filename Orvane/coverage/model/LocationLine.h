#pragma once
// A horn's one-line location for the crew: its zone, the nearest street or crossing and how far
// along the wire (or from the head-end) its pole stands.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace orvane {

// A whole number of the value (halves away from zero): plain digits below 1000, with the
// current locale's digit grouping from 1000 up ("1,250").
QString groupedNumberText(double value);

// Feet along the path from its first point to the point of the path nearest to (lat, lon),
// measured in a flat frame about that position; 0 for a path of fewer than two points.
double distanceAlongPathFeet(const std::vector<GeoPoint>& path, double lat, double lon);

// The street nearest to the point within 25 m ("Main St"), or the crossing of the two nearest
// ("Main & 5th") when the second is within 20 m; none when no named street is that close.
std::optional<QString> nearestStreetText(const QByteArray& streets, double lat, double lon);

// 'Zone 2 · Main St, ~240 ft', 'Zone 1 · near head-end', 'Z1 · future, not in this job'.
QString hornLocationLine(ModelContext& context, const Horn& horn, const Site& site);

} // namespace orvane

/*
 * Converts between degrees and metres on a flat rectangle around a centre, and counts the cells
 * that cover it. Both directions use the same scales, which keeps them inverse to each other.
 */
#include "Orvane/coverage/model/GeoFrame.h"

#include <climits>
#include <cmath>

namespace orvane {
namespace {

int cellCount(double span, double cell)
{
    if (!std::isfinite(span) || !std::isfinite(cell) || span <= 0 || cell <= 0)
        return 0;
    const double cells = std::ceil(span / cell);
    // Compared as a double before the cast, since converting a value beyond the range of int is
    // undefined. A quotient that overflowed to infinity is clamped here too.
    if (!(cells < double(INT_MAX)))
        return INT_MAX;
    return int(cells);
}

} // namespace

CoverageGrid GeoFrame::grid() const
{
    return CoverageGrid{cellCount(spanEastWest, cellMeters), cellCount(spanNorthSouth, cellMeters), cellMeters};
}

double GeoFrame::metersPerDegreeLon() const
{
    // Degrees of longitude shrink towards the poles: at latitude 60 one is half as long as at the
    // equator.
    return kMetersPerDegree * std::cos(centerLat * kPi / 180.0);
}

FramePoint GeoFrame::point(double lat, double lon) const
{
    return FramePoint{spanEastWest / 2 + (lon - centerLon) * metersPerDegreeLon(),
                      spanNorthSouth / 2 + (centerLat - lat) * kMetersPerDegree};
}

GeoFrame::LatLon GeoFrame::coordinate(double x, double y) const
{
    return LatLon{centerLat - (y - spanNorthSouth / 2) / kMetersPerDegree,
                  centerLon + (x - spanEastWest / 2) / metersPerDegreeLon()};
}

bool GeoFrame::contains(double x, double y) const
{
    return x >= 0 && x <= spanEastWest && y >= 0 && y <= spanNorthSouth;
}

GeoBounds GeoFrame::bounds() const
{
    // y grows southwards, so the southern edge is at the full span and the northern one at 0.
    const LatLon southWest = coordinate(0, spanNorthSouth);
    const LatLon northEast = coordinate(spanEastWest, 0);
    return GeoBounds{southWest.lat, southWest.lon, northEast.lat, northEast.lon};
}

} // namespace orvane

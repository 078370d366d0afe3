/*
 * Converts between coordinates and canvas points through the map's viewport, and works out
 * bearings and handle positions by plane trigonometry.
 */
#include "Orvane/coverage/ui/CanvasGeometry.h"

#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/ui/MapViewport.h"

#include <algorithm>
#include <cmath>

namespace orvane {

QPointF CanvasGeometry::pointFor(GeoPoint coordinate) const
{
    return map_ ? map_->pointFor(coordinate) : QPointF(0, 0);
}

GeoPoint CanvasGeometry::coordinateAt(QPointF point) const
{
    return map_ ? map_->coordinateAt(point) : GeoPoint{0, 0};
}

double CanvasGeometry::pointsPerMeter(GeoPoint coordinate) const
{
    return map_ ? map_->pointsPerMeter(coordinate) : 0;
}

double CanvasGeometry::aimHandleDistance(GeoPoint pole) const
{
    // At 1 point per metre 18.63 gives way to 30; at 2 the handle sits 37.26 points out.
    return std::max(kMinAimHandlePoints, pointsPerMeter(pole) * kAimLineMeters);
}

double bearingDegrees(GeoPoint from, GeoPoint to)
{
    const double east = std::cos(from.lat * kPi / 180) * kMetersPerDegree * (to.lon - from.lon);
    const double north = kMetersPerDegree * (to.lat - from.lat);
    // Due west atan2 gives -90, and adding 360 before fmod makes it 270.
    return std::fmod(std::atan2(east, north) * 180 / kPi + 360, 360);
}

QPointF aimPoint(QPointF pole, double aimDeg, double distance)
{
    const double a = aimDeg * kPi / 180;
    // Screen y grows downward, so the cosine is subtracted.
    return {pole.x() + std::sin(a) * distance, pole.y() - std::cos(a) * distance};
}

double pointDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace orvane

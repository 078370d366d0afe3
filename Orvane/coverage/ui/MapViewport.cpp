/*
 * Projects latitude and longitude onto a unit square and from there onto the view, and back again.
 * The centre is held as a fraction of that square, not as a coordinate, so panning and zooming are
 * plain shifts and scalings. Both directions share worldPoints() as their scale, and zoom changes
 * pass through setZoom, which keeps the limits.
 */
#include "Orvane/coverage/ui/MapViewport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

QPointF MapViewport::worldFraction(GeoPoint coordinate)
{
    // Towards the poles the logarithm below grows without bound, so the clamp keeps y within the
    // square. Latitude 0 gives log(1) = 0 and y = 0.5.
    const double lat = std::clamp(coordinate.lat, -kMaxLatitude, kMaxLatitude) * kPi / 180;
    const double x = (coordinate.lon + 180) / 360;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2;
    return {x, y};
}

GeoPoint MapViewport::coordinateOfFraction(QPointF fraction)
{
    const double n = kPi * (1 - 2 * fraction.y());
    return {std::atan(std::sinh(n)) * 180 / kPi, fraction.x() * 360 - 180};
}

double MapViewport::worldPoints() const
{
    return kWorldPoints * std::exp2(zoom_);
}

GeoPoint MapViewport::center() const
{
    return coordinateOfFraction(centerFraction_);
}

void MapViewport::setCenter(GeoPoint center)
{
    if (std::isfinite(center.lat) && std::isfinite(center.lon))
        centerFraction_ = worldFraction(center);
}

void MapViewport::setZoom(double zoom)
{
    if (std::isfinite(zoom))
        zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
}

QPointF MapViewport::pointFor(GeoPoint coordinate) const
{
    const QPointF f = worldFraction(coordinate);
    const double w = worldPoints();
    return {(f.x() - centerFraction_.x()) * w + size_.width() / 2,
            (f.y() - centerFraction_.y()) * w + size_.height() / 2};
}

GeoPoint MapViewport::coordinateAt(QPointF point) const
{
    const double w = worldPoints();
    return coordinateOfFraction({centerFraction_.x() + (point.x() - size_.width() / 2) / w,
                                 centerFraction_.y() + (point.y() - size_.height() / 2) / w});
}

double MapViewport::pointsPerMeter(GeoPoint coordinate) const
{
    const QPointF a = pointFor(coordinate);
    // Mercator stretches with latitude, so the scale is measured at the place itself and not taken
    // from the zoom alone.
    const QPointF b = pointFor({coordinate.lat + 10 / kMetersPerDegree, coordinate.lon});
    return std::hypot(b.x() - a.x(), b.y() - a.y()) / 10;
}

QRectF MapViewport::rectFor(const GeoBounds& bounds) const
{
    const QPointF nw = pointFor({bounds.north, bounds.west});
    const QPointF se = pointFor({bounds.south, bounds.east});
    return QRectF(nw, se).normalized();
}

void MapViewport::fit(const GeoBounds& bounds, double padding)
{
    const QPointF nw = worldFraction({bounds.north, bounds.west});
    const QPointF se = worldFraction({bounds.south, bounds.east});
    const double dx = std::abs(se.x() - nw.x());
    const double dy = std::abs(se.y() - nw.y());
    // A rectangle with one side of zero still fits by its other side. The test comes before the
    // centre is set, so a rejected rectangle leaves the view untouched.
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx <= 0 && dy <= 0))
        return;
    centerFraction_ = {(nw.x() + se.x()) / 2, (nw.y() + se.y()) / 2};
    const double availableW = std::max(1.0, size_.width() - 2 * padding);
    const double availableH = std::max(1.0, size_.height() - 2 * padding);
    // The tighter side decides. With 800 by 600 points available, dx = 0.001 asks for 800,000
    // world points and dy = 0.0005 for 1,200,000; the smaller wins and the zoom is log2(800,000 /
    // 256), about 11.6.
    double scale = std::numeric_limits<double>::infinity();
    if (dx > 0)
        scale = std::min(scale, availableW / dx);
    if (dy > 0)
        scale = std::min(scale, availableH / dy);
    setZoom(std::log2(scale / kWorldPoints));
}

void MapViewport::pan(QPointF delta)
{
    const double w = worldPoints();
    // Subtracted because dragging the map to the right brings land further west to the middle.
    centerFraction_ -= delta / w;
    centerFraction_.setY(std::clamp(centerFraction_.y(), 0.0, 1.0));
}

void MapViewport::zoomAround(QPointF anchor, double levels)
{
    const QPointF offset = anchor - QPointF(size_.width() / 2, size_.height() / 2);
    // Must be read before setZoom, while the old scale still tells what lies under the anchor.
    const QPointF anchorFraction = centerFraction_ + offset / worldPoints();
    setZoom(zoom_ + levels);
    // The scale is read again since setZoom may have clamped: zooming in at kMaxZoom leaves the
    // centre in place.
    centerFraction_ = anchorFraction - offset / worldPoints();
    centerFraction_.setY(std::clamp(centerFraction_.y(), 0.0, 1.0));
}

void MapViewport::wheel(QPointF anchor, double angleDelta)
{
    zoomAround(anchor, angleDelta / 120 * kWheelZoomPerNotch);
}

void MapViewport::zoomIn()
{
    zoomAround({size_.width() / 2, size_.height() / 2}, 1);
}

void MapViewport::zoomOut()
{
    zoomAround({size_.width() / 2, size_.height() / 2}, -1);
}

} // namespace orvane

#pragma once
// Where the canvas's things lie on screen: coordinates to canvas points through the map's
// viewport (every coordinate at (0, 0) when the map is gone), metres to points, bearings and the
// aim handles. Main thread.

#include "Orvane/coverage/model/GeoPoint.h"

#include <QPointF>

namespace orvane {

class MapViewport;

// The wedge radius and the aim line's length, in metres.
inline constexpr double kWedgeMeters = 16.2;
inline constexpr double kAimLineMeters = 18.63;
// The shortest aim line of the selected pole, in points, so that its handles stay apart.
inline constexpr double kMinAimHandlePoints = 30;
// Run points and poles closer than this (metres) move together.
inline constexpr double kAttachMeters = 3;

class CanvasGeometry {
public:
    explicit CanvasGeometry(const MapViewport* map) : map_(map) { }

    QPointF pointFor(GeoPoint coordinate) const;
    GeoPoint coordinateAt(QPointF point) const;
    double pointsPerMeter(GeoPoint coordinate) const;
    // How far from its pole a horn's aim handle sits: at least 30 points, else 18.63 m.
    double aimHandleDistance(GeoPoint pole) const;

private:
    const MapViewport* map_;
};

// Degrees clockwise from north, 0 to 360, from a to b in the flat local approximation.
double bearingDegrees(GeoPoint from, GeoPoint to);
// The point `distance` points from `pole` along the aim: 0 up, 90 right.
QPointF aimPoint(QPointF pole, double aimDeg, double distance);
double pointDistance(QPointF a, QPointF b);

} // namespace orvane

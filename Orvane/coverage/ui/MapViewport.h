#pragma once
// The venue map's view onto the earth: a Web Mercator projection with a centre and a zoom
// level, north always up. Converts between coordinates and view points (y grows downward),
// fits a rectangle of the earth into the view, and pans and zooms as the pointer and the zoom
// buttons ask. A plain value; main thread.

#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace orvane {

class MapViewport {
public:
    // The world is this many points wide at zoom 0, twice as wide at each level up.
    static constexpr double kWorldPoints = 256;
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 22;
    // Mercator stops here; beyond it the projection runs to infinity.
    static constexpr double kMaxLatitude = 85.05112878;
    // Zoom levels per notch of a mouse wheel (120 eighths of a degree).
    static constexpr double kWheelZoomPerNotch = 0.25;
    // The padding around a fitted rectangle, in points.
    static constexpr double kFitPadding = 20;

    QSizeF size() const { return size_; }
    // Keeps the centre and the zoom.
    void setSize(QSizeF size) { size_ = size; }

    GeoPoint center() const;
    void setCenter(GeoPoint center);
    double zoom() const { return zoom_; }
    // Clamped to kMinZoom..kMaxZoom; a value that is not finite is ignored.
    void setZoom(double zoom);

    // The point of the view where the coordinate lies (outside the view when it is not shown).
    QPointF pointFor(GeoPoint coordinate) const;
    // The coordinate under a point of the view.
    GeoPoint coordinateAt(QPointF point) const;
    // Points per metre north-south at the coordinate: the distance to the point 10 m north,
    // divided by 10.
    double pointsPerMeter(GeoPoint coordinate) const;
    // The view rectangle of a rectangle of the earth.
    QRectF rectFor(const GeoBounds& bounds) const;

    // Centres the rectangle and zooms so that it fills the view less `padding` points on every
    // side. The view must have its size first; an empty or invalid rectangle changes nothing.
    void fit(const GeoBounds& bounds, double padding = kFitPadding);
    // Moves the map with the pointer: what lay under a point lies under point + delta.
    void pan(QPointF delta);
    // Zooms by the levels given while the coordinate under `anchor` stays under it.
    void zoomAround(QPointF anchor, double levels);
    // A wheel turn of `angleDelta` eighths of a degree (Qt's wheel units) about the pointer.
    void wheel(QPointF anchor, double angleDelta);
    // The zoom buttons: one level in or out about the middle of the view.
    void zoomIn();
    void zoomOut();

    // World fractions (0..1, x east from 180 W, y south from the top of the Mercator square).
    static QPointF worldFraction(GeoPoint coordinate);
    static GeoPoint coordinateOfFraction(QPointF fraction);
    // The world's width in points at the current zoom.
    double worldPoints() const;

    bool operator==(const MapViewport&) const = default;

private:
    QSizeF size_;
    QPointF centerFraction_{0.5, 0.5};
    double zoom_ = 16;
};

} // namespace orvane

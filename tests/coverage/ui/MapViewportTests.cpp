/*
 * Checks how the map view turns coordinates into view points and back, and how fitting, panning
 * and zooming change that mapping. The tests start from an 800 × 600 view, act on it, and then ask
 * where known coordinates land. Positions are compared with small tolerances because they pass
 * through floating-point projection, while zoom limits and whole zoom steps are compared exactly.
 */
#include "Orvane/coverage/ui/MapViewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

// With this size the centre coordinate lands at (400, 300), which the tests use as their reference
// point.
MapViewport viewport(GeoPoint center = {40, -75}, double zoom = 17)
{
    MapViewport v;
    v.setSize({800, 600});
    v.setCenter(center);
    v.setZoom(zoom);
    return v;
}

TEST(MapViewport, RoundTripsCoordinatesAndKeepsNorthUp)
{
    const MapViewport v = viewport();
    EXPECT_NEAR(v.pointFor({40, -75}).x(), 400, 1e-6);
    EXPECT_NEAR(v.pointFor({40, -75}).y(), 300, 1e-6);
    for (const GeoPoint c : {GeoPoint{40.001, -75.002}, GeoPoint{39.9995, -74.9991}, GeoPoint{40, -75}}) {
        const GeoPoint back = v.coordinateAt(v.pointFor(c));
        EXPECT_NEAR(back.lat, c.lat, 1e-9);
        EXPECT_NEAR(back.lon, c.lon, 1e-9);
    }
    // North is up, east is right.
    const QPointF north = v.pointFor({40.001, -75});
    const QPointF east = v.pointFor({40, -74.999});
    EXPECT_NEAR(north.x(), 400, 1e-6);
    EXPECT_LT(north.y(), 300);
    EXPECT_GT(east.x(), 400);
    EXPECT_NEAR(east.y(), 300, 1e-6);
}

TEST(MapViewport, PointsPerMeterFollowTheZoomAndLatitude)
{
    MapViewport v = viewport();
    // At zoom 17 the equator is 33554432 points long, about 0.84 points per metre, and dividing by
    // cos 40° raises that to about 1.1.
    const double at17 = v.pointsPerMeter({40, -75});
    // Web Mercator: 256 · 2^z points around the sphere's equator, stretched by 1 / cos(latitude).
    EXPECT_NEAR(at17, 256 * std::exp2(17) / (360 * kMetersPerDegree) / std::cos(40 * kPi / 180), at17 * 1e-4);
    // One step is a whole zoom level, which doubles the scale. The two steps out then go from 18
    // to 16.
    v.zoomIn();
    EXPECT_NEAR(v.pointsPerMeter({40, -75}), 2 * at17, at17 * 1e-6);
    EXPECT_EQ(v.zoom(), 18);
    v.zoomOut();
    v.zoomOut();
    EXPECT_EQ(v.zoom(), 16);
}

TEST(MapViewport, FitLeavesTwentyPointsOnTheTighterSide)
{
    struct Case {
        const char* name;
        double spanEW;
        double spanNS;
    };
    for (const Case c : {Case{"wide", 350, 100}, Case{"tall", 100, 400}, Case{"square", 350, 350}}) {
        SCOPED_TRACE(c.name);
        // The view starts far from the frame and at a low zoom, so fit() has to set both the
        // centre and the zoom.
        MapViewport v = viewport({10, 10}, 3);
        const GeoFrame frame{40.5, -74.2, c.spanEW, c.spanNS, 1};
        v.fit(frame.bounds());
        const QRectF r = v.rectFor(frame.bounds());
        const double left = r.left(), right = 800 - r.right(), top = r.top(), bottom = 600 - r.bottom();
        EXPECT_NEAR(left, right, 1e-6);
        EXPECT_NEAR(top, bottom, 1e-6);
        // Margins of 20 leave 760 × 560 points, a ratio of about 1.36. The wide frame's ratio of
        // 3.5 is above that, so its width decides. The tall and square frames are below it, so
        // their height decides, and the square one keeps about 120 points free at each side.
        EXPECT_NEAR(std::min(left, top), 20, 1e-6);
        EXPECT_GE(std::max(left, top), 20 - 1e-6);
    }
}

TEST(MapViewport, FitIgnoresAnEmptyOrInvalidRectangle)
{
    MapViewport v = viewport();
    const MapViewport before = v;
    // A rectangle without extent has no finite zoom that fills the view, and a NaN edge would
    // spread into the centre. Both calls must leave the view as it was.
    v.fit(GeoBounds{40, -75, 40, -75});
    v.fit(GeoBounds{NAN, -75, 40.1, -74.9});
    EXPECT_EQ(v.zoom(), before.zoom());
    EXPECT_NEAR(v.center().lat, 40, 1e-9);
}

TEST(MapViewport, PanAndWheelKeepTheGrabbedSpotUnderThePointer)
{
    MapViewport v = viewport();
    const QPointF grabbed(120, 450);
    const GeoPoint under = v.coordinateAt(grabbed);
    // The content moves with the drag: 120 + 35 = 155 and 450 − 60 = 390.
    v.pan({35, -60});
    EXPECT_NEAR(v.pointFor(under).x(), 155, 1e-6);
    EXPECT_NEAR(v.pointFor(under).y(), 390, 1e-6);

    const QPointF anchor(700, 100);
    const GeoPoint atAnchor = v.coordinateAt(anchor);
    // A notch is 120 wheel units and adds a quarter level, so 240 takes 17 to 17.5. The anchor is
    // off centre, so zooming about the middle of the view would move it.
    v.wheel(anchor, 240); // two notches in
    EXPECT_NEAR(v.zoom(), 17.5, 1e-12);
    EXPECT_NEAR(v.pointFor(atAnchor).x(), 700, 1e-6);
    EXPECT_NEAR(v.pointFor(atAnchor).y(), 100, 1e-6);
}

TEST(MapViewport, ZoomStaysInItsRange)
{
    MapViewport v = viewport({40, -75}, 21.5);
    v.zoomIn();
    EXPECT_EQ(v.zoom(), MapViewport::kMaxZoom);
    v.setZoom(-4);
    EXPECT_EQ(v.zoom(), MapViewport::kMinZoom);
    // A stored NaN would compare unequal to everything, so the equality below also shows that none
    // was kept.
    v.setZoom(NAN);
    EXPECT_EQ(v.zoom(), MapViewport::kMinZoom);
}

} // namespace
} // namespace orvane

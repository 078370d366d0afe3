/*
 * Checks the flat metre frame laid over a site and the JSON text that holds a path. In the frame x
 * grows to the east and y to the south from the north-west corner, so the centre lies at half of
 * each span. The frame tests cover conversion, grid size and edges; the path tests cover writing,
 * reading and the refusal of bad points.
 */
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include "coverage/model/NonFinite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace orvane;

namespace {
const GeoFrame kFrame{40.0, -75.0, 350.0, 280.0, 1.0};
using orvane::testing::kInf;
using orvane::testing::kNaN;
} // namespace

TEST(GeoFrame, ConvertsAboutTheCentreAndBack)
{
    EXPECT_EQ(kFrame.point(40.0, -75.0), (FramePoint{175.0, 140.0}));
    const FramePoint north = kFrame.point(40.001, -75.0);
    EXPECT_DOUBLE_EQ(north.x, 175.0);
    // North is up, so y gets smaller: 0.001 degrees of latitude is about 111.195 m, which takes y
    // from 140 to about 28.8.
    EXPECT_NEAR(north.y, 140.0 - 111.19508023353292, 1e-9);

    const GeoFrame atSixty{60.0, 10.0, 100.0, 100.0, 1.0};
    // The cosine of 60 degrees is 0.5, so a degree of longitude is half as long as a degree of
    // latitude here.
    EXPECT_NEAR(atSixty.metersPerDegreeLon(), 55597.54, 0.005);
    EXPECT_NEAR(atSixty.point(60.0, 10.001).x, 50.0 + 55.59754, 1e-5);

    for (const auto& [lat, lon] : {std::pair{40.0012, -75.0017}, std::pair{39.9990, -74.9981}}) {
        const FramePoint p = kFrame.point(lat, lon);
        const GeoFrame::LatLon back = kFrame.coordinate(p.x, p.y);
        EXPECT_NEAR(back.lat, lat, 1e-12);
        EXPECT_NEAR(back.lon, lon, 1e-12);
    }
}

TEST(GeoFrame, GridRoundsUpAndRefusesUnusableSizes)
{
    struct Case {
        double ew, ns, cell;
        int width, height;
    };
    // Sides are divided by the cell and rounded up, so 350.2 / 1 gives 351 and 10 / 3 gives 4. A
    // side that is zero, negative, NaN or infinite gives 0 cells, and a zero cell gives 0 for both
    // sides. A finite side too large for an int stops at INT_MAX.
    const Case cases[] = {
        {350, 260, 1, 350, 260}, {350.2, 260, 1, 351, 260}, {10, 10, 3, 4, 4},
        {0, 10, 1, 0, 10},       {-5, 10, 1, 0, 10},        {kNaN, 10, 1, 0, 10},
        {kInf, 10, 1, 0, 10},    {10, 10, 0, 0, 0},         {1e300, 10, 1, INT_MAX, 10},
    };
    for (const Case& c : cases) {
        const GeoFrame frame{0, 0, c.ew, c.ns, c.cell};
        EXPECT_EQ(frame.grid(), (CoverageGrid{c.width, c.height, c.cell})) << c.ew << " x " << c.ns << " / " << c.cell;
    }
}

TEST(GeoFrame, ContainsItsEdgesAndBoundsAreTheEdges)
{
    const double hair = 1e-9;
    // All four edges belong to the frame, so a point exactly on the border counts as inside.
    EXPECT_TRUE(kFrame.contains(0, 0));
    EXPECT_TRUE(kFrame.contains(350, 280));
    EXPECT_TRUE(kFrame.contains(0, 280));
    EXPECT_FALSE(kFrame.contains(-hair, 10));
    EXPECT_FALSE(kFrame.contains(350 + hair, 10));
    EXPECT_FALSE(kFrame.contains(10, -hair));
    EXPECT_FALSE(kFrame.contains(10, 280 + hair));
    EXPECT_FALSE(kFrame.contains(kNaN, 10));

    const GeoBounds b = kFrame.bounds();
    EXPECT_DOUBLE_EQ(b.south, 40.0 - 140.0 / kMetersPerDegree);
    EXPECT_DOUBLE_EQ(b.north, 40.0 + 140.0 / kMetersPerDegree);
    const double lonMeters = kMetersPerDegree * std::cos(40.0 * kPi / 180.0);
    EXPECT_DOUBLE_EQ(b.west, -75.0 - 175.0 / lonMeters);
    EXPECT_DOUBLE_EQ(b.east, -75.0 + 175.0 / lonMeters);
}

TEST(GeoPath, WritesAndReadsBack)
{
    const std::vector<GeoPoint> path{{40.5, -75.25}, {40.0001, -74.9999}, {0, 0}};
    EXPECT_EQ(decodeGeoPath(encodeGeoPath(path)), path);
    EXPECT_EQ(encodeGeoPath({}), QByteArray("[]"));
    // One non-finite point makes the whole path empty, which keeps NaN and infinity out of the
    // JSON, where they have no form.
    EXPECT_EQ(encodeGeoPath({{1, 2}, {kNaN, 3}}), QByteArray("[]"));
    EXPECT_EQ(encodeGeoPath({{1, kInf}}), QByteArray("[]"));
}

TEST(GeoPath, ReadsAnyKeyOrderAndNothingFromBrokenData)
{
    EXPECT_EQ(decodeGeoPath(R"([{"lon":-75,"lat":40,"alt":3},{"lat":1.5,"lon":2}])"),
              (std::vector<GeoPoint>{{40, -75}, {1.5, 2}}));
    // One bad element discards the good ones before it. Numbers given as text are not converted,
    // and 1e400 is refused because it doesn't fit in a double.
    for (const char* broken : {"", "[]", "not json", "{}", R"({"lat":1,"lon":2})", R"([{"lat":1,"lon":2},{"lat":3}])",
                               R"([{"lat":1,"lon":null}])", R"([{"lat":"1","lon":2}])", R"([[1,2]])",
                               R"([{"lat":1,"lon":2},{"lat":1e400,"lon":2}])"}) {
        EXPECT_TRUE(decodeGeoPath(QByteArray(broken)).empty()) << broken;
    }
}

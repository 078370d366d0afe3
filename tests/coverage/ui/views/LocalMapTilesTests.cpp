// The local map background: streets and buildings land where their coordinates say; map data
// that does not read draws the plain ground.

#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/ui/MapViewport.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(LocalMapTiles, StreetsAndBuildingsLandOnTheirPlaces)
{
    constexpr int z = 18;
    const GeoPoint centre{40, -75};
    const QPointF world = MapViewport::worldFraction(centre) * std::exp2(z);
    const int tx = int(std::floor(world.x())), ty = int(std::floor(world.y()));
    // The centre's pixel in its tile.
    const QPoint local(int((world.x() - tx) * 256), int((world.y() - ty) * 256));

    const double dLon = 0.0002; // ±17 m east and west
    const QByteArray streets = GeoJSON::featureCollectionData(
        {{"LineString",
          Json::array({Json::array({centre.lon - dLon, centre.lat}), Json::array({centre.lon + dLon, centre.lat})}),
          Json{{"highway", "residential"}}}});
    const double b = 0.0001; // a building 10 m north of the street
    const QByteArray buildings = GeoJSON::featureCollectionData(
        {{"Polygon",
          Json::array({Json::array(
              {Json::array({centre.lon - b, centre.lat + b}), Json::array({centre.lon + b, centre.lat + b}),
               Json::array({centre.lon + b, centre.lat + 2 * b}), Json::array({centre.lon - b, centre.lat + 2 * b}),
               Json::array({centre.lon - b, centre.lat + b})})}),
          Json{{"building", "yes"}}}});

    LocalMapTiles tiles;
    tiles.setMapData(buildings, streets);
    const std::uint64_t revision = tiles.revision();
    const QImage tile = tiles.tile(z, tx, ty);
    ASSERT_EQ(tile.size(), QSize(256, 256));
    const QColor ground = tile.pixelColor(0, 0);
    const double pointsPerMeter = 256 * std::exp2(z) / (360 * kMetersPerDegree) / std::cos(40 * kPi / 180);
    const auto pixel = [&](double eastMeters, double northMeters) {
        const QPoint p = local + QPointF(eastMeters * pointsPerMeter, -northMeters * pointsPerMeter).toPoint();
        if (!tile.rect().contains(p))
            return ground;
        return tile.pixelColor(p);
    };
    EXPECT_NE(pixel(0, 0), ground);    // on the street
    EXPECT_EQ(pixel(0, -8), ground);   // south of it
    EXPECT_NE(pixel(0, 16.7), ground); // inside the building
    EXPECT_EQ(pixel(30, 16.7), ground);

    tiles.setMapData(buildings, streets);
    EXPECT_EQ(tiles.revision(), revision); // the same data draws the same tiles
    tiles.setMapData("not json", "{\"type\":\"FeatureCollection\"");
    EXPECT_GT(tiles.revision(), revision);
    const QImage blank = tiles.tile(z, tx, ty);
    EXPECT_EQ(blank.pixelColor(local), ground);
}

} // namespace

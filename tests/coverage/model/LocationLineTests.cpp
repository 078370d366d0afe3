/*
 * Checks the location text built for a horn, first through the functions it draws on and then as a
 * whole line. A helper turns streets, given in metres north of the site point, into the GeoJSON
 * bytes a site holds, so the street cases and the whole-line test share one form of input. The
 * whole-line test keeps a pole at that same point and edits head-end, wire runs and streets one
 * after another, so its later expectations depend on the edits before them.
 */
#include "CoverageFixture.h"

#include "Orvane/coverage/model/GeoFeatures.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/LocationLine.h"

#include <cmath>

using namespace orvane;
using orvane::testing::CoverageStoreTest;

namespace {

using orvane::testing::kSiteLat;
using orvane::testing::kSiteLon;
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Degrees of latitude for a great-circle distance along a meridian.
double degreesNorth(double meters)
{
    // Arc length over the sphere's radius gives radians, then degrees: 55 ft is 16.764 m, about
    // 0.000151 degrees.
    return meters / 6371008.8 / kRadiansPerDegree;
}

// A negative northMeters puts the street south of the query point.
struct Street {
    const char* name;   // nullptr: no name property
    double northMeters; // an east-west street this far north of the query point
};

// The lines reach 0.01 degrees to either side of the site's longitude, so the nearest point lies
// straight north or south and the distance to a street is the size of northMeters.
QByteArray streets(std::initializer_list<Street> list)
{
    // Made an array up front, so that an empty list of streets is written as [] and not as null.
    Json features = Json::array();
    for (const Street& s : list) {
        const double lat = kSiteLat + s.northMeters / kMetersPerDegree;
        Json properties = Json{{"highway", "residential"}};
        // Without a name the key is left out altogether, as for an unnamed street, rather than
        // written as null.
        if (s.name)
            properties["name"] = s.name;
        // GeoJSON puts longitude before latitude, the reverse of GeoPoint.
        features.push_back(
            Json{{"type", "Feature"},
                 {"geometry",
                  {{"type", "LineString"},
                   {"coordinates",
                    Json::array({Json::array({kSiteLon - 0.01, lat}), Json::array({kSiteLon + 0.01, lat})})}}},
                 {"properties", properties}});
    }
    return QByteArray::fromStdString(Json{{"type", "FeatureCollection"}, {"features", features}}.dump());
}

} // namespace

TEST(LocationLine, GroupedNumberText)
{
    struct Case {
        double value;
        const char* text;
    };
    // Rounding comes before grouping, so 999.5 becomes 1000 and gains its comma, and -0.4 becomes
    // 0 without a minus sign. Negative numbers get no comma: -1500 stays as it is.
    const Case cases[] = {
        {0, "0"},         {-0.4, "0"}, {999.4, "999"}, {999.5, "1,000"}, {1250, "1,250"}, {1234567, "1,234,567"},
        {-1500, "-1500"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(groupedNumberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(LocationLine, DistanceAlongPath)
{
    const double step = 0.001; // degrees of latitude, kMetersPerDegree / 1000 m in the flat frame
    // Two steps north and one east, three in all. The repeated second point makes a leg of zero
    // length, where projecting onto the leg would divide by zero if it were not handled.
    const std::vector<GeoPoint> path{{0, 0}, {step, 0}, {step, 0}, {2 * step, 0}, {2 * step, step}};
    const double stepFt = kMetersPerDegree * step / 0.3048;
    struct Case {
        double lat, lon, feet;
    };
    // A point beside the path counts as its nearest point on the path. Halfway along the last leg
    // is 2 + 0.5 steps, and a point past the end is held at the full 3 steps.
    const Case cases[] = {
        {0, 0, 0},
        {-step, 0, 0},                      // before the start: clamped to the first point
        {1.5 * step, 0.0001, 1.5 * stepFt}, // beside the third segment (the second has no length)
        {2 * step, 0.5 * step, 2 * stepFt + 0.5 * stepFt},
        {3 * step, 2 * step, 3 * stepFt}, // past the end
    };
    for (const Case& c : cases)
        EXPECT_NEAR(distanceAlongPathFeet(path, c.lat, c.lon), c.feet, 1e-6) << c.lat << "," << c.lon;
    // One point or none makes no leg to measure, so the distance is 0 however far away the query
    // is.
    EXPECT_EQ(distanceAlongPathFeet({{0, 0}}, 1, 1), 0);
    EXPECT_EQ(distanceAlongPathFeet({}, 1, 1), 0);
}

TEST(LocationLine, NearestStreetText)
{
    struct Case {
        QByteArray data;
        std::optional<QString> text;
    };
    // A street at 24 m is named and one at 26 m is not, on either side. With the first street at 8
    // m, a second joins at 19 m but not at 21 m. A lone street keeps its shortened suffix, a pair
    // drops both. A worded name goes before a numbered one even when it is farther away; two
    // numbered ones go nearest first. Names that match, with or without "North", count as one
    // street, and nameless streets are passed over.
    const Case cases[] = {
        {streets({{"Main Street", 24}}), QStringLiteral("Main St")},
        {streets({{"Main Street", -24}}), QStringLiteral("Main St")},
        {streets({{"Main Street", 26}}), std::nullopt},
        {streets({{"Main Street", 8}, {"Oak Avenue", 25.5}}), QStringLiteral("Main St")},
        {streets({{"Main Street", 8}, {"Oak Avenue", 21}}), QStringLiteral("Main St")},
        {streets({{"Main Street", 8}, {"Oak Avenue", 19}}), QStringLiteral("Main & Oak")},
        {streets({{"5th Avenue", 8}, {"Main Street", 15}}), QStringLiteral("Main & 5th")},
        {streets({{"5th Avenue", 8}, {"6th Street", 15}}), QStringLiteral("5th & 6th")},
        {streets({{"Main Street", 8}, {"Main Street", 12}}), QStringLiteral("Main St")},
        {streets({{"North Main Street", 9}, {"Main Street", 5}}), QStringLiteral("Main St")},
        {streets({{nullptr, 2}, {"Elm Road", 10}}), QStringLiteral("Elm Rd")},
        {streets({}), std::nullopt},
        {emptyFeatureCollection(), std::nullopt},
        {QByteArray("not json"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearestStreetText(c.data, kSiteLat, kSiteLon), c.text) << c.data.left(300).toStdString();
}

TEST(LocationLine, ReadsTheStoredFeatureShapes)
{
    // Six features go in and four come out: the Point and the one without geometry are dropped.
    // The others cover a third coordinate, positions that are too short or not numeric, inner
    // rings, and properties that are an array or absent.
    const QByteArray data(R"({"type":"FeatureCollection","features":[
        {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[1,2],[3,4],[5,6,7],[8]],[[0,0],[1,1]]]},"properties":{"osm_id":7}},
        {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{}},
        {"type":"Feature","properties":{"name":"no geometry"}},
        {"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,"x"]]]},"properties":[]},
        {"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[1,2],[3,4],[5,6]]],[]]}},
        {"type":"Feature","geometry":{"type":"LineString"}}]})");
    const auto features = readGeoFeatures(data);
    ASSERT_EQ(features.size(), 4u);
    // Coordinates come out as latitude, longitude. A polygon gives just its outer ring; the 7 in
    // [5,6,7] is ignored and [8] is skipped.
    EXPECT_EQ(features[0].rings, (std::vector<std::vector<GeoPoint>>{{{2, 1}, {4, 3}, {6, 5}}}));
    EXPECT_EQ(features[0].properties, (Json{{"osm_id", 7}}));
    // The second line's one position holds a string, so the position goes but its ring stays,
    // empty. Ring counts therefore still follow the parts in the data.
    EXPECT_EQ(features[1].rings, (std::vector<std::vector<GeoPoint>>{{{2, 1}, {4, 3}}, {}}));
    EXPECT_TRUE(features[1].properties.empty());
    EXPECT_EQ(features[2].rings, (std::vector<std::vector<GeoPoint>>{{{2, 1}, {4, 3}, {6, 5}}, {}}));
    EXPECT_EQ(features[3].rings, (std::vector<std::vector<GeoPoint>>{{}}));
    EXPECT_TRUE(readGeoFeatures(R"({"features":[1]})").empty());
    EXPECT_TRUE(readGeoFeatures(QByteArray()).empty());
    // 1e400 is valid JSON syntax but too large for a double, so the text yields no features.
    EXPECT_TRUE(
        readGeoFeatures(R"({"features":[{"geometry":{"type":"LineString","coordinates":[[1e400,1]]}}]})").empty());
}

using LocationLineTest = CoverageStoreTest;

TEST_F(LocationLineTest, LineFromZoneStreetAndDistance)
{
    const auto site = addSite("Fairgrounds");
    // Both streets are near enough to the pole to be named together, which gives "Main & 5th" in
    // the lines below.
    context->modify(site, [](Site& s) { s.streets = streets({{"Main Street", 10}, {"5th Avenue", 15}}); });

    const auto pole = addPole(site, "Z1-3");
    context->modify(pole, [](Pole& p) {
        p.lat = kSiteLat;
        p.lon = kSiteLon;
    });
    const auto futurePole = addPole(site, "F", true);
    const auto inZone = addHorn(pole, "Z1-3", 15, true, "Zone 1");
    const auto noZone = addHorn(pole, "Z1-3", 15, true);
    const auto emptyZone = addHorn(pole, "E", 15, true, "");
    const auto onFuture = addHorn(futurePole, "F-1", 15, true, "Zone 1");
    // Inserted directly because addHorn needs a pole, and this horn is to have none.
    const auto loose =
        context->insert(Horn{QUuid::createUuid(), std::nullopt, std::nullopt, "L", std::nullopt, 0, 0, 15, true});
    save();

    const QString dot = QString::fromUtf8(" \u00B7 ");
    // Without a pole there is no place to describe, so the line ends after the zone part.
    EXPECT_EQ(hornLocationLine(*context, *loose, *site), "No zone");
    // A future pole replaces street and distance with the note.
    EXPECT_EQ(hornLocationLine(*context, *onFuture, *site), "Zone 1" + dot + "future, not in this job");
    // No run and no head-end: the street alone.
    EXPECT_EQ(hornLocationLine(*context, *noZone, *site), "Z1-3" + dot + "Main & 5th");
    // An empty zone is not the same as no zone: the first part is dropped, with no label in its
    // place.
    EXPECT_EQ(hornLocationLine(*context, *emptyZone, *site), "Main & 5th");

    // The head-end 55 ft or 65 ft north of the pole.
    const auto headEndAt = [&](double feet) {
        context->modify(site, [&](Site& s) {
            s.headEndLat = kSiteLat + degreesNorth(feet * 0.3048);
            s.headEndLon = kSiteLon;
        });
    };
    // At 55 ft "near head-end" stands in for both street and distance. At 65 ft they return, with
    // feet rounded to tens: 65 gives 70 and 1248 gives 1,250.
    headEndAt(55);
    EXPECT_EQ(hornLocationLine(*context, *inZone, *site), "Zone 1" + dot + "near head-end");
    headEndAt(65);
    EXPECT_EQ(hornLocationLine(*context, *inZone, *site), "Zone 1" + dot + "Main & 5th, ~70 ft");
    headEndAt(1248);
    EXPECT_EQ(hornLocationLine(*context, *inZone, *site), "Zone 1" + dot + "Main & 5th, ~1,250 ft");

    // A future run of the zone is passed over; a current one measures along its path, and one
    // with fewer than two points puts the pole at the head-end.
    const double metersPer240Ft = 240 * 0.3048;
    addRun(site, "Zone 1", {{kSiteLat - 0.01, kSiteLon}, {kSiteLat, kSiteLon}}, 14, 0, true);
    EXPECT_EQ(hornLocationLine(*context, *inZone, *site), "Zone 1" + dot + "Main & 5th, ~1,250 ft");
    // The run starts 240 ft south of the pole and passes through it, so the line says 240 ft
    // although the head-end is still 1248 ft away.
    const auto run =
        addRun(site, "Zone 1", {{kSiteLat - metersPer240Ft / kMetersPerDegree, kSiteLon}, {kSiteLat + 0.01, kSiteLon}});
    EXPECT_EQ(hornLocationLine(*context, *inZone, *site), "Zone 1" + dot + "Main & 5th, ~240 ft");
    setWireRunPath(*context, run, {{kSiteLat, kSiteLon}});
    EXPECT_EQ(hornLocationLine(*context, *inZone, *site), "Zone 1" + dot + "near head-end");

    // With no street to name, the distance stands alone. The unzoned horn is used because Zone 1
    // still has its one-point run, which would give "near head-end" again.
    context->modify(site, [](Site& s) { s.streets = emptyFeatureCollection(); });
    headEndAt(1248);
    EXPECT_EQ(hornLocationLine(*context, *noZone, *site), "Z1-3" + dot + "~1,250 ft");
}

// Overpass answers into stored GeoJSON, reading it back, and the outlines and street masks made
// from it.

#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/engine/OSMImport.h"

#include "coverage/engine/CellMaskCount.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace orvane;
using JsonValue = nlohmann::json;

namespace {

// A point as Overpass writes it, with named lat and lon. Stored GeoJSON uses bare pairs with
// longitude first, so expected values in these tests appear swapped.
JsonValue node(double lat, double lon)
{
    // Each inner pair starts with a string, so nlohmann builds an object here. Lists of number
    // pairs, as in the expected coordinates further down, become arrays instead.
    return JsonValue{{"lat", lat}, {"lon", lon}};
}

JsonValue way(std::int64_t id, JsonValue tags, JsonValue geometry)
{
    return JsonValue{{"type", "way"}, {"id", id}, {"tags", std::move(tags)}, {"geometry", std::move(geometry)}};
}

// Wraps the elements in the top-level object that convert() expects and copies the text into a
// QByteArray, so the result does not depend on the local string.
QByteArray answer(JsonValue elements)
{
    const std::string text = JsonValue{{"elements", std::move(elements)}}.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Invalid text makes parse() throw, which fails the calling test.
JsonValue parsed(const QByteArray& bytes)
{
    return JsonValue::parse(bytes.toStdString());
}

// For input that should convert. On an error it records a failure and returns an empty Result, so
// the caller runs on into its own checks instead of reading a value that is not there.
OSMImport::Result convertOK(JsonValue elements)
{
    auto result = OSMImport::convert(answer(std::move(elements)));
    EXPECT_TRUE(result.has_value());
    return result ? *result : OSMImport::Result{};
}

// Stored properties as read back, in the plain form for comparing.
JsonValue plain(const Json& value)
{
    return JsonValue::parse(value.dump());
}

using orvane::testing::setCount;

// A frame of 100 by 100 cells of one metre, whose centre, 40, -75, lies at (50, 50).
const GeoFrame kSmallFrame{40.0, -75.0, 100, 100, 1.0};

} // namespace

TEST(OSMImport, BuildingsBecomeClosedPolygons)
{
    // Four distinct corners without the closing point. The closed variant repeats the first
    // corner, and both must come out as the same five-point ring.
    const JsonValue square = JsonValue::array({node(1, 1), node(1, 2), node(2, 2), node(2, 1)});
    JsonValue closed = square;
    closed.push_back(node(1, 1));
    const auto result = convertOK(JsonValue::array({
        way(11, {{"building", "yes"}}, square), way(12, {{"building", "house"}}, closed),
        way(13, {{"building", "yes"}, {"highway", "residential"}}, closed),         // a building only
        way(14, {{"building", "yes"}}, JsonValue::array({node(1, 1), node(1, 2)})), // too few points
    }));
    // Way 14 is dropped for having two points. Way 13 carries both tags and counts as a building,
    // so no street appears.
    EXPECT_EQ(result.buildingCount, 3);
    EXPECT_EQ(result.streetCount, 0);
    const JsonValue doc = parsed(result.buildings);
    // Features keep the order of the answer, so indexes 0 to 2 are ways 11, 12 and 13. The second
    // corner, lat 1 and lon 2, is stored as [2, 1].
    for (int i = 0; i < 3; ++i) {
        const JsonValue& ring = doc["features"][i]["geometry"]["coordinates"][0];
        EXPECT_EQ(ring.size(), 5u) << i;
        EXPECT_EQ(ring.front(), ring.back()) << i;
        EXPECT_EQ(ring[1], JsonValue::array({2.0, 1.0})) << "longitude first";
    }
    // The building and highway tags are not stored for a building, just its id.
    EXPECT_EQ(doc["features"][2]["properties"], (JsonValue{{"osm_id", 13}}));
    EXPECT_EQ(parsed(result.streets)["features"].size(), 0u);
}

TEST(OSMImport, RelationsTakeTheirOuterRingsJoiningSplitOnes)
{
    const JsonValue ringA = JsonValue::array({node(1, 1), node(1, 2), node(2, 2), node(1, 1)});
    const JsonValue ringB = JsonValue::array({node(5, 5), node(5, 6), node(6, 6), node(5, 5)});
    auto member = [](const char* role, JsonValue geometry) {
        return JsonValue{{"type", "way"}, {"role", role}, {"geometry", std::move(geometry)}};
    };
    // One relation yields one building for each closed outer ring, so the two outer members give
    // 2. The inner member repeats ring A and adds nothing.
    const auto twoOuter = convertOK(JsonValue::array({JsonValue{
        {"type", "relation"},
        {"id", 7},
        {"tags", {{"building", "yes"}}},
        {"members", JsonValue::array({member("outer", ringA), member("inner", ringA), member("outer", ringB)})}}}));
    EXPECT_EQ(twoOuter.buildingCount, 2);

    // One outline drawn as three ways, the middle one running backwards: joined into one ring.
    const JsonValue first = JsonValue::array({node(10, 10), node(10, 11), node(11, 11)});
    // Its end, not its start, meets the end of the first way at (11, 11). Reversed, it runs on to
    // (11, 10), where the last way begins.
    const JsonValue middle = JsonValue::array({node(11, 10), node(11, 10.5), node(11, 11)});
    const JsonValue last = JsonValue::array({node(11, 10), node(10, 10)});
    const auto split = convertOK(JsonValue::array({JsonValue{
        {"type", "relation"},
        {"id", 8},
        {"tags", {{"building", "yes"}}},
        {"members", JsonValue::array({member("outer", first), member("outer", middle), member("outer", last)})}}}));
    ASSERT_EQ(split.buildingCount, 1);
    const JsonValue ring = parsed(split.buildings)["features"][0]["geometry"]["coordinates"][0];
    // The three ways have 3 + 3 + 2 = 8 points. Each of the two joints is written once, which
    // leaves six, with the first point repeated at the end to close the ring.
    const JsonValue expected =
        JsonValue::array({{10.0, 10.0}, {11.0, 10.0}, {11.0, 11.0}, {10.5, 11.0}, {10.0, 11.0}, {10.0, 10.0}});
    EXPECT_EQ(ring, expected);

    // No members, no rings.
    EXPECT_EQ(
        convertOK(JsonValue::array({JsonValue{{"type", "relation"}, {"tags", {{"building", "yes"}}}}})).buildingCount,
        0);
}

TEST(OSMImport, StreetsKeepTheirClassWidthNameAndRef)
{
    // The middle point has no longitude and is skipped, so the line keeps two usable points.
    const JsonValue line = JsonValue::array({node(1, 1), JsonValue{{"lat", 1.5}}, node(2, 2)});
    // Ways 1 to 4 are kept. Way 5 has a highway class that is not imported, way 6 is left with a
    // single usable point, way 7 has a tag whose value is a number, and element 8 is not a way.
    const auto result = convertOK(JsonValue::array({
        way(1, {{"highway", "residential"}, {"name", "Elm Street"}}, line),
        way(2, {{"highway", "pedestrian"}, {"width", "5 m"}}, line),
        way(3, {{"highway", "primary"}, {"width", "20"}, {"ref", "A 4"}}, line),
        way(4, {{"highway", "primary"}, {"width", "20m"}}, line),
        way(5, {{"highway", "service"}}, line),
        way(6, {{"highway", "residential"}}, JsonValue::array({node(1, 1), JsonValue{{"lon", 3}}})),
        way(7, {{"highway", "residential"}, {"lanes", 2}}, line), // tags that are not all texts
        JsonValue{{"type", "node"}, {"id", 8}, {"lat", 1}, {"lon", 1}},
    }));
    ASSERT_EQ(result.streetCount, 4);
    const JsonValue f = parsed(result.streets)["features"];
    EXPECT_EQ(f[0]["geometry"]["coordinates"], JsonValue::array({{1.0, 1.0}, {2.0, 2.0}}));
    // With no width tag the width comes from the highway class, 15 for residential, and no
    // widthTag is stored.
    EXPECT_EQ(f[0]["properties"],
              (JsonValue{{"osm_id", 1}, {"highway", "residential"}, {"width", 15}, {"name", "Elm Street"}}));
    // The tag reads as 5 but is raised to 10, in both width and widthTag.
    EXPECT_EQ(f[1]["properties"],
              (JsonValue{{"osm_id", 2}, {"highway", "pedestrian"}, {"width", 10}, {"widthTag", 10}}));
    EXPECT_EQ(f[2]["properties"],
              (JsonValue{{"osm_id", 3}, {"highway", "primary"}, {"width", 20}, {"widthTag", 20}, {"ref", "A 4"}}));
    // "20m" without the space does not read as a width, so the street falls back to the 16 of its
    // class and gets no widthTag.
    EXPECT_EQ(f[3]["properties"], (JsonValue{{"osm_id", 4}, {"highway", "primary"}, {"width", 16}}));
}

// A width is a plain number, optionally followed by a space and "m". Surrounding spaces, other
// text, and values that are not finite are refused, including 1e999, which overflows. Signs are
// accepted, and no minimum is applied at this stage: "5 m" gives 5 here, while the stored street
// has 10.
TEST(OSMImport, WidthTags)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"5 m", 5},
        {"2.5 m", 2.5},
        {"12", 12},
        {"+3", 3},
        {"-2", -2},
        {"1e1", 10},
        {"20m", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"", std::nullopt},
        {"wide", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(OSMImport::readWidthTag(text), expected) << text;
}

TEST(OSMImport, AnswersThatDoNotConvert)
{
    // In turn: not JSON, not an object, elements that are no array, an element that is no object,
    // and no elements at all. They share one message, since none can be used.
    for (const char* body :
         {"<html>busy</html>", "[]", R"({"elements":{}})", R"({"elements":[1]})", R"({"version":1})"}) {
        const auto result = OSMImport::convert(QByteArray(body));
        ASSERT_FALSE(result) << body;
        EXPECT_EQ(result.error().description, OSMImport::kCorruptDataMessage);
    }
    // An empty list is a valid answer for a place with nothing mapped, so it must succeed with
    // empty collections and not be treated as corrupt.
    const auto empty = OSMImport::convert(QByteArray(R"({"elements":[]})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->buildings, R"({"features":[],"type":"FeatureCollection"})");
}

TEST(GeoJSON, WritesCompactSortedText)
{
    // Keys come out in alphabetical order without spaces, so equal data gives equal bytes.
    // ConvertedDataReadsBack relies on that when it compares whole texts.
    const QByteArray text = GeoJSON::featureCollectionData(
        {{"Polygon", JsonValue::array({JsonValue::array({{1.5, 2}, {3, 4}, {1.5, 2}})}), JsonValue{{"osm_id", 9}}}});
    EXPECT_EQ(text,
              R"({"features":[{"geometry":{"coordinates":[[[1.5,2],[3,4],[1.5,2]]],"type":"Polygon"},)"
              R"("properties":{"osm_id":9},"type":"Feature"}],"type":"FeatureCollection"})");
    // This fixed text puts "type" first, unlike the sorted output of featureCollectionData(), so
    // two empty collections can differ as bytes. Compare their features, not their text.
    EXPECT_EQ(GeoJSON::emptyCollection(), R"({"type":"FeatureCollection","features":[]})");
    EXPECT_EQ(GeoJSON::emptyCollection().size(), 42);
    // JSON has no infinity, and nlohmann would write null in its place. One such coordinate makes
    // the whole collection come out empty.
    EXPECT_EQ(GeoJSON::featureCollectionData(
                  {{"LineString", JsonValue::array({{INFINITY, 1}, {2, 2}}), JsonValue::object()}}),
              GeoJSON::emptyCollection());
}

TEST(GeoJSON, ConvertedDataReadsBack)
{
    // The building is given as three open points and must come back as a closed ring of four.
    const auto result = convertOK(JsonValue::array({
        way(21, {{"building", "yes"}},
            JsonValue::array({node(40.0001, -75.0001), node(40.0001, -74.9999), node(40.0002, -74.9999)})),
        way(22, {{"highway", "tertiary"}, {"name", "Mill Road"}, {"width", "18"}},
            JsonValue::array({node(40, -75.0004), node(40, -74.9996)})),
    }));
    const auto buildings = GeoJSON::parseFeatures(result.buildings);
    ASSERT_EQ(buildings.size(), 1u);
    // Reading swaps the stored pairs back, so a GeoPoint has its latitude first.
    const std::vector<GeoPoint> ring{
        {40.0001, -75.0001}, {40.0001, -74.9999}, {40.0002, -74.9999}, {40.0001, -75.0001}};
    EXPECT_EQ(buildings[0].rings, std::vector<std::vector<GeoPoint>>{ring});
    EXPECT_EQ(plain(buildings[0].properties), (JsonValue{{"osm_id", 21}}));
    const auto streets = GeoJSON::parseFeatures(result.streets);
    ASSERT_EQ(streets.size(), 1u);
    EXPECT_EQ(streets[0].rings, (std::vector<std::vector<GeoPoint>>{{{40, -75.0004}, {40, -74.9996}}}));
    EXPECT_EQ(plain(streets[0].properties)["name"], "Mill Road");
    EXPECT_EQ(plain(streets[0].properties)["widthTag"], 18);
    // Written again, the same bytes.
    EXPECT_EQ(GeoJSON::featureCollectionData({{"LineString", JsonValue::array({{-75.0004, 40.0}, {-74.9996, 40.0}}),
                                               plain(streets[0].properties)}}),
              result.streets);
}

TEST(GeoJSON, ReadingSkipsWhatItCannotUse)
{
    // A collection with no features, no bytes at all, and a feature that is not an object each
    // give an empty list and no error.
    EXPECT_TRUE(GeoJSON::parseFeatures(GeoJSON::emptyCollection()).empty());
    EXPECT_TRUE(GeoJSON::parseFeatures(QByteArray()).empty());
    EXPECT_TRUE(GeoJSON::parseFeatures(QByteArray(R"({"features":[1]})")).empty());
    // Of these seven features five come back. The Point has no lines or rings to offer and the
    // third feature has no geometry; both are left out, so later features move up: the
    // MultiPolygon is index 1 and the MultiLineString index 2.
    const QByteArray data(R"({"type":"FeatureCollection","features":[
        {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,1],[2,3],[4,5]],[[9,9],[8,8],[7,7]]]}},
        {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]}},
        {"type":"Feature","properties":{"a":1}},
        {"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,1],[2,2]]],[[[5,5],[6,6]]]]}},
        {"type":"Feature","geometry":{"type":"MultiLineString","coordinates":[[[0,0],[1]],[[3,4,99],[5,6]]]},"properties":7},
        {"type":"Feature","geometry":{"type":"LineString","coordinates":[[0,0],["x",1]]}},
        {"type":"Feature","geometry":{"type":"Polygon"}}]})");
    const auto features = GeoJSON::parseFeatures(data);
    ASSERT_EQ(features.size(), 5u);
    // A Polygon keeps just its first ring; the second, which GeoJSON defines as a hole, is
    // dropped.
    EXPECT_EQ(features[0].rings, (std::vector<std::vector<GeoPoint>>{{{1, 0}, {3, 2}, {5, 4}}}));
    // A MultiPolygon gives one ring for each polygon, and a ring of two points is kept as it is.
    EXPECT_EQ(features[1].rings.size(), 2u);
    EXPECT_EQ(features[1].rings[1], (std::vector<GeoPoint>{{5, 5}, {6, 6}}));
    // A point with a single number is skipped while the rest of its line stays, and a third
    // number, the altitude, is ignored.
    EXPECT_EQ(features[2].rings, (std::vector<std::vector<GeoPoint>>{{{0, 0}}, {{4, 3}, {6, 5}}}));
    // Properties that are not an object read as empty.
    EXPECT_TRUE(features[2].properties.empty());
    // A coordinate that is not a number empties the whole line, and a Polygon without coordinates
    // also reads as one empty ring. The feature itself stays in the list, so callers must expect
    // rings without points.
    EXPECT_EQ(features[3].rings, (std::vector<std::vector<GeoPoint>>{{}}));
    EXPECT_EQ(features[4].rings, (std::vector<std::vector<GeoPoint>>{{}}));
}

TEST(GeoJSON, BuildingOutlinesInFrameMetres)
{
    const QByteArray data = GeoJSON::featureCollectionData({
        {"Polygon",
         JsonValue::array({JsonValue::array({{-75.0, 40.0}, {-74.999, 40.0}, {-74.999, 40.001}, {-75.0, 40.0}})}),
         JsonValue::object()},
        {"LineString", JsonValue::array({{-75.0, 40.0}, {-74.999, 40.0}}), JsonValue::object()},
    });
    const auto outlines = GeoJSON::buildingOutlines(data, kSmallFrame);
    // The LineString is no building, so one outline remains, with its closing point still
    // included.
    ASSERT_EQ(outlines.size(), 1u);
    ASSERT_EQ(outlines[0].size(), 4u);
    EXPECT_EQ(outlines[0][0], (FramePoint{50, 50}));
    // y grows to the south: 0.001 degrees north is about 111.2 m, so the corner lands at about
    // -61.2. Outlines are not clipped to the frame.
    EXPECT_NEAR(outlines[0][2].y, 50 - 111.19508023353292, 1e-9);
}

TEST(GeoJSON, StreetsAreDrawnAtTheirWidth)
{
    // A north-south street through the middle of the frame (x = 50): cells whose centre is
    // within half the width of x = 50.
    auto street = [](JsonValue properties) {
        // 0.001 degrees is about 111 m to either side of the centre, more than the 50 m to the
        // edge, so the street crosses all 100 rows and the count is its width in cells times 100.
        return GeoJSON::featureCollectionData(
            {{"LineString", JsonValue::array({{-75.0, 40.001}, {-75.0, 39.999}}), std::move(properties)}});
    };
    // Edges count as inside. Width 15 reaches 7.5 from x = 50, so centres 42.5 to 57.5 are set, 16
    // cells; width 7 takes 46.5 to 53.5, 8 cells. A widthTag wins over width, giving 12 and not
    // 20. With neither, the street is drawn 10 wide.
    const std::pair<JsonValue, int> cases[] = {
        {JsonValue{{"highway", "residential"}, {"width", 15}}, 16},
        {JsonValue{{"highway", "primary"}, {"width", 20}, {"widthTag", 12}}, 12},
        {JsonValue{{"highway", "track"}, {"width", 7}}, 8},
        {JsonValue{{"highway", "track"}}, 10},
        {JsonValue::object(), 10},
    };
    for (const auto& [properties, cells] : cases) {
        const CellMask mask = GeoJSON::rasterizeStreets(street(properties), kSmallFrame);
        ASSERT_EQ(mask.size(), 100u * 100u);
        EXPECT_EQ(setCount(mask), cells * 100) << properties.dump();
    }
    // Text that does not parse gives an empty mask and no error.
    EXPECT_EQ(setCount(GeoJSON::rasterizeStreets(QByteArray("not JsonValue"), kSmallFrame)), 0);
    // An enormous width must fill the frame without overflowing when it is turned into cell
    // ranges.
    EXPECT_EQ(setCount(GeoJSON::rasterizeStreets(street(JsonValue{{"widthTag", 1e300}}), kSmallFrame)), 100 * 100);
}

TEST(GeoJSON, StreetsNearTheLayout)
{
    const GeoFrame frame{40.0, -75.0, 400, 400, 1.0};
    const CellMask all(400u * 400u, 1);
    // With no poles there is nothing to measure from, and the mask comes back unchanged.
    EXPECT_EQ(streetsNearLayout(all, frame, {}), all);
    // One pole at the centre (200, 200): centres from 115.5 to 284.5 stay, 170 a side.
    const CellMask near = streetsNearLayout(all, frame, {{40.0, -75.0}});
    EXPECT_EQ(setCount(near), 170 * 170);
    // This corner cell is 84.5 m from the pole along both axes, about 119.5 m diagonally, and
    // still stays: the kept area is a square, not a circle. The next check, one row further out at
    // 85.5 m, is cleared.
    EXPECT_EQ(near[115u * 400u + 115u], 1);
    EXPECT_EQ(near[114u * 400u + 200u], 0);
    EXPECT_EQ(setCount(all), 400 * 400); // the input is left alone
}

// The planner's shared rules: tools by raw value, the horn and wire-run orders, deleting a horn
// and where the selection goes, street snapping, number texts, clearing and fitting the layout.

#include "coverage/ui/PlannerFixture.h"

#include "Orvane/coverage/ui/CoverageSelection.h"
#include "Orvane/coverage/ui/PlannerText.h"
#include "Orvane/coverage/ui/SiteLayout.h"

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(MapToolTest, RawValues)
{
    // The round trip through the raw text catches a tool that can be written out but not read
    // back. Text that matches no tool exactly gives nullopt, not a default tool.
    for (MapTool tool : kAllMapTools)
        EXPECT_EQ(mapToolFromRaw(rawValue(tool)), tool);
    EXPECT_EQ(mapToolFromRaw("headEnd"), MapTool::headEnd);
    EXPECT_EQ(mapToolFromRaw("pole3"), std::nullopt);
    EXPECT_EQ(mapToolFromRaw("Select"), std::nullopt);
}

TEST(UuidTextTest, UpperCaseWithHyphens)
{
    // QUuid's own text is lower case and in braces, so the expected text shows that both are
    // changed.
    const QUuid id("{0f3a5c2e-1b2d-4c5e-8f90-abcdef012345}");
    EXPECT_EQ(uuidText(id), QStringLiteral("0F3A5C2E-1B2D-4C5E-8F90-ABCDEF012345"));
    EXPECT_EQ(uuidKey("aim-", id), "aim-0F3A5C2E-1B2D-4C5E-8F90-ABCDEF012345");
}

class RulesTest : public PlannerTest { };

TEST_F(RulesTest, DeleteHornMovesTheSelectionInLabelOrder)
{
    const Live<Site> site = addSite();
    const Live<Pole> pole = addPole(site, "P", 40, -75);
    // The horn with the highest number is added first, so a rule that simply took the first horn
    // left in insertion order would pick Z1-10 and fail.
    const Live<Horn> h10 = addHorn(pole, "Z1-10", "Zone 1");
    const Live<Horn> h2 = addHorn(pole, "Z1-2", "Zone 1");
    const Live<Horn> h3 = addHorn(pole, "Z1-3", "Zone 1");

    std::optional<QUuid> selected = h2->id;
    // The selection is rewritten in place, so the same variable carries on into the next two
    // deletions.
    deleteHorn(context(), h2, selected);
    EXPECT_EQ(selected, h3->id);
    EXPECT_EQ(hornsOfPole(pole).size(), 2u);

    deleteHorn(context(), h10, selected); // not the selected one
    EXPECT_EQ(selected, h3->id);
    deleteHorn(context(), h3, selected); // the only one left
    EXPECT_EQ(selected, std::nullopt);
    EXPECT_TRUE(hornsOfPole(pole).empty());
}

TEST_F(RulesTest, WireRunsInZoneOrder)
{
    const Live<Site> site = addSite();
    addRun(site, "Zone 10", {});
    addRun(site, "Zone 2", {});
    addRun(site, std::nullopt, {});
    std::vector<std::optional<std::string>> zones;
    for (const auto& run : inWireRunZoneOrder(runsOfSite(site)))
        zones.push_back(run->zoneLabel);
    // Runs without a zone come first, and the rest follow plain text order: "Zone 10" stands
    // before "Zone 2" because the character 1 sorts before 2. The runs are added in a different
    // order to show that sorting happens.
    EXPECT_THAT(zones, ::testing::ElementsAre(std::nullopt, "Zone 10", "Zone 2"));
}

// GeoJSON puts longitude first, so this street runs due north and south, about 8.5 m west of the
// point the aims are snapped from.
const QByteArray kNorthStreet =
    R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"highway":"residential"},)"
    R"("geometry":{"type":"LineString","coordinates":[[-75.0001,39.999],[-75.0001,40.001]]}}]})";

TEST(SnapAimTest, TurnsAlongTheStreet)
{
    struct Case {
        QByteArray streets;
        double aim;
        double snapped;
    };
    // Only the street's two directions, 0 and 180, are candidates. An aim of 280 is 80 degrees
    // from north and 100 from south, so it becomes 0. With no streets, or data that does not
    // parse, the aim is just rounded to a whole degree: 44.5 gives 45.
    const Case cases[] = {
        {kNorthStreet, 170, 180}, {kNorthStreet, 80, 0},    {kNorthStreet, 90, 0}, // a tie keeps the street's
        {kNorthStreet, 280, 0},   {QByteArray(), 44.5, 45}, {"not json", 44.4, 44},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snapAimToStreet(c.streets, 40, -75, c.aim), c.snapped) << c.aim;
}

TEST(NumberTextTest, WholeNumbersWithoutDecimals)
{
    EXPECT_EQ(formatNumber(30, "%.1f"), QStringLiteral("30"));
    EXPECT_EQ(formatNumber(7.5, "%.1f"), QStringLiteral("7.5"));
    EXPECT_EQ(formatNumber(0, "%.1f"), QStringLiteral("0"));
    // 1e19 is beyond a signed 64-bit integer, so testing for a whole number by converting to one
    // would break here. Infinity must also come through as text.
    EXPECT_EQ(formatNumber(1e19, "%.0f"), QStringLiteral("10000000000000000000"));
    EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity(), "%.1f"), QStringLiteral("inf"));
    QStringList taps;
    for (double w : kFallbackTaps)
        taps << tapWattsText(w);
    EXPECT_EQ(taps.join(u' '), QStringLiteral("1.9 3.8 7.5 15 30"));
    // Results stay in 0 to 359: -30 + 360 is 330, and 725.4 is two turns plus 5.4. 359.5 rounds to
    // 360 and must still wrap to 0.
    EXPECT_EQ(normalizedWholeDegrees(-30), 330);
    EXPECT_EQ(normalizedWholeDegrees(725.4), 5);
    EXPECT_EQ(normalizedWholeDegrees(359.5), 0);
}

TEST_F(RulesTest, ClearLayoutKeepsTheMapAndSettings)
{
    const Live<Site> site = venue();
    context().modify(site, [](Site& s) { s.streets = kNorthStreet; });
    clearLayout(context(), site);
    EXPECT_TRUE(polesOfSite(site).empty());
    EXPECT_TRUE(runsOfSite(site).empty());
    // Counting horns in the whole store, not through the poles, would reveal horns left behind
    // when their poles were deleted.
    EXPECT_EQ(context().fetch<Horn>()->size(), 0u);
    EXPECT_FALSE(site->headEndLat);
    EXPECT_FALSE(site->headEndLon);
    EXPECT_EQ(site->streets, kNorthStreet);
    EXPECT_EQ(site->ambientDB, 72);
}

TEST_F(RulesTest, FitToLayout)
{
    struct Case {
        const char* name;
        std::vector<GeoPoint> poles;
        FitOutcome outcome;
        double span, spanNorthSouth;
    };
    // The number of degrees of longitude in 1000 m at latitude 40. A degree of latitude is about
    // 111195 m, and a degree of longitude shrinks with the cosine of the latitude, to about 85180
    // m, so this is near 0.01174.
    const double kmEast = 1000 / (111195.08023353292 * std::cos(40 * std::numbers::pi / 180));
    // A fit adds 300 m in total to each extent: 1000 m gives 1300. Thirty metres would need 330
    // but gets 350 east to west. When there is nothing to fit, or the layout is too large, as with
    // poles 0.1 degrees apart (over 11 km), the spans keep the 350 and 280 they started with.
    const Case cases[] = {
        {"none", {}, FitOutcome::nothingToFit, 350, 280},
        {"one", {{40.01, -75.01}}, FitOutcome::fitted, 350, 300},
        {"thirtyMetres", {{40, -75}, {40, -75 + 30 * kmEast / 1000}}, FitOutcome::fitted, 350, 300},
        {"oneKilometre", {{40, -75}, {40, -75 + kmEast}}, FitOutcome::fitted, 1300, 300},
        {"beyondTheGrid", {{40, -75}, {40.1, -74.9}}, FitOutcome::tooLarge, 350, 280},
    };
    for (const Case& c : cases) {
        const Live<Site> site = addSite(c.name);
        for (const GeoPoint& p : c.poles)
            addPole(site, "P", p.lat, p.lon);
        EXPECT_EQ(fitToLayout(context(), site), c.outcome) << c.name;
        EXPECT_EQ(site->spanMeters, c.span) << c.name;
        EXPECT_EQ(site->spanNorthSouthMeters, c.spanNorthSouth) << c.name;
    }
}

TEST_F(RulesTest, FitTakesHeadEndAndReadableRunPoints)
{
    const Live<Site> site = addSite();
    context().modify(site, [](Site& s) {
        s.headEndLat = 40.001;
        s.headEndLon = -75;
    });
    addRun(site, std::nullopt, {{40.003, -75}});
    const Live<WireRun> broken = addRun(site, std::nullopt, {});
    // This point has a latitude but no longitude. The run must be skipped, because counting
    // latitude 50 would move the centre far away.
    context().modify(broken, [](WireRun& r) { r.pathData = "[{\"lat\":50}]"; });
    ASSERT_EQ(fitToLayout(context(), site), FitOutcome::fitted);
    EXPECT_NEAR(site->centerLat, 40.002, 1e-12);
    EXPECT_EQ(site->centerLon, -75);
    // The head-end and the run point are 0.002 degrees apart, about 222.4 m; with the 300 m added,
    // the span rounds up to 523.
    EXPECT_EQ(site->spanNorthSouthMeters, std::ceil(0.002 * 111195.08023353292 + 300));
}

} // namespace

/*
 * Checks the editing steps that add or copy poles with their horns, and the distance tags along
 * wire runs. The tests build a site in a store through the layout fixture, call the editing
 * function, then read poles and horns back to compare labels, aims and copied values. Labels get
 * the closest look because a horn plan taken from a site finds its horns again by label. Geometry
 * is set up in metres and turned into degrees, so expected bearings, offsets and tag distances can
 * be worked out by hand.
 */
#include "coverage/model/LayoutFixture.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/HornPlan.h"
#include "Orvane/coverage/model/PoleHornEditing.h"
#include "Orvane/coverage/model/WireRunTags.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>

namespace orvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// One degree of latitude on a sphere of radius 6371008.8 m. A degree of longitude is shorter by
// the cosine of the latitude, which the tests below multiply in themselves.
constexpr double kMetersPerDegree = 111195.08023353292;

// One street through the given points. The {} format writes the shortest text that reads back as
// the same double, so the points lose nothing on the way through JSON.
QByteArray streetsWith(const std::vector<GeoPoint>& points)
{
    std::string coords;
    for (const auto& p : points)
        coords += (coords.empty() ? "" : ",") + fmt::format("[{},{}]", p.lon, p.lat);
    return QByteArray::fromStdString(
        R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Main St"},)"
        R"("geometry":{"type":"LineString","coordinates":[)" +
        coords + "]}}]}");
}

class EditingTest : public LayoutTest {
protected:
    std::vector<std::string> hornLabels(const Live<Pole>& pole)
    {
        std::vector<std::string> out;
        for (const auto& h : hornsOfPole(pole))
            out.push_back(h->label);
        // Sorted so that comparisons do not depend on the order in which the store returns the
        // horns.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(EditingTest, PoleLabelsFollowTheTemplateZone)
{
    struct Case {
        std::vector<std::string> existing; // labels of poles whose one horn is in `zone`
        std::optional<std::string> zone;
        std::string pole;
        std::vector<std::string> horns;
    };
    // Z3 and Z3a to Z3z: 27 labels, which leaves no letter free.
    std::vector<std::string> all27{"Z3"};
    for (char c = 'a'; c <= 'z'; ++c)
        all27.push_back(std::string("Z3") + c);
    // Two poles in zone 3 hold Z3-1 and Z3-2, so the new pole is Z3b with horns Z3-3 and Z3-4.
    // Once the letters run out, the pole takes a number, 27 + 1 = 28. A zone without a number uses
    // its whole name as prefix, and without a zone the pole count and the pole's own number are
    // used.
    const std::vector<Case> cases{
        {{"Z3", "Z3a"}, "Zone 3", "Z3b", {"Z3-3", "Z3-4"}},
        {all27, "Zone 3", "Z3-28", {"Z3-28", "Z3-29"}},
        {{"Stage"}, "Stage", "Stagea", {"Stage-2", "Stage-3"}},
        {{"Pole 1", "Pole 2", "Pole 3"}, std::nullopt, "Pole 4", {"P4-1", "P4-2"}},
    };
    for (const Case& c : cases) {
        const Live<Site> site = addSite("S");
        Live<Pole> templatePole;
        int n = 0;
        for (const auto& label : c.existing) {
            const Live<Pole> p = placePole(site, label, 1, 1, 24);
            if (c.zone)
                aimHorn(p, (c.zone == "Stage" ? "Stage-" : "Z3-") + std::to_string(++n), c.zone, 0, 7.5);
            // The last pole made becomes the template. The unzoned case passes none, yet still
            // expects 24 ft, the height its existing poles share.
            templatePole = c.zone ? p : nullptr;
        }
        // The namespace is spelled out because the fixture's own addPole member would otherwise
        // hide the function under test.
        const Live<Pole> made = orvane::addPole(*context, site, 2, templatePole, 1, 2);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->label, c.pole);
        EXPECT_EQ(hornLabels(made), c.horns) << c.pole;
        EXPECT_EQ(made->heightFt, 24);
        for (const auto& h : hornsOfPole(made)) {
            EXPECT_EQ(h->zoneLabel, c.zone);
            // The tap comes from the template's horn; without a template it is 15 W.
            EXPECT_EQ(h->tapW, c.zone ? 7.5 : 15);
            EXPECT_TRUE(h->isOn);
        }
    }
}

// Where the numbering rule lands on a label the site already has, the next free number is
// taken, so labels stay identities for the layout file.
TEST_F(EditingTest, NewLabelsNeverRepeatAnExistingOne)
{
    const Live<Site> site = addSite("S");
    placePole(site, "Pole 1", 1, 1);
    const Live<Pole> three = placePole(site, "Pole 3", 1, 1);
    aimHorn(three, "P3-2", std::nullopt, 0); // P3-1 was deleted earlier
    const Live<Pole> made = orvane::addPole(*context, site, 1, nullptr, 1, 2);
    EXPECT_EQ(made->label, "Pole 4"); // "Pole 3" by the pole count is taken
    // The highest number in use is 2, so the next is 3. The gap left at 1 is not filled.
    EXPECT_EQ(nextHornLabel(*context, *site, std::nullopt, *three), "P3-3");

    // All 27 letter labels taken, four poles in zone 3: the rule gives Z3-5, which exists.
    const Live<Site> zoned = addSite("Z");
    Live<Pole> last;
    // These four poles get a zone 3 horn; the ones after them take up letters but have no horn and
    // so do not count towards the zone.
    for (const std::string label : {"Z3", "Z3a", "Z3b", "Z3c"})
        aimHorn(last = placePole(zoned, label, 1, 1), label + "-h", "Zone 3", 0);
    for (char c = 'd'; c <= 'z'; ++c)
        placePole(zoned, std::string("Z3") + c, 1, 1);
    placePole(zoned, "Z3-5", 1, 1);
    EXPECT_EQ(orvane::addPole(*context, zoned, 0, last, 1, 1)->label, "Z3-6");

    // Exported and imported into the same site, every horn keeps its own values.
    const Live<Pole> twin = orvane::addPole(*context, site, 1, nullptr, 1, 3);
    // Aims one horn away from the 0 that the others have, so a value applied to the wrong horn
    // would show.
    context->modify(hornsOfPole(twin).front(), [](Horn& h) { h.aimDeg = 90; });
    const HornPlan plan = HornPlan::init(*context, *site, clock);
    plan.apply(*context, site);
    std::set<std::string> labels;
    for (const auto& h : hornsOfSite(site))
        labels.insert(h->label);
    // A set drops repeats, so equal sizes mean that no two horns of the site share a label.
    EXPECT_EQ(labels.size(), hornsOfSite(site).size());
    EXPECT_EQ(hornsOfPole(twin).front()->aimDeg, 90);
    EXPECT_EQ(hornsOfPole(made).front()->aimDeg, 0);
}

TEST_F(EditingTest, NextHornLabelSkipsPiecesThatAreNoNumbers)
{
    const Live<Site> site = addSite("S");
    const Live<Pole> p = placePole(site, "Z3", 1, 1);
    // Z3-x has no number and is ignored. The number follows the highest one found in the zone, not
    // the horn count: Q-9 makes the next one 10, while the prefix still comes from the zone.
    for (const char* label : {"Z3-1", "Z3-4", "Z3-x"})
        aimHorn(p, label, "Zone 3", 0);
    aimHorn(placePole(site, "Far", 2, 2, 20, true), "Q-9", "Zone 3", 0); // future poles count
    EXPECT_EQ(nextHornLabel(*context, *site, "Zone 3", *p), "Z3-10");
    EXPECT_EQ(nextHornLabel(*context, *site, "Zone 4", *p), "Z4-1");
    // No number at the end of the pole's label: its place in the canonical order.
    const Live<Pole> named = placePole(site, "Alpha", 1, 1);
    EXPECT_EQ(nextHornLabel(*context, *site, std::nullopt, *named), "P1-1");
}

TEST_F(EditingTest, HornsAimAlongTheNearestStreet)
{
    const Live<Site> site = addSite("S");
    const double dLat = 10 / kMetersPerDegree;
    // A street running just west of north past the point, 10 m to its east.
    const double east = 10 / (kMetersPerDegree * std::cos(40 * 3.141592653589793 / 180));
    // The sideways shift in metres over 100 m at 0.4 degrees, about 0.698 m. Multiplying by east /
    // 10, the degrees of longitude per metre here, turns it into degrees.
    const double tilt = std::tan(0.4 * 3.141592653589793 / 180) * 100; // 0.4 degrees west of north
    context->modify(site, [&](Site& s) {
        // The first point is repeated on purpose: a leg of zero length has no direction and must
        // not be taken for the nearest one.
        s.streets = streetsWith({{40 - 100 / kMetersPerDegree, -75 + east + tilt * east / 10},
                                 {40 - 100 / kMetersPerDegree, -75 + east + tilt * east / 10},
                                 {40 + 100 / kMetersPerDegree, -75 + east - tilt * east / 10}});
    });
    const auto bearing = nearestStreetBearing(site->streets, 40, -75);
    ASSERT_TRUE(bearing);
    // Bearings run from 0 up to 360, so 0.4 degrees west of north is 359.6 and not -0.4.
    EXPECT_NEAR(*bearing, 359.6, 1e-6);
    const Live<Pole> pole = orvane::addPole(*context, site, 2, nullptr, 40, -75);
    std::vector<double> aims;
    for (const auto& h : hornsOfPole(pole))
        aims.push_back(h->aimDeg);
    // Aims are whole degrees, one each way along the street. 359.6 rounds to 360, which must wrap
    // to 0, and the opposite 179.6 gives 180.
    EXPECT_THAT(aims, UnorderedElementsAre(0, 180));
    // 80 times 10 m is 800 m north, about 700 m beyond the street's end and too far to give a
    // bearing.
    EXPECT_FALSE(nearestStreetBearing(site->streets, 40 + 80 * dLat, -75));
    EXPECT_FALSE(nearestStreetBearing(QByteArray(), 40, -75));
}

TEST_F(EditingTest, DuplicateCopiesAFuturePoleTwelveMetresEast)
{
    const Live<HornModel> model = addModel("M");
    const Live<Site> site = addSite("S");
    // At 60 degrees north the cosine is 0.5, so 12 m east is twice as many degrees of longitude as
    // at the equator, about 0.000216.
    const Live<Pole> pole = placePole(site, "Z2", 60, 10, 28, true);
    aimHorn(pole, "Z2-10", "Zone 2", 30, 7.5, false, model);
    aimHorn(pole, "Z2-2", "Zone 2", 40, 30, true, model);
    const Live<Pole> copy = duplicatePole(*context, site, pole);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->label, "Z2a");
    EXPECT_TRUE(copy->isFuture);
    EXPECT_FALSE(copy->placedFromPhone);
    EXPECT_EQ(copy->heightFt, 28);
    EXPECT_EQ(copy->lat, 60);
    EXPECT_NEAR(copy->lon - 10, 12 / (kMetersPerDegree * 0.5), 1e-12);
    std::map<std::string, std::pair<double, bool>> horns;
    for (const auto& h : hornsOfPole(copy)) {
        horns[h->label] = {h->aimDeg, h->isOn};
        EXPECT_EQ(h->model, model->id);
        EXPECT_EQ(h->zoneLabel, "Zone 2");
    }
    // In label order Z2-2 comes first and gets Z2-11, then Z2-10 gets Z2-12.
    EXPECT_EQ(horns, (std::map<std::string, std::pair<double, bool>>{{"Z2-11", {40, true}}, {"Z2-12", {30, false}}}));
}

// ---- wire run tags -----------------------------------------------------------------------

TEST_F(EditingTest, WireRunTagsAtPolesAndEnds)
{
    const Live<Site> site = addSite("S");
    const auto at = [](double northMeters) { return GeoPoint{40 + northMeters / kMetersPerDegree, -75}; };
    for (double m : {0.0, 100.0, 200.0, 300.0})
        placePole(site, "P", at(m).lat, at(m).lon);
    // Passes the poles at 0 and 100 m exactly and those at 200 and 300 m by 2.9 and 3 m. The point
    // at 150 m has no pole near it, and the one at 400 m is tagged as the run's end.
    const Live<WireRun> through = addRun(site, "Zone 1", {at(0), at(100), at(150), at(202.9), at(303), at(400)});
    const Live<WireRun> alsoEnds = addRun(site, std::nullopt, {at(500), at(400.000001)});
    // A run of one point and a run with an unreadable path give no tags and do not disturb the
    // others.
    addRun(site, "Zone 0", {at(0)});
    const Live<WireRun> broken = addRun(site, "A", {});
    context->modify(broken, [](WireRun& r) { r.pathData = "not json"; });

    const std::vector<RunTag> tags = RunTag::tags(*context, *site);
    const std::string a = json::uuidText(alsoEnds->id);
    const std::string t = json::uuidText(through->id);
    std::vector<std::string> keys;
    for (const auto& tag : tags)
        keys.push_back(tag.key);
    // Unzoned run first; 202.9 m is 2.9 m from a pole, 303 m is 3 m away and not tagged.
    EXPECT_THAT(keys, ElementsAre(a + "|1", t + "|1", t + "|3", t + "|5"));
    const double feetPerMeter = 1 / 0.3048;
    EXPECT_NEAR(tags[0].feet, 100 * feetPerMeter, 1e-3);
    EXPECT_NEAR(tags[2].feet, 202.9 * feetPerMeter, 1e-3);
    // Exactly the running sum of each leg's metres divided by 0.3048.
    const auto leg = [&](double from, double to) {
        return distanceMeters(at(from).lat, at(from).lon, at(to).lat, at(to).lon) / 0.3048;
    };
    // Compared bit for bit, so the order of the arithmetic matters: converting a finished sum of
    // metres to feet could differ in the last digit.
    EXPECT_EQ(tags[0].feet, leg(500, 400.000001));
    EXPECT_EQ(tags[2].feet, leg(0, 100) + leg(100, 150) + leg(150, 202.9));
    EXPECT_EQ(tags[3].feet, leg(0, 100) + leg(100, 150) + leg(150, 202.9) + leg(202.9, 303) + leg(303, 400));
    EXPECT_EQ(tags[0].level, 0);
    // Level counts the tags already at that spot. 400 m and 400.000001 m differ by far less than
    // the fifth decimal of a degree, so the second tag moves up to 1.
    EXPECT_EQ(tags[3].level, 1); // the same spot at five decimals as the first run's end
    EXPECT_EQ(tags[1].level, 0);
}

} // namespace
} // namespace orvane::testing

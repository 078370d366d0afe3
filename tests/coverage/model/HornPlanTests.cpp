/*
 * Follows a horn layout out of a site and back in: init reads the site into a plan, jsonData
 * writes it as text, decode reads and checks the text, and apply changes a site's live records to
 * match. Decoding is strict about the type and presence of required keys but doesn't judge ranges;
 * apply does that and puts a default in place of an unusable setting. Horns are matched by label,
 * and poles by label and then by distance, so importing a layout into its own site updates records
 * and doesn't double them.
 */
#include "coverage/model/LayoutFixture.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/HornPlan.h"
#include "Orvane/coverage/model/SiteValues.h"

#include <gmock/gmock.h>

namespace orvane::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class HornPlanTest : public LayoutTest {
protected:
    HornPlan planOf(const Live<Site>& site) { return HornPlan::init(*context, *site, clock); }

    // Returns the first match, or null when there is none. The tests here give each horn of a site
    // its own label.
    Live<Horn> hornLabelled(const Live<Site>& site, const std::string& label)
    {
        for (const auto& h : hornsOfSite(site))
            if (h->label == label)
                return h;
        return nullptr;
    }

    // A one-horn document with the given settings, as text.
    static std::string document(const std::string& settings, const std::string& horns)
    {
        // The settings and horns are pasted in as raw text, so a case can pass pieces with a
        // missing key or a wrong type.
        return R"({"format":"kestrelton-horn-plan","version":1,"site":"S","settings":)" + settings + R"(,"horns":)" +
            horns + "}";
    }
    static constexpr const char* kSettings =
        R"({"crowdNoiseDB":72,"sensitivityDB":108,"mountHeightFt":20,"downtiltDeg":10,"hCoverageDeg":90,"vCoverageDeg":60,"buildingLossDB":12})";
};

TEST_F(HornPlanTest, WritesTheGoldenDocumentOfTheFixtureSite)
{
    const Live<Site> site = fixtureSite();
    const auto bytes = planOf(site).jsonData();
    ASSERT_TRUE(bytes) << bytes.error().message;
    maybeWriteGolden("fixture-layout.json", *bytes);
    // The comparison is byte for byte, so a change in key order, number format or spacing fails
    // here even if the document still reads back the same.
    EXPECT_EQ(bytes->toStdString(), readData("fixture-layout.json").toStdString());

    // The golden text reads back into the same document.
    const auto decoded = HornPlan::decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, planOf(site));
}

TEST_F(HornPlanTest, LeavesOutFuturePolesAndAnAbsentHeadEnd)
{
    const Live<Site> site = fixtureSite();
    // Clearing just the longitude is enough, because a head-end needs both coordinates.
    context->modify(site, [](Site& s) { s.headEndLon.reset(); });
    const HornPlan plan = planOf(site);
    EXPECT_FALSE(plan.ampRack);
    std::vector<std::string> ids;
    for (const auto& h : plan.horns)
        ids.push_back(h.id);
    // The fixture's horn on a future pole is missing from the list, and the order is part of the
    // expectation.
    EXPECT_THAT(ids, ElementsAre("Stage-1", "Z1-1", "Z1-2", "Z2-1"));
    EXPECT_EQ(plan.horns[0].zone, "Stage");
    EXPECT_EQ(plan.horns[1].zone, "Z1");
    const auto bytes = plan.jsonData();
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains("ampRack"));
    // Absent values leave their key out of the text altogether and are not written as null.
    EXPECT_FALSE(bytes->contains("null"));
}

TEST_F(HornPlanTest, RefusesMalformedDocumentsWithTheReason)
{
    // This horn is valid, so in the ampRack case the missing longitude can only be the rack's own.
    const std::string horn = R"([{"id":"H","pole":"P","zone":"","lat":0,"lon":0,"aimDeg":0,"tapW":15,"on":true}])";
    struct Case {
        std::string text;
        std::string reason;
    };
    // Each document has a single fault, and the reason must quote the key at fault. The cases
    // include a number given as text, 1 in place of true, null for a required string, a version
    // that isn't whole and an object where a list belongs. The ampRack text is inserted at index
    // 1, just after the opening brace. The number 1e999 doesn't fit in a double, so it is reported
    // as unreadable without naming a key.
    const std::vector<Case> cases{
        {"{", "isn't valid JSON"},
        {R"({"format":"x","version":1,"site":"S","horns":[]})", "\"settings\""},
        {document(
             R"({"crowdNoiseDB":72,"sensitivityDB":108,"mountHeightFt":20,"hCoverageDeg":90,"vCoverageDeg":60,"buildingLossDB":12})",
             "[]"),
         "\"downtiltDeg\""},
        {document(
             R"({"crowdNoiseDB":"72","sensitivityDB":108,"mountHeightFt":20,"downtiltDeg":10,"hCoverageDeg":90,"vCoverageDeg":60,"buildingLossDB":12})",
             "[]"),
         "\"crowdNoiseDB\""},
        {document(kSettings, R"([{"id":"H","pole":"P","zone":"","lat":0,"lon":0,"aimDeg":0,"tapW":15,"on":1}])"),
         "\"on\""},
        {document(kSettings, R"([{"id":"H","pole":null,"zone":"","lat":0,"lon":0,"aimDeg":0,"tapW":15,"on":true}])"),
         "\"pole\""},
        {document(kSettings, R"([{"id":"H","pole":"P","zone":"","lat":0,"aimDeg":0,"tapW":15,"on":true}])"), "\"lon\""},
        {R"({"format":"x","version":1.5,"site":"S","settings":)" + std::string(kSettings) + R"(,"horns":[]})",
         "\"version\""},
        {document(kSettings, horn).insert(1, R"("ampRack":{"lat":1},)"), "\"lon\""},
        {document(kSettings, "{}"), "\"horns\""},
        {document(kSettings, R"([{"id":"H","pole":"P","zone":"","lat":1e999,"lon":0,"aimDeg":0,"tapW":15,"on":true}])"),
         "can't be read"},
    };
    for (const Case& c : cases) {
        const auto decoded = HornPlan::decode(QByteArray::fromStdString(c.text));
        ASSERT_FALSE(decoded) << c.text;
        // The user sees a fixed opening followed by the reason, and both parts are checked.
        const std::string shown = layoutReadFailureText(decoded.error());
        EXPECT_THAT(shown, HasSubstr("That layout file couldn't be read: ")) << c.text;
        EXPECT_THAT(shown, HasSubstr(c.reason)) << c.text;
    }
}

TEST_F(HornPlanTest, AcceptsOtherFormatsVersionsAndMissingOptionals)
{
    // The format name and version number are read but not compared with known values. Unknown
    // keys, here "extra" and the horn's "future", are ignored.
    const std::string text = R"({"format":"other","version":2,"site":"S","extra":[1],"settings":)" +
        std::string(kSettings) +
        R"(,"horns":[{"id":"H","pole":"P","zone":"Z2","lat":1,"lon":2,"aimDeg":3,"tapW":7.5,"on":false,"future":1}]})";
    const auto decoded = HornPlan::decode(QByteArray::fromStdString(text));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->format, "other");
    EXPECT_EQ(decoded->version, 2);
    EXPECT_FALSE(decoded->savedAt);
    EXPECT_FALSE(decoded->source);
    EXPECT_FALSE(decoded->ampRack);
    ASSERT_EQ(decoded->horns.size(), 1u);
    EXPECT_FALSE(decoded->horns[0].location);
    // Decoding keeps the zone text as written. The change from "Z2" to "Zone 2" happens later, in
    // apply.
    EXPECT_EQ(decoded->horns[0], (HornPlan::PlanHorn{"H", "P", "Z2", std::nullopt, 1, 2, 3, 7.5, false}));
}

TEST_F(HornPlanTest, ApplyKeepsSettingsInTheirRanges)
{
    struct Case {
        HornPlan::Settings in;
        double ambient, sensitivity, mount, tilt, hcov, vcov, loss;
    };
    const double nan = std::nan("");
    // The first two rows sit exactly on the limits, which count as valid: crowd noise 55 to 85,
    // sensitivity 98 to 116, mount height 10 to 35, downtilt 0 to 30, horizontal coverage 40 to
    // 140, vertical coverage 30 to 100 and building loss 0 to 25. Values just outside are replaced
    // by the default and not moved to the nearest limit, so 85.5 gives 72 and not 85. NaN goes the
    // same way.
    const std::vector<Case> cases{
        {{85, 116, 35, 30, 140, 100, 0}, 85, 116, 35, 30, 140, 100, 0},
        {{55, 98, 10, 0, 40, 30, 25}, 55, 98, 10, 0, 40, 30, 25},
        {{85.5, 97, 36, -1, 141, 29, 25.5}, 72, 108, 20, 10, 90, 60, 12},
        {{nan, nan, nan, nan, nan, nan, nan}, 72, 108, 20, 10, 90, 60, 12},
    };
    for (const Case& c : cases) {
        const Live<Site> site = fixtureSite();
        HornPlan plan;
        plan.settings = c.in;
        plan.apply(*context, site);
        EXPECT_EQ(site->ambientDB, c.ambient);
        EXPECT_EQ(site->buildingLossDB, c.loss);
        EXPECT_EQ(hornSensitivityDB(*context, *site), c.sensitivity);
        EXPECT_EQ(hornHCoverageDeg(*context, *site), c.hcov);
        EXPECT_EQ(hornVCoverageDeg(*context, *site), c.vcov);
        // The plan lists no horns, yet tilt and mount height still reach each horn and pole of the
        // site, because they are settings of the whole layout.
        for (const auto& h : hornsOfSite(site))
            EXPECT_EQ(h->tiltDeg, c.tilt) << h->label;
        for (const auto& p : polesOfSite(site))
            EXPECT_EQ(p->heightFt, c.mount) << p->label;
        // Without an ampRack the head-end stays.
        EXPECT_EQ(site->headEndLat, 40.0001);
    }
}

TEST_F(HornPlanTest, ApplyRoundsAimsAndKeepsOnlyKnownTaps)
{
    // The range check comes before the rounding. 359.7 is in range and rounds to 360, while a
    // given 360 is out of range and becomes 0, as does -5. A half rounds up, so 12.5 gives 13.
    const std::vector<std::pair<double, double>> aims{{12.5, 13}, {359.7, 360},   {360, 0},
                                                      {-5, 0},    {359.999, 360}, {0, 0}};
    // A tap has to match a known value exactly. 7.49 is not drawn to the nearby 7.5 but falls back
    // to 15, like 60.
    const std::vector<std::pair<double, double>> taps{{7.5, 7.5}, {1.9, 1.9}, {3.75, 3.75},
                                                      {30, 30},   {7.49, 15}, {60, 15}};
    const Live<Site> site = addSite("S");
    HornPlan plan;
    // Entry i of both lists goes into the same horn, so the two lists must have the same length.
    for (std::size_t i = 0; i < aims.size(); ++i)
        plan.horns.push_back(
            {"H" + std::to_string(i), "P", "", std::nullopt, 1, 1, aims[i].first, taps[i].first, i % 2 == 0});
    plan.apply(*context, site);
    for (std::size_t i = 0; i < aims.size(); ++i) {
        const Live<Horn> h = hornLabelled(site, "H" + std::to_string(i));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->aimDeg, aims[i].second) << aims[i].first;
        EXPECT_EQ(h->tapW, taps[i].second) << taps[i].first;
        EXPECT_EQ(h->isOn, i % 2 == 0);
        // An empty zone in the plan is stored as an empty string, which differs from no zone at
        // all.
        EXPECT_EQ(h->zoneLabel, std::optional<std::string>(""));
    }
    // All six share the one pole the first plan horn made.
    EXPECT_EQ(polesOf(*context, site->id)->size(), 1u);
}

TEST_F(HornPlanTest, ApplyFindsPolesByLabelThenByDistanceAndMovesHorns)
{
    const Live<Site> site = addSite("S");
    const Live<Pole> a = placePole(site, "A", 40, -75);
    const Live<Pole> future = placePole(site, "F", 41, -75, 20, true);
    const Live<Horn> moved = aimHorn(a, "M", "Zone 1", 0);
    const Live<Horn> onFuture = aimHorn(future, "FH", std::nullopt, 0);
    // The divisor is the number of metres in a degree of latitude, so these offsets put a horn 2.5
    // m and 3.5 m north of pole A. The limit for reusing a nearby pole lies between them.
    const double twoAndHalfMeters = 2.5 / 111195.08023353292;
    const double threeAndHalfMeters = 3.5 / 111195.08023353292;

    HornPlan plan;
    // N1 names an unknown pole but stands close to A, so it joins A. N2 is too far away and gets a
    // new pole "far". M names the pole F, so its coordinates of 0, 0 don't count. FH also names
    // "far", which exists by then only because N2 comes earlier in the list.
    plan.horns = {
        {"N1", "nowhere", "zone 3", std::nullopt, 40 + twoAndHalfMeters, -75, 0, 15, true},
        {"N2", "far", "", std::nullopt, 40 + threeAndHalfMeters, -75, 0, 15, true},
        {"M", "F", "Z2", std::nullopt, 0, 0, 90, 15, true},
        {"FH", "far", "Stage", std::nullopt, 0, 0, 45, 15, false},
    };
    plan.apply(*context, site);

    EXPECT_EQ(hornLabelled(site, "N1")->pole, a->id);
    // Zone names are brought to one form: "zone 3" becomes "Zone 3" and "Z2" becomes "Zone 2",
    // while a name such as "Stage" stays as it is.
    EXPECT_EQ(hornLabelled(site, "N1")->zoneLabel, "Zone 3");
    EXPECT_EQ(a->lat, 40); // a pole found by distance keeps its place
    const Live<Pole> far = poleOf(*context, *hornLabelled(site, "N2"));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->label, "far");
    EXPECT_DOUBLE_EQ(far->lat, 40 + threeAndHalfMeters);
    EXPECT_EQ(far->heightFt, 20);
    EXPECT_EQ(moved->pole, future->id);
    EXPECT_EQ(moved->zoneLabel, "Zone 2");
    // The horn on the future pole is found by its label; the new pole "far" is shared.
    EXPECT_EQ(onFuture->pole, far->id);
    EXPECT_EQ(onFuture->zoneLabel, "Stage");
    // A, F and the new "far": a horn that changes poles leaves its old pole in place.
    EXPECT_EQ(polesOf(*context, site->id)->size(), 3u);
}

TEST_F(HornPlanTest, ApplyPutsEveryHornOnOneSharedModel)
{
    const Live<Site> site = addSite("S");
    const Live<HornModel> first = addModel("First", 100);
    context->modify(first, [](HornModel& m) { m.taps = {7.5, 15}; });
    const Live<Pole> pole = placePole(site, "P", 1, 1);
    aimHorn(pole, "A", std::nullopt, 0, 15, true, first);
    aimHorn(pole, "B", std::nullopt, 0, 15, true, addModel("Second", 104));
    // Which horn comes first depends on the order of the list, so the test reads the model from
    // there and doesn't assume it is "First".
    const Live<HornModel> firstInStore = hornModelOf(*context, *hornsOfSite(site).front());
    HornPlan plan;
    plan.settings.sensitivityDB = 112;
    plan.settings.hCoverageDeg = 120;
    plan.settings.vCoverageDeg = 45;
    plan.apply(*context, site);
    const LiveList<Horn> horns = hornsOfSite(site);
    ASSERT_EQ(horns.size(), 2u);
    EXPECT_EQ(horns[0]->model, horns[1]->model);
    // The plan's values go into a separate model. Editing the old one in place would also change
    // any other horn that refers to it.
    EXPECT_NE(horns[0]->model, firstInStore->id);
    const Live<HornModel> shared = hornModelOf(*context, *horns[0]);
    ASSERT_TRUE(shared);
    // Name and taps come from the first horn's model, since the plan has no such settings.
    // Sensitivity and the two coverage angles come from the plan.
    EXPECT_EQ(shared->name, firstInStore->name);
    EXPECT_EQ(shared->taps, firstInStore->taps);
    EXPECT_EQ(shared->sensitivityDB, 112);
    EXPECT_EQ(shared->hCoverageDeg, 120);
    EXPECT_EQ(shared->vCoverageDeg, 45);
    // Whichever model came first, it still has the sensitivity it was made with.
    EXPECT_TRUE(firstInStore->sensitivityDB == 100 || firstInStore->sensitivityDB == 104);
}

TEST_F(HornPlanTest, HornWithoutPoleGoesToTheEmptyLabelOrNearZero)
{
    const Live<Site> site = addSite("S");
    placePole(site, "L", 10, 10);
    HornPlan plan;
    // The site's one pole has another label and is far from 0, 0, so neither match applies and a
    // pole with an empty label is made at the horn's position.
    plan.horns = {{"X", "", "", std::nullopt, 0, 0, 0, 15, true}};
    plan.apply(*context, site);
    const Live<Pole> made = poleOf(*context, *hornLabelled(site, "X"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->label, "");
    EXPECT_EQ(made->lat, 0);
    EXPECT_EQ(made->lon, 0);
}

TEST_F(HornPlanTest, ExportAndImportIntoTheSameSiteChangesNoPlaceAndDeletesNothing)
{
    const Live<Site> site = fixtureSite();
    // The records are copied by value. Live handles would show the state after apply, and the
    // comparison would then hold whatever had changed.
    std::vector<Pole> polesBefore;
    for (const auto& p : polesOfSite(site))
        polesBefore.push_back(*p);
    std::vector<Horn> hornsBefore;
    for (const auto& h : hornsOfSite(site))
        hornsBefore.push_back(*h);

    const auto bytes = planOf(site).jsonData();
    ASSERT_TRUE(bytes);
    const auto decoded = HornPlan::decode(*bytes);
    ASSERT_TRUE(decoded);
    HornPlan plan = *decoded;
    // These two settings are changed so that the import has a visible effect, while places, zones,
    // taps and owners must stay the same.
    plan.settings.downtiltDeg = 12;
    plan.settings.mountHeightFt = 25;
    plan.apply(*context, site);

    const auto polesAfter = polesOfSite(site);
    ASSERT_EQ(polesAfter.size(), polesBefore.size());
    // Comparing by index relies on polesOfSite giving the same order before and after, which holds
    // as long as apply neither adds nor removes a pole.
    for (std::size_t i = 0; i < polesAfter.size(); ++i) {
        EXPECT_EQ(polesAfter[i]->lat, polesBefore[i].lat);
        EXPECT_EQ(polesAfter[i]->lon, polesBefore[i].lon);
        EXPECT_EQ(polesAfter[i]->heightFt, 25); // future poles too
    }
    const auto hornsAfter = hornsOfSite(site);
    ASSERT_EQ(hornsAfter.size(), hornsBefore.size());
    for (std::size_t i = 0; i < hornsAfter.size(); ++i) {
        EXPECT_EQ(hornsAfter[i]->id, hornsBefore[i].id);
        EXPECT_EQ(hornsAfter[i]->pole, hornsBefore[i].pole);
        EXPECT_EQ(hornsAfter[i]->zoneLabel, hornsBefore[i].zoneLabel);
        EXPECT_EQ(hornsAfter[i]->tapW, hornsBefore[i].tapW);
        EXPECT_EQ(hornsAfter[i]->isOn, hornsBefore[i].isOn);
        EXPECT_EQ(hornsAfter[i]->tiltDeg, 12); // the future pole's horn too
    }
    // These two settings passed through the document unchanged, so the fixture's own values
    // remain.
    EXPECT_EQ(site->ambientDB, 74);
    EXPECT_EQ(hornSensitivityDB(*context, *site), 110);
}

TEST_F(HornPlanTest, ImportIntoAnEmptySiteRebuildsTheCurrentJob)
{
    const Live<Site> source = fixtureSite();
    const HornPlan plan = planOf(source);
    const Live<Site> target = addSite("Empty");
    plan.apply(*context, target);
    const HornPlan again = planOf(target);
    // The plan holds only the current job, so the new site is compared with the plan and not with
    // the source site, whose future pole was never exported.
    ASSERT_EQ(again.horns.size(), plan.horns.size());
    for (std::size_t i = 0; i < plan.horns.size(); ++i) {
        // A plan horn's id is its label and not the record's UUID, so it can match even though the
        // target site has new records.
        EXPECT_EQ(again.horns[i].id, plan.horns[i].id);
        EXPECT_EQ(again.horns[i].pole, plan.horns[i].pole);
        EXPECT_EQ(again.horns[i].zone, plan.horns[i].zone);
        EXPECT_EQ(again.horns[i].lat, plan.horns[i].lat);
        EXPECT_EQ(again.horns[i].tapW, plan.horns[i].tapW);
        EXPECT_EQ(again.horns[i].on, plan.horns[i].on);
        // The aim is the one value that may differ after the trip, because apply stores whole
        // degrees.
        EXPECT_EQ(again.horns[i].aimDeg, roundHalfAway(plan.horns[i].aimDeg));
    }
    EXPECT_EQ(again.settings, plan.settings);
    EXPECT_EQ(again.ampRack, plan.ampRack);
}

} // namespace
} // namespace orvane::testing

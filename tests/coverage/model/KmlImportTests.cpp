/*
 * Turns parsed KML records into poles, horns and wire runs of a site and checks what was stored.
 * Most tests build the records by hand from points along one meridian, so distances are plain
 * metres; one exports the fixture site, parses the text and applies it to an empty site. Applying
 * adds to the site and replaces no poles or runs. Records with a type entry follow the program's
 * own format, while others are read from their wording and position. The text and geometry helpers
 * behind that guessing are also tested alone, without a site.
 */
#include "coverage/model/LayoutFixture.h"

#include "Orvane/coverage/model/KmlExport.h"
#include "Orvane/coverage/model/KmlImport.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <gmock/gmock.h>

#include <map>

namespace orvane::testing {
namespace {

using ::testing::ElementsAre;
namespace kml = CoverageKML;

using orvane::testing::kSiteLat;
using orvane::testing::kSiteLon;
// A point `meters` north of the reference point.
GeoPoint north(double meters)
{
    // Dividing metres by the length of a degree gives degrees of latitude. Longitude stays fixed,
    // so the distance between two such points is simply the difference of their arguments.
    return GeoPoint{kSiteLat + meters / 111195.08023353292, kSiteLon};
}

kml::PoleRecord point(const QString& label, GeoPoint at, const QString& description = {},
                      QMap<QString, QString> data = {})
{
    kml::PoleRecord r;
    r.label = label;
    r.point = at;
    // The description is set just when there is text, so a record built without one looks like a
    // placemark that had no description element.
    if (!description.isEmpty())
        r.description = description;
    r.data = std::move(data);
    return r;
}

kml::RunRecord line(const QString& name, std::vector<GeoPoint> path, QMap<QString, QString> data = {})
{
    // No gauge is given, which lets the tests see the one the importer fills in.
    return kml::RunRecord{name, std::move(path), std::nullopt, std::move(data)};
}

// Plain values copied out of a live horn, so that whole layouts can be compared with ==. The
// numbers must match exactly, without a tolerance.
struct HornView {
    std::string label;
    std::optional<std::string> zone;
    double aim;
    double tap;
    bool on;
    bool operator==(const HornView&) const = default;
};

class KmlImportTest : public LayoutTest {
protected:
    // Passes null for the horn model. The test that needs a model on the imported horns calls
    // kml::apply itself.
    void import(const Live<Site>& site, kml::ParseResult parsed) { kml::apply(parsed, site, *context, nullptr); }

    // Poles by label, each with its horns by label.
    std::map<std::string, std::vector<HornView>> layout(const Live<Site>& site)
    {
        std::map<std::string, std::vector<HornView>> out;
        for (const auto& pole : polesOfSite(site)) {
            // Looking up the entry before the horns are read gives a pole without horns an empty
            // list. Poles with the same label share one entry, so tests with duplicate labels must
            // count the poles themselves.
            auto& list = out[pole->label];
            for (const auto& h : hornsOfPole(pole))
                list.push_back({h->label, h->zoneLabel, h->aimDeg, h->tapW, h->isOn});
            // Sorting by label makes the comparison independent of the order in which the horns
            // are returned.
            std::sort(list.begin(), list.end(), [](const HornView& a, const HornView& b) { return a.label < b.label; });
        }
        return out;
    }

    Live<Pole> poleLabelled(const Live<Site>& site, const std::string& label)
    {
        // Returns the first match, or null if no pole has the label.
        for (const auto& p : polesOfSite(site))
            if (p->label == label)
                return p;
        return nullptr;
    }

    LiveList<WireRun> runsOfSite(const Live<Site>& site)
    {
        // If the runs cannot be fetched the list is empty, so the failure shows up as a wrong
        // count in the test.
        auto runs = wireRunsOf(*context, site->id);
        return runs ? *runs : LiveList<WireRun>{};
    }
};

TEST_F(KmlImportTest, WorkedForeignExample)
{
    const Live<Site> site = addSite("S");
    import(site,
           {"Doc",
            {point("Amp rack", north(0)), point("Zone 3 corner", north(30)), point("Zone 3 future", north(20)),
             point("Zone 3 pole, 2 speakers facing north east", north(10))},
            {}});
    const std::optional<std::string> z3 = "Zone 3";
    using V = std::vector<HornView>;
    // "Amp rack" becomes the head end and no pole. The poles of zone 3 are lettered by distance
    // from it: 10 m gives a, 30 m gives b, and the future pole at 20 m takes no letter. Horn
    // numbers run on through the zone, so after Z3a-1 and Z3a-2 the next pole starts at 3, while
    // the future pole counts from 1. "north east" gives the aims 0 and 90; without a direction the
    // aim is 0.
    EXPECT_EQ(layout(site),
              (std::map<std::string, V>{
                  {"Z3a", V{{"Z3a-1", z3, 0, 15, true}, {"Z3a-2", z3, 90, 15, true}}},
                  {"Z3 future", V{{"Z3 future-1", z3, 0, 15, false}}},
                  {"Z3b", V{{"Z3b-3", z3, 0, 15, true}}},
              }));
    EXPECT_TRUE(poleLabelled(site, "Z3 future")->isFuture);
    EXPECT_FALSE(poleLabelled(site, "Z3a")->isFuture);
    // The placemark gave no height, so the pole gets 20 ft.
    EXPECT_EQ(poleLabelled(site, "Z3b")->heightFt, 20);
    EXPECT_EQ(site->headEndLat, north(0).lat);
    for (const auto& h : hornsOfSite(site))
        EXPECT_EQ(h->tiltDeg, 10);
}

TEST(KmlImportText, SpeakerCounts)
{
    // The number next to the speaker word counts, so "z2-1 2 horns" is 2, and a range gives its
    // upper end. No number, a number too large for the integer type, or a digit outside ASCII
    // falls back to 1, but a written 0 stays 0.
    const std::vector<std::pair<const char*, std::int64_t>> cases{
        {"2 speakers", 2},
        {"corner 3spkr", 3},
        {"4-6 horns", 6},
        {"z2-1 2 horns", 2},
        {"speaker", 1},
        {"tree", 1},
        {"0 speakers", 0},
        {"zone 2 - 4 horns south west", 4},
        {"99999999999999999999 horns", 1},
        {"\u0663 speakers", 1},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(kml::speakerCount(QString::fromUtf8(text)), count) << text;
}

TEST(KmlImportText, DirectionAims)
{
    // "north east" in two words means two horns, 0 and 90, while "Northeast" is the single aim 45.
    // Aims keep the order of the text, "Eastern" still counts as east, and "northwest" does not
    // count as north a second time.
    const std::vector<std::pair<const char*, std::vector<double>>> cases{
        {"facing north east", {0, 90}},
        {"Northeast", {45}},
        {"west and south", {270, 180}},
        {"Eastern Ave", {90}},
        {"south west", {180, 270}},
        {"nothing", {}},
        {"southwest, north, northwest", {225, 0, 315}},
    };
    for (const auto& [text, aims] : cases)
        EXPECT_EQ(kml::directionAims(QString::fromUtf8(text)), aims) << text;
}

TEST(KmlImportText, AimLinesAreShortLinesStartingAtAPole)
{
    const std::vector<GeoPoint> poles{north(0)};
    const QMap<QString, QString> typedRun{{"type", "run"}};
    const QMap<QString, QString> typedHorn{{"type", "horn"}};
    // These two lines straddle the limit: an untyped line may start about 3 m from a pole, so 2.9
    // m passes and 3.1 m does not.
    EXPECT_TRUE(kml::isAimLine(line("a", {north(2.9), north(20)}), poles));
    EXPECT_FALSE(kml::isAimLine(line("a", {north(3.1), north(20)}), poles));
    // A type entry overrides the geometry. A line typed as a run is no aim line even when it
    // starts on the pole, and the typed horn below is one in spite of its distance and its third
    // point.
    EXPECT_FALSE(kml::isAimLine(line("a", {north(0), north(20)}, typedRun), poles));
    EXPECT_FALSE(kml::isAimLine(line("a", {north(0), north(20), north(30)}), poles));
    EXPECT_TRUE(kml::isAimLine(line("a", {north(500), north(20), north(30)}, typedHorn), poles));
}

TEST_F(KmlImportTest, ForeignEdgeCases)
{
    const Live<Site> site = addSite("S");
    import(site,
           {"Doc",
            {point("Camp 2 speakers", north(0)), point("Head end", north(500)),
             point("Zone 2 - 4 horns south west", north(100)), point("Zone 5", north(200)),
             point("Speaker", north(300)), point("Speaker", north(310)), point("Zone 4 twin", north(400)),
             point("Zone 4 twin", north(400)), point("Zone 4 other", north(420)), point("Zone 6 optional", north(600))},
            { line("Z2-7 7.5W", {north(200.5), north(220)}),
              line("near", {north(1000), north(400 + 24)}),
              line("far", {north(1000), north(400 - 26)}),
              line("to future", {north(1000), north(610)}),
              line("", {north(5000), north(5001)}) }});

    EXPECT_EQ(site->headEndLat, north(0).lat); // 'camp' holds "amp"
    const auto l = layout(site);
    ASSERT_TRUE(l.contains("Z2"));
    std::vector<double> aims;
    for (const auto& h : l.at("Z2"))
        aims.push_back(h.aim);
    // Four horns but two directions: the aims found are used first and the others get 0. As the
    // one pole of its zone, Z2 carries no letter.
    EXPECT_THAT(aims, ElementsAre(180, 270, 0, 0));
    // The line starts 0.5 m from the Zone 5 pole and becomes its horn in place of a default one.
    // Label, zone and tap come from the line's name, so the horn belongs to Zone 2 although its
    // pole is Z5.
    EXPECT_EQ(l.at("Z5"), (std::vector<HornView>{{"Z2-7", "Zone 2", 0, 7.5, true}}));
    EXPECT_TRUE(l.contains("Head endc")); // a later head-end word is a pole, lettered with the others
    // Poles without a zone are lettered together by distance from the head end: 300 m gives a, 310
    // m gives b, and "Head end" at 500 m gives c.
    EXPECT_TRUE(l.contains("Speakera"));
    EXPECT_TRUE(l.contains("Speakerb"));
    // Two identical placemarks both take the letter of the first; the other pole is next.
    const LiveList<Pole> poles = polesOfSite(site);
    // Counted on the poles themselves, because the layout map would merge the two equal labels
    // into one entry.
    EXPECT_EQ(std::count_if(poles.begin(), poles.end(), [](const Live<Pole>& p) { return p->label == "Z4a"; }), 2);
    // The twins take up two places in the order, so the pole after them gets c and not b.
    EXPECT_TRUE(l.contains("Z4c"));
    EXPECT_TRUE(poleLabelled(site, "Z6 future")->isFuture);

    std::map<std::string, const WireRun*> runs;
    const LiveList<WireRun> stored = runsOfSite(site);
    // Runs from the 1000 m point are told apart by their end latitude, printed to six decimals,
    // about 0.1 m. The map holds plain pointers into the stored list, so that list must outlive
    // it.
    for (const auto& r : stored)
        runs[wireRunPath(*r).front() == north(1000) ? std::to_string(wireRunPath(*r).back().lat) : "last"] = r.get();
    // This run ends 4 m from a Zone 4 pole and takes that zone. The next one ends 26 m from its
    // nearest pole, too far to borrow a zone, and keeps its own name as the label.
    EXPECT_EQ(runs.at(std::to_string(north(424).lat))->zoneLabel, "Zone 4");
    EXPECT_EQ(runs.at(std::to_string(north(374).lat))->zoneLabel, "far");
    // The end lies 10 m from the future pole at 600 m, and the run becomes future with it.
    EXPECT_TRUE(runs.at(std::to_string(north(610).lat))->isFuture);
    EXPECT_EQ(runs.at("last")->zoneLabel, "");
    for (const auto& r : stored) {
        // The lines carry neither gauge nor allowance, so these are the importer's own values.
        EXPECT_EQ(r->gaugeAWG, 14);
        EXPECT_EQ(r->dropAllowanceFt, 25);
    }
}

TEST_F(KmlImportTest, LinesOnlyAndNothingAtAll)
{
    const Live<Site> site = addSite("S");
    // Sets a head end beforehand, so the check below can tell "left alone" from "never set".
    context->modify(site, [](Site& s) {
        s.headEndLat = 1;
        s.headEndLon = 2;
    });
    import(site, {"Doc", {point("Zone 1 a", north(0)), point("Zone 1 b", north(50))}, {}});
    EXPECT_EQ(site->headEndLat, 1);         // neither a head-end point nor a run
    EXPECT_TRUE(poleLabelled(site, "Z1a")); // ordered from the zone's first pole

    const Live<Site> lines = addSite("L");
    import(lines,
           {"Doc",
            {},
            { line("aim", {north(0), north(5)},
                   {{ "type",
                      "horn" }}),
              line("feed", {north(7), north(90)}) }});
    EXPECT_TRUE(polesOfSite(lines).empty());
    // Without a head-end point the start of the first wire run is used. The aim line comes first
    // in the list but does not count, so the result is 7 m and not 0.
    EXPECT_EQ(lines->headEndLat, north(7).lat);
    // With no poles to attach to, the typed horn line is dropped. It must not turn into a second
    // wire run.
    ASSERT_EQ(runsOfSite(lines).size(), 1u);
    EXPECT_EQ(runsOfSite(lines).front()->zoneLabel, "feed");
}

TEST_F(KmlImportTest, OwnLayoutComesBackFromItsExport)
{
    const Live<Site> source = fixtureSite();
    const auto parsed = kml::parse(QByteArray::fromStdString(kml::exportKML(*context, *source)));
    ASSERT_TRUE(parsed);
    const Live<Site> target = addSite("T");
    const Live<HornModel> model = addModel("Imported");
    kml::apply(*parsed, target, *context, model);

    EXPECT_EQ(target->headEndLat, source->headEndLat);
    EXPECT_EQ(target->headEndLon, source->headEndLon);
    ASSERT_EQ(polesOfSite(target).size(), polesOfSite(source).size());
    for (const auto& p : polesOfSite(source)) {
        const Live<Pole> copy = poleLabelled(target, p->label);
        ASSERT_TRUE(copy) << p->label;
        // Coordinates are exported with seven decimals, so a position may come back off by half of
        // the last digit.
        EXPECT_NEAR(copy->lat, p->lat, 1e-7);
        EXPECT_NEAR(copy->lon, p->lon, 1e-7);
        EXPECT_EQ(copy->heightFt, p->heightFt);
        EXPECT_EQ(copy->isFuture, p->isFuture);
    }
    using V = std::vector<HornView>;
    const std::optional<std::string> z1 = "Zone 1";
    // Own records are taken as written, not guessed: the horn on the future pole stays on, where a
    // foreign one would be off, and "Pole 6" stays without horns, where a foreign placemark would
    // get one.
    auto expected = std::map<std::string, V>{
        {"Z1", V{{"Z1-1", z1, 0, 15, true}, {"Z1-2", z1, 180, 7.5, false}}},
        {"Z2", V{{"Z2-1", "Zone 2", 45, 30, true}}},
        {"Stage", V{{"Stage-1", "Stage", 270, 3.8, true}}}, // the tap as the export prints it
        {"Z1 future", V{{"Z1 future-1", z1, 90, 15, true}}},
        {"Pole 6", V{}},
    };
    EXPECT_EQ(layout(target), expected);
    for (const auto& h : hornsOfSite(target)) {
        EXPECT_EQ(h->tiltDeg, 10);
        // The model handed to apply is set on the imported horns by its id.
        EXPECT_EQ(h->model, model->id);
    }

    const LiveList<WireRun> runs = runsOfSite(target);
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& r : runs) {
        EXPECT_EQ(r->dropAllowanceFt, 25);
        // The export names a run without a zone "Wire run", and that name comes back as its label,
        // so a missing label does not survive the round trip.
        if (r->zoneLabel == "Wire run") {
            EXPECT_TRUE(r->isFuture);
            EXPECT_EQ(r->gaugeAWG, 14);
        } else {
            EXPECT_EQ(r->zoneLabel, "Zone 1");
            EXPECT_EQ(r->gaugeAWG, 12);
            EXPECT_EQ(wireRunPath(*r).size(), 3u);
        }
    }

    // Importing into the site it came from adds everything a second time.
    kml::apply(*parsed, source, *context, nullptr);
    // Five poles and two runs, doubled: equal labels and positions are not merged with what is
    // already there.
    EXPECT_EQ(polesOfSite(source).size(), 10u);
    EXPECT_EQ(runsOfSite(source).size(), 4u);
}

TEST_F(KmlImportTest, OwnHornLinesWithoutIdAndHornLists)
{
    const Live<Site> site = addSite("S");
    // The type entry marks this as the program's own pole, so its label and its horn list are used
    // as they stand.
    kml::PoleRecord p7 = point("P7", north(0), {}, {{"type", "pole"}});
    p7.horns = {{"A", std::nullopt, 10, 5, 7.5, true}, {"B", "Zone 9", 20, 6, 30, false}};
    kml::PoleRecord tall = point("P7", north(40), {}, {{"type", "pole"}});
    tall.heightFt = 30;
    // Horn lines find their pole by this label and not by position: the line starts at 0 m, yet
    // the P7 at 40 m takes it too, while the line naming "Q" ends up on neither pole. With no
    // hornId given, the horn has to be numbered.
    const QMap<QString, QString> onP7{{"type", "horn"}, {"pole", "P7"}, {"aimDeg", "90"}};
    import(site,
           {"Doc",
            {p7, tall},
            { line("plain name", {north(0), north(5)}, onP7),
              line("x", {north(0), north(5)},
                   {{"type", "horn"},
                    { "pole",
                      "Q" }}) }});
    // Both poles labelled P7 take the line; the second pole's horn numbering counts its own horns.
    auto poles = polesOfSite(site);
    ASSERT_EQ(poles.size(), 2u);
    // Both poles have the same label, so latitude is what tells them apart: the first is the one
    // at 0 m with the horn list.
    std::sort(poles.begin(), poles.end(), [](const Live<Pole>& a, const Live<Pole>& b) { return a->lat < b->lat; });
    std::vector<std::string> first, second;
    for (const auto& h : hornsOfPole(poles[0]))
        first.push_back(h->label);
    for (const auto& h : hornsOfPole(poles[1]))
        second.push_back(h->label);
    std::sort(first.begin(), first.end());
    // A and B already count as two horns, so the line's horn becomes P7-3. The other pole had none
    // and starts at P7-1.
    EXPECT_THAT(first, ElementsAre("A", "B", "P7-3"));
    EXPECT_THAT(second, ElementsAre("P7-1"));
    // The first record has no height and gets the default of 20; the second keeps its own 30.
    EXPECT_EQ(poles[0]->heightFt, 20);
    EXPECT_EQ(poles[1]->heightFt, 30);
    Live<Horn> b;
    for (const auto& h : hornsOfPole(poles[0]))
        if (h->label == "B")
            b = h;
    // Stops the test if no horn B was found, since the checks below read through the pointer.
    ASSERT_TRUE(b);
    // The tilt comes from the horn list and not from the 10 degrees that guessed horns get.
    EXPECT_EQ(b->tiltDeg, 6);
    EXPECT_EQ(b->zoneLabel, "Zone 9");
    EXPECT_FALSE(b->isOn);
}

} // namespace
} // namespace orvane::testing

// The work order plan of a fixture venue map: zones and their order, speaker groups and corner
// lines, points, the pull list and the crew-lead flags; the edges of packaging and tightness.

#include "workorder/WorkOrderFixture.h"

#include "Orvane/coverage/model/WorkOrderInfo.h"
#include "Orvane/workorder/WorkOrderPDF.h"
#include "Orvane/workorder/WorkOrderPlan.h"

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::testing;
using ::testing::ElementsAre;

namespace {

using Plan = WorkOrderPlan;

// Keeps the order of the input, so an ElementsAre on the result checks the sequence of the zones
// as well as which ones exist.
std::vector<QString> names(const std::vector<Plan::Zone>& zones)
{
    std::vector<QString> out;
    for (const auto& z : zones)
        out.push_back(z.name);
    return out;
}

class WorkOrderPlanTest : public WorkOrderTest { };

TEST_F(WorkOrderPlanTest, ZonesAreOrderedByNumberWithTheirLengthsGroupsAndCorners)
{
    const Plan plan = Plan::make(*context, fairSite());
    // ASSERT rather than EXPECT, because the indexing into zones below needs all three entries.
    ASSERT_THAT(names(plan.zones), ElementsAre("Zone 1", "Zone 2", "Zone 3"));

    const Plan::Zone& z1 = plan.zones[0];
    EXPECT_EQ(z1.number, 1);
    EXPECT_EQ(z1.gaugeAWG, 14);
    // The fixture is laid out in metres and the plan reports feet: 200 m / 0.3048 is 656.17 ft.
    // planFt is a separate, larger figure (690 here).
    EXPECT_NEAR(z1.measuredFt, 200 / 0.3048, 0.01);
    EXPECT_EQ(z1.planFt, 690);
    ASSERT_EQ(z1.anchorsFt.size(), 1u);
    EXPECT_NEAR(z1.anchorsFt[0], 100 / 0.3048, 0.01);
    EXPECT_EQ(z1.spans, 2);
    EXPECT_EQ(z1.speakers, 3);
    EXPECT_EQ(z1.tapW, 22.5); // the horn that is off counts as a speaker, not in the load
    // The near group gets neither a distance nor aims. The last group sits at ~640 ft, short of
    // the 656 ft end of the run, and still counts as terminal.
    EXPECT_EQ(z1.groupsText(), "2 speakers near head-end\n1 terminal speaker at ~640 ft: 1 aimed East");
    EXPECT_EQ(z1.anchorsText(), "~328 ft · end ~656 ft");

    const Plan::Zone& z2 = plan.zones[1];
    EXPECT_EQ(z2.tapW, 60);
    EXPECT_EQ(z2.groupsText(),
              "1 speaker at ~328 ft: 1 aimed South\n"
              "2 terminal speakers at ~656 ft: 1 aimed East, 1 aimed West");
    // Zone 1's corner at the same distance is printed bare. Here the one-speaker group sits on the
    // corner, so its pole and count are added.
    EXPECT_EQ(z2.anchorsText(), "~328 ft (P4 1-spkr) · end ~656 ft");

    const Plan::Zone& z3 = plan.zones[2];
    EXPECT_EQ(z3.planFt, 450);
    EXPECT_EQ(z3.spans, 1);
    EXPECT_EQ(z3.groupsText(), "1 terminal speaker at ~427 ft: 1 aimed South");
    // A run with one span has no corner to list, so fixed wording replaces the distances.
    EXPECT_EQ(z3.anchorsText(), "Head → speaker point (single span)");

    // Future runs are kept apart from zones, so they stay out of the zone count and the cable
    // total in the scope text.
    ASSERT_EQ(plan.futureRuns.size(), 1u);
    EXPECT_EQ(plan.futureRuns[0].name, "Future");
    EXPECT_NEAR(plan.futureRuns[0].lengthFt, 100 / 0.3048, 0.01);
}

TEST_F(WorkOrderPlanTest, PointsScopeAndHornPositions)
{
    const Live<Site> site = fairSite();
    const Plan plan = Plan::make(*context, site);
    std::vector<QString> pointNames;
    for (const auto& p : plan.points)
        pointNames.push_back(p.name);
    // One point per speaker group, after the head-end. The order is not distance along the route:
    // Zone 2 lists its pair first, although that pair hangs at ~656 ft and the single speaker at
    // ~328 ft. The pole without speakers and the future point close the list.
    EXPECT_THAT(pointNames,
                ElementsAre("Head-end / amp rack", "Zone 1 – 2 speakers", "Zone 1 – 1 speaker", "Zone 2 – 2 speakers",
                            "Zone 2 – 1 speaker", "Zone 3 – 1 speaker", "P6 – 0 speakers",
                            "Zone 2 future (not in scope)"));
    // The total adds measured lengths, not plan lengths: 656.17 + 656.17 + 426.51 = 1,738.85,
    // shown as 1,739. The 7 speakers are 3 + 3 + 1, including the horn that is off.
    EXPECT_EQ(plan.scopeText(),
              "Install the PA speaker distribution network from the amplifier rack: 3 zones, ~1,739 "
              "ft of cable route, 7 speakers. 100% aerial installation: a 1/8\" galvanized steel "
              "messenger carries all tension; the audio cable is lashed to it and carries zero load. "
              "No trenching, burying or ground disturbance.");

    // Keyed by horn label, as the fetch order does not matter here. A label that was not fetched
    // reads as a null string and fails its comparison below.
    std::map<std::string, QString> positions;
    const auto horns = context->fetch<Horn>();
    ASSERT_TRUE(horns);
    for (const auto& horn : *horns)
        positions[horn->label] = plan.hornPositionText(*context, *horn);
    EXPECT_EQ(positions["Z1-1"], "Near head-end");
    EXPECT_EQ(positions["Z1-3"], "End ~640 ft");
    EXPECT_EQ(positions["Z2-0"], "~328 ft");
    EXPECT_EQ(positions["Z2-9"], "P9"); // a future pole has no group

    // An operator's scope replaces the generated one; a job without messenger drops the sentence.
    setWorkOrderInfo(*context, site, WorkOrderInfo{"Ground run", "", false});
    // The plan is made again after each change of the stored info. Totals and speaker count stay
    // as before; only the aerial wording goes.
    EXPECT_EQ(Plan::make(*context, site).scopeText(),
              "Install the PA speaker distribution network from the amplifier rack: 3 zones, ~1,739 ft of cable "
              "route, 7 speakers.");
    setWorkOrderInfo(*context, site, WorkOrderInfo{"Ground run", "Hang two horns.", true});
    // The operator's text stands alone: even with the aerial flag set, no messenger sentence is
    // appended.
    EXPECT_EQ(Plan::make(*context, site).scopeText(), "Hang two horns.");
}

TEST_F(WorkOrderPlanTest, PullListAndFlagsOfTheFixture)
{
    const Plan plan = Plan::make(*context, fairSite());
    // Two cable rows, one for each gauge in use, come before five rows that do not depend on the
    // gauges. Without zones only those five remain and their indexes move down by two.
    ASSERT_EQ(plan.materials.size(), 7u);
    // Zones of one gauge are bought together. 1,440 ft does not fit one 1,000 ft box, so two are
    // listed.
    EXPECT_EQ(plan.materials[0],
              (Plan::Material{"14 AWG 2-c UV/outdoor cable, black PE, 19-strand OFC",
                              "West Penn AQ226 (alt. Windy City 002130)", "2 × 1,000 ft box",
                              "Zones 1 + 2 (~1440 ft with drops)"}));
    EXPECT_EQ(plan.materials[1].qty, "1 × 500 ft spool");
    // 460 is the 450 ft plan length plus 10 ft for this zone's single speaker drop.
    EXPECT_EQ(plan.materials[1].usedFor, "Zone 3 (~460 ft with drops)");
    EXPECT_EQ(plan.materials[2].qty, "4 × 500 ft spools");
    EXPECT_EQ(plan.materials[3].qty, "1 pack (100)");
    // One turnbuckle per span: 2 + 2 + 1.
    EXPECT_EQ(plan.materials[4].qty, "5 each");
    EXPECT_EQ(plan.materials[5].qty, "2 packs (1,000)");
    EXPECT_EQ(plan.materials[6].qty, "1 pack (25 ea)");

    std::vector<QString> titles;
    for (const auto& f : plan.flags)
        titles.push_back(f.title);
    // The order matters, since the text checks below pick flags by index. Zone 3 gets no spool
    // flag because its 450 ft fits on one 500 ft messenger spool.
    EXPECT_THAT(titles,
                ElementsAre("16 AWG cable is tight.", "Zone 1 is longer than one messenger spool.",
                            "Zone 2 is longer than one messenger spool.", "Count turnbuckles against anchor points.",
                            "Clearance and pole permission.", "Zone 3 runs at PA-23."));
    // 500 - 460 leaves 40 ft, under a tenth of the package. The proposed fix works because 14 AWG
    // has 2,000 - 1,440 = 560 ft left, more than the 460 ft needed.
    EXPECT_EQ(plan.flags[0].text,
              "Zone 3 need ~460 ft of 16 AWG with drops, off 500 ft of cable, leaving ~40 ft for "
              "slack and service loops. Fix with no purchase: run Zone 3 on the leftover 14 AWG "
              "(~560 ft left). Heavier gauge is fine.");
    EXPECT_EQ(plan.flags[1].text,
              "Messenger comes in 500 ft spools; Zone 1 is ~690 ft. Dead-end (terminate and "
              "restart) the messenger at an anchor point, such as the ~328 ft corner. Do not rely "
              "on a clip splice mid-span to carry tension.");
    // The shared stretch is the 100 m leg up to the common corner, 328 ft, given here as ~330.
    EXPECT_EQ(plan.flags[3].text,
              "The route has up to 5 spans (Z1: 2, Z2: 2, Z3: 1). Zone 1 and Zone 2 follow the same corridor for the "
              "first ~330 ft: sharing one messenger there saves spans. The pull list has one turnbuckle per span; "
              "fewer are needed where corners are pass-through supports. Confirm the anchor plan on site.");
    EXPECT_EQ(plan.flags[5].text,
              "Part of Zone 3 runs along or crosses PA-23. Confirm whether a span over or along it needs the road "
              "authority's approval (PennDOT for a state route), and plan traffic control for the lift before working "
              "there.");
}

TEST_F(WorkOrderPlanTest, EmptySiteStillHasItsMaterialsAndTwoFlags)
{
    const Plan plan = Plan::make(*context, emptySite());
    EXPECT_TRUE(plan.zones.empty());
    EXPECT_TRUE(plan.points.empty());
    EXPECT_FALSE(plan.headEndPoint());
    ASSERT_EQ(plan.materials.size(), 5u);
    // Even with no route at all one messenger spool is listed, while the turnbuckles at index 2
    // follow the span count down to zero.
    EXPECT_EQ(plan.materials[0].qty, "1 × 500 ft spools");
    EXPECT_EQ(plan.materials[2].qty, "0 each");
    EXPECT_EQ(plan.materials[3].qty, "1 pack (1,000)");
    EXPECT_EQ(plan.materials[4].qty, "1 pack (25 ea)");
    // The turnbuckle and clearance flags do not depend on any zone. With no zones the per-zone
    // span list is blank, hence the bare parentheses.
    ASSERT_EQ(plan.flags.size(), 2u);
    EXPECT_TRUE(plan.flags[0].text.startsWith("The route has up to 0 spans ()."));
    EXPECT_EQ(plan.flags[1].title, "Clearance and pole permission.");
}

TEST_F(WorkOrderPlanTest, UnreadablePathsLabelsAndHeadEndFallback)
{
    const Live<Site> site = emptySite();
    const Live<WireRun> broken = addRun(site, "Zone 2", {at(0, 0), at(10, 0)});
    // The run is stored with a valid path first and then spoiled, so the plan meets a stored run
    // whose path cannot be parsed.
    context->modify(broken, [](WireRun& r) { r.pathData = "not a path"; });
    addRun(site, std::nullopt, {at(50, 50), at(60, 50)});
    const Live<Pole> pole = poleAt(site, "A", 55, 50);
    horn(pole, "a", "zone 2", 0, 5); // another case: not Zone 2
    horn(pole, "b", nullptr, 0, 5);
    horn(poleAt(site, "B", 20, 20), "c", "Zone 2", 0, 5);

    const Plan plan = Plan::make(*context, site);
    // The broken run is kept as a zone, and a run without a label is named "Wire run".
    ASSERT_THAT(names(plan.zones), ElementsAre("Zone 2", "Wire run"));
    const Plan::Zone& z2 = plan.zones[0];
    // An unreadable path counts as having no points: the lengths and spans become zero and making
    // the plan does not fail.
    EXPECT_EQ(z2.measuredFt, 0);
    EXPECT_EQ(z2.planFt, 0);
    EXPECT_EQ(z2.spans, 0);
    ASSERT_EQ(z2.groups.size(), 1u);
    // On a path of zero length the horn lands at 0 ft, which is also the end, so isEnd is true.
    EXPECT_EQ(z2.groups[0].alongFt, 0);
    EXPECT_TRUE(z2.groups[0].isEnd);
    const Plan::Zone& unlabeled = plan.zones[1];
    EXPECT_FALSE(unlabeled.number);
    ASSERT_EQ(unlabeled.groups.size(), 1u);
    // Pole A carries two horns but only one counts: the horn without a zone pairs with the run
    // without a label, and "zone 2" matches neither run.
    EXPECT_EQ(unlabeled.groups[0].count, 1);
    // Without a head-end, the first point of the first current run in stored order; the broken
    // run's empty path gives none, and later runs are not tried.
    EXPECT_FALSE(plan.headEndPoint());
}

struct SummaryCase {
    const char* name;
    int count;
    double alongFt;
    // Compass degrees: 0 is North, 90 East, 180 South.
    std::vector<double> aims;
    // Not enough by itself for the word "terminal"; the group must also lie beyond 60 ft.
    bool isEnd;
    const char* expected;
};

TEST(SpeakerGroupSummary, Lines)
{
    // Distances below 60 ft read as near the head-end; from 60 on they are rounded and grouped, as
    // in 612.4 to 612. A lone aim of 0 adds no aim text, but next to 180 it is spelled out as
    // North.
    const std::vector<SummaryCase> cases{
        {"same aims", 2, 40, {10, 10}, false, "2 speakers near head-end"},
        {"one at north", 1, 200, {0}, false, "1 speaker at ~200 ft"},
        {"terminal east", 1, 612.4, {90}, true, "1 terminal speaker at ~612 ft: 1 aimed East"},
        {"at 60 never terminal", 1, 60, {0}, true, "1 speaker at ~60 ft"},
        {"59.9 is near", 1, 59.9, {0}, false, "1 speaker near head-end"},
        {"two aims", 2, 1500, {0, 180}, false, "2 speakers at ~1,500 ft: 1 aimed North, 1 aimed South"},
    };
    for (const auto& c : cases) {
        // Positional initialisation, so these values must follow the field order of SpeakerGroup.
        const WorkOrderPlan::SpeakerGroup group{"P", c.count, c.alongFt, c.aims, c.isEnd, {}};
        EXPECT_EQ(group.summary(), c.expected) << c.name;
    }
}

TEST(CablePackaging, EdgesAndTightness)
{
    struct Case {
        double feet;
        const char* text;
        // Feet of cable in the packages bought, from which the leftover is worked out.
        double held;
    };
    // Up to 500 ft is one spool; anything above goes to whole 1,000 ft boxes, so 500.5 already
    // holds 1,000 and 1,001 holds 2,000.
    for (const Case& c : std::vector<Case>{{500, "1 × 500 ft spool", 500},
                                           {500.5, "1 × 1,000 ft box", 1000},
                                           {1000, "1 × 1,000 ft box", 1000},
                                           {1001, "2 × 1,000 ft box", 2000}}) {
        const auto [text, held] = WorkOrderPlan::cablePackaging(c.feet);
        EXPECT_EQ(text, c.text) << c.feet;
        EXPECT_EQ(held, c.held) << c.feet;
    }
    // Tight when the leftover is under a tenth of the package: 450 ft leaves exactly 50.
    auto tightFlags = [](double planFt) {
        // No speakers are set, so no drops are added and planFt alone is the need.
        WorkOrderPlan::Zone zone;
        zone.name = "Zone 1";
        zone.gaugeAWG = 16;
        zone.planFt = planFt;
        int n = 0;
        // Other flags come back as well, so only titles with the tight ending are counted.
        for (const auto& f : WorkOrderPlan::makeFlags({zone}, Site{}))
            n += f.title.endsWith("is tight.") ? 1 : 0;
        return n;
    };
    EXPECT_EQ(tightFlags(450), 0);
    // 451 ft leaves 49, just under the limit of 50.
    EXPECT_EQ(tightFlags(451), 1);
    EXPECT_EQ(tightFlags(500), 1);
}

TEST(CableFix, UsesTheHeaviestGaugeInUse)
{
    auto zone = [](const char* name, std::int64_t gauge, double planFt) {
        WorkOrderPlan::Zone z;
        z.name = name;
        z.gaugeAWG = gauge;
        z.planFt = planFt;
        return z;
    };
    // 12 and 14 AWG each leave 1,000 - 510 = 490 ft, so only the gauge in the text shows which was
    // chosen. A lower AWG number is a thicker wire. Zone 3 is tight with 500 - 480 = 20 ft left.
    const auto flags =
        WorkOrderPlan::makeFlags({zone("Zone 1", 12, 510), zone("Zone 2", 14, 510), zone("Zone 3", 16, 480)}, Site{});
    ASSERT_FALSE(flags.empty());
    EXPECT_TRUE(flags[0].text.endsWith("run Zone 3 on the leftover 12 AWG (~490 ft left). Heavier gauge is fine."))
        << flags[0].text.toStdString();
    EXPECT_EQ(WorkOrderPlan::makeMaterials({zone("Zone 9", 18, 100)}, 0)[0].part, "");
}

TEST(SharedCorridor, FollowsCommonPointsUntilTheyPart)
{
    const GeoFrame f{40, -75, 600, 400, 1};
    // Turns metres in a local frame into coordinates, so the paths can be written as plain x and
    // y.
    auto p = [&](double x, double y) {
        const auto c = f.coordinate(x, y);
        return GeoPoint{c.lat, c.lon};
    };
    // Second points 3 m apart count as common, and the third points part. The length is taken
    // along the first path: the second path's leg is about 0.15 ft longer, outside the 0.01
    // tolerance.
    EXPECT_NEAR(sharedCorridorFeet({p(0, 0), p(100, 0), p(100, 100)}, {p(0, 0), p(100, 3), p(200, 0)}), 100 / 0.3048,
                0.01);
    // At 6 m apart the second points no longer match. Only the start is shared, and one point has
    // no length.
    EXPECT_EQ(sharedCorridorFeet({p(0, 0), p(100, 0)}, {p(0, 0), p(100, 6)}), 0);
    EXPECT_EQ(sharedCorridorFeet({p(0, 0)}, {p(0, 0), p(100, 0)}), 0);
}

TEST(FlagLetters, RunPastZ)
{
    EXPECT_EQ(WorkOrderPDF::flagLetter(0), "A");
    EXPECT_EQ(WorkOrderPDF::flagLetter(25), "Z");
    EXPECT_EQ(WorkOrderPDF::flagLetter(26), "AA");
    EXPECT_EQ(WorkOrderPDF::flagLetter(27), "AB");
    // Letters run like spreadsheet columns: 26 single letters, then 26 × 26 = 676 pairs, so index
    // 702 is the first with three.
    EXPECT_EQ(WorkOrderPDF::flagLetter(26 + 26 * 26), "AAA");
}

TEST(WorkOrderInfoStore, ReadsOnlyCompleteObjects)
{
    Site site;
    EXPECT_EQ(workOrderInfo(site), WorkOrderInfo{});
    site.workOrderData = R"({"title":"X","scope":"Y"})";
    // The object lacks "aerial", so the title and scope it does hold are dropped too and the
    // defaults are returned.
    EXPECT_EQ(workOrderInfo(site), WorkOrderInfo{});
    site.workOrderData = R"({"aerial":false,"scope":"Y","title":"X"})";
    // Key order in the JSON does not matter.
    EXPECT_EQ(workOrderInfo(site), (WorkOrderInfo{"X", "Y", false}));
}

} // namespace

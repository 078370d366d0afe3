/*
 * Checks how coverage records hang together through the ids they hold, and which values are
 * derived from a single record. The relation tests build a small site with the fixture, change or
 * delete something, and read the lists back by owner id, often after a save. The derived-value
 * tests call plain functions and need no store. The last two tests cover how a wire path is stored
 * and the order in which poles are listed.
 */
#include "CoverageFixture.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"

#include <cmath>
#include <limits>

using namespace orvane;
using orvane::testing::CoverageStoreTest;
using orvane::testing::labelsOf;

using CoverageRelationsTest = CoverageStoreTest;

TEST_F(CoverageRelationsTest, SettingTheOwnerListsTheChild)
{
    const auto site = addSite("Fairgrounds");
    const auto pole = addPole(site, "P1");
    addHorn(pole, "Z1-1", 15);
    addRun(site, "Z1", {{40, -75}, {40.001, -75}});
    // In the first pass nothing has been saved, so the list functions must see inserts and owner
    // changes that are still pending in the context.
    for (int pass = 0; pass < 2; ++pass) { // before and after saving
        EXPECT_EQ(labelsOf(*polesOf(*context, site->id)), std::vector<std::string>{"P1"});
        EXPECT_EQ(labelsOf(*hornsOf(*context, pole->id)), std::vector<std::string>{"Z1-1"});
        EXPECT_EQ(wireRunsOf(*context, site->id)->size(), 1u);
        save();
    }
    // Moving the pole to another site moves it between the lists.
    const auto other = addSite("Other");
    // Only the id on the pole changes. The lists are looked up from that id, so no second list has
    // to be kept in step, and the move shows without a save.
    context->modify(pole, [&](Pole& p) { p.site = other->id; });
    EXPECT_TRUE(polesOf(*context, site->id)->empty());
    EXPECT_EQ(polesOf(*context, other->id)->size(), 1u);
}

// The second site with its own pole, horn and run shows that the deletion stays within one site.
// Empty tables alone would not tell a cascade from a full wipe.
TEST_F(CoverageRelationsTest, DeletingASiteTakesPolesHornsAndRunsButKeepsModels)
{
    const auto model = addModel();
    const auto site = addSite("Fairgrounds");
    const auto p1 = addPole(site, "P1");
    const auto p2 = addPole(site, "P2");
    addHorn(p1, "Z1-1", 15, true, "Zone 1", model);
    addHorn(p1, "Z1-2", 15, true, "Zone 1", model);
    addHorn(p2, "Z2-1", 7.5, true, "Zone 2", model);
    addRun(site, "Zone 1", {{40, -75}, {40.001, -75}});
    // A run with no zone and no points is still owned by the site, so it has to go with it.
    addRun(site, std::nullopt, {});
    const auto keep = addSite("Keep");
    const auto keptPole = addPole(keep, "K1");
    addHorn(keptPole, "K1-1", 15);
    addRun(keep, std::nullopt, {});
    save();

    ASSERT_TRUE(deleteSite(*context, site));
    save();
    EXPECT_EQ(count<Site>(), 1u);
    EXPECT_EQ(labelsOf(*context->fetch<Pole>()), std::vector<std::string>{"K1"});
    EXPECT_EQ(labelsOf(*context->fetch<Horn>()), std::vector<std::string>{"K1-1"});
    EXPECT_EQ(count<WireRun>(), 1u);
    // Three deleted horns shared this one model, and it must outlive them.
    EXPECT_EQ(count<HornModel>(), 1u);
}

TEST_F(CoverageRelationsTest, DeletingAPoleTakesItsHornsAndAModelLeavesHornsWithout)
{
    const auto model = addModel();
    const auto site = addSite("Fairgrounds");
    const auto p1 = addPole(site, "P1");
    const auto p2 = addPole(site, "P2");
    addHorn(p1, "A", 15, true, std::nullopt, model);
    const auto onP2 = addHorn(p2, "B", 15, true, std::nullopt, model);
    save();

    // P1 takes horn A with it, while B on the other pole of the same site stays.
    ASSERT_TRUE(deletePole(*context, p1));
    save();
    EXPECT_EQ(labelsOf(*polesOf(*context, site->id)), std::vector<std::string>{"P2"});
    EXPECT_EQ(labelsOf(*context->fetch<Horn>()), std::vector<std::string>{"B"});

    ASSERT_TRUE(deleteHorn(*context, onP2));
    // Horn C gives the model a user again, so the model deletion below has a reference to clear.
    addHorn(p2, "C", 15, true, std::nullopt, model);
    save();
    EXPECT_EQ(count<HornModel>(), 1u) << "deleting a horn never deletes its model";

    ASSERT_TRUE(deleteHornModel(*context, model));
    save();
    const auto horns = *context->fetch<Horn>();
    ASSERT_EQ(horns.size(), 1u);
    // The horn survives and its model id is cleared, so no id is left pointing at a deleted
    // record.
    EXPECT_EQ(horns[0]->model, std::nullopt);
    EXPECT_EQ(count<HornModel>(), 0u);
}

TEST_F(CoverageRelationsTest, AReferenceToAMissingRecordReadsAsNone)
{
    const auto site = addSite("Fairgrounds");
    const auto pole = addPole(site, "P1");
    const auto horn = addHorn(pole, "A", 15, true, std::nullopt, addModel());
    save();
    // Removed behind the helpers' back: the horn still names it, but finds nothing.
    auto models = *context->fetch<HornModel>();
    // Plain remove() is used in place of deleteHornModel and deletePole. Those would clear the
    // model id or delete the horn, and there would be no stale id left to look up.
    context->remove(models.front());
    context->remove(pole);
    save();
    EXPECT_EQ(hornModelOf(*context, *horn), nullptr);
    EXPECT_EQ(poleOf(*context, *horn), nullptr);
}

TEST(CoverageDerived, FrameEngineInputsAndNewSite)
{
    // With an empty typed name the site takes the place name. A typed name wins, as the next check
    // shows.
    const Site site = makeNewSite(QUuid::createUuid(), "", "Main Street Fair", 40.5, -75.25);
    EXPECT_EQ(site.name, "Main Street Fair");
    EXPECT_EQ(makeNewSite(std::nullopt, "Typed", "Place", 0, 0).name, "Typed");
    EXPECT_EQ(site.buildings, QByteArray(R"({"type":"FeatureCollection","features":[]})"));
    // The size pins the exact text with no spaces or line end: the empty collection is 42 bytes
    // long.
    EXPECT_EQ(site.buildings.size(), 42);
    EXPECT_EQ(site.streets, site.buildings);
    EXPECT_EQ(site.mapFetchedAt, std::nullopt);
    EXPECT_EQ(site.ampRatedW, 0);
    EXPECT_EQ(siteHeadEnd(site), std::nullopt);
    // The engine takes the listener height in metres while the site stores feet: 5 ft is 1.524 m.
    EXPECT_EQ(siteEngineInputs(site), (EngineInputs{72, 12, 0, 5 * 0.3048}));
    EXPECT_EQ(siteGeoFrame(site), (GeoFrame{40.5, -75.25, 350, 280, 1.0}));

    // A north-south span that isn't a positive number falls back to the east-west span, so the
    // frame becomes a 350 by 350 square. The NaN case matters because NaN fails every ordered
    // comparison, and a check written as "less than or equal to zero" would let it through.
    for (const double northSouth : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        Site square = site;
        square.spanNorthSouthMeters = northSouth;
        EXPECT_EQ(siteGeoFrame(square), (GeoFrame{40.5, -75.25, 350, 350, 1.0})) << northSouth;
    }

    Site withHeadEnd = site;
    withHeadEnd.headEndLat = 40.1;
    // A latitude alone is no position. The head-end exists only once both halves are set.
    EXPECT_EQ(siteHeadEnd(withHeadEnd), std::nullopt);
    withHeadEnd.headEndLon = -75.1;
    EXPECT_EQ(siteHeadEnd(withHeadEnd), (GeoPoint{40.1, -75.1}));
}

TEST(CoverageDerived, DefaultHornModel)
{
    const HornModel a = defaultHornModel();
    HornModel b = defaultHornModel();
    EXPECT_NE(a.id, b.id);
    // Each call makes a new id, so the ids are made equal here to compare the remaining fields in
    // one go.
    b.id = a.id;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.name, "Generic 15 W paging horn");
    EXPECT_EQ(a.sensitivityDB, 108);
    EXPECT_EQ(a.taps, (std::vector<double>{1.9, 3.75, 7.5, 15, 30}));
    EXPECT_EQ(a.hCoverageDeg, 90);
    EXPECT_EQ(a.vCoverageDeg, 60);
}

TEST_F(CoverageStoreTest, WireRunPathIsOneChangeAndSurvivesTheStore)
{
    const auto site = addSite("Fairgrounds");
    const std::vector<GeoPoint> path{{40.1, -75.2}, {40.1005, -75.2004}};
    const auto run = addRun(site, "Z1", path);
    save();
    EXPECT_EQ(wireRunPath(*run), path);

    std::vector<std::vector<std::string>> changes;
    // The observer notes which attributes each change names. It holds a reference to the local
    // list, so it is removed before the test ends.
    const int token = context->addObserver([&](const ObjectChange& c) { changes.push_back(c.attributes); });
    // One infinite coordinate empties the whole path. The finite point before it is not kept,
    // since a path with a point missing would be a different route.
    setWireRunPath(*context, run, {{1, 2}, {std::numeric_limits<double>::infinity(), 3}});
    EXPECT_EQ(run->pathData, QByteArray("[]"));
    EXPECT_TRUE(wireRunPath(*run).empty());
    setWireRunPath(*context, run, {});
    // The second call stores the same empty path again and is still reported, so there is one
    // entry for each call and each names just pathData.
    EXPECT_EQ(changes, (std::vector<std::vector<std::string>>{{"pathData"}, {"pathData"}}));
    context->removeObserver(token);

    setWireRunPath(*context, run, path);
    save();
    // Dropping the context discards its live objects, so the path read below has to come from the
    // database.
    context.reset();
    context = std::make_unique<ModelContext>(store->database());
    const auto runs = *wireRunsOf(*context, site->id);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(wireRunPath(*runs[0]), path);
}

// Labels are compared character by character and not as numbers. "Z1-10" comes before "Z1-2"
// because 1 is less than 2, "Z1-2" before "Z10-1" because the hyphen is below the digits, and
// "z1-1" is last because small letters follow capitals.
TEST_F(CoverageStoreTest, SortedPolesCompareLabelsByScalarValuesThenIds)
{
    const auto site = addSite("Fairgrounds");
    for (const char* label : {"Z2-1", "Z1-2", "z1-1", "Z10-1", "Z1-10"})
        addPole(site, label);
    addPole(site, "Z0", true); // future poles are part of the order
    const QUuid low("{00000000-0000-4000-8000-000000000001}");
    const QUuid high("{F0000000-0000-4000-8000-000000000001}");
    // The higher id goes in first, so insertion order would give the wrong result and only the id
    // can settle the tie between the two "A" labels. The poles are built by hand because addPole
    // picks a random id.
    for (const QUuid& id : {high, low}) {
        const auto pole = context->insert(Pole{id, std::nullopt, "A", 0, 0, 20, false, false});
        context->modify(pole, [&](Pole& p) { p.site = site->id; });
    }
    save();
    const auto sorted = *sortedPoles(*context, *site);
    EXPECT_EQ(labelsOf(sorted), (std::vector<std::string>{"A", "A", "Z0", "Z1-10", "Z1-2", "Z10-1", "Z2-1", "z1-1"}));
    EXPECT_EQ(sorted[0]->id, low);
    EXPECT_EQ(sorted[1]->id, high);
}

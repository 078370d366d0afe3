// The planner page over a real store file: the commit and its undo steps through the real
// UndoManager on the fake clock, a scripted run of map edits, drags, keys, hover texts, notices
// and growing the map to fit.

#include "coverage/ui/PlannerFixture.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

#include <algorithm>

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// The tests count on what venue() sets up: pole A with horns A1 and A2, pole B without horns, one
// two-point run A from the head-end to pole A, and a crowd noise of 72. Expected totals such as
// three poles or two runs include these.
class PageTest : public PlannerTest {
protected:
    void SetUp() override
    {
        site = venue();
        page = std::make_unique<CoveragePageModel>(host, site);
        page->appear(&undo);
    }
    // Each call uses the same title and key, which is what allows neighbouring calls to join into
    // one undo step.
    void setAmbient(double value)
    {
        page->commit("Change Crowd Noise", "ambient",
                     [&] { context().modify(site, [&](Site& s) { s.ambientDB = value; }); });
    }
    Live<Site> site;
    std::unique_ptr<CoveragePageModel> page;
};

TEST_F(PageTest, CommitsCoalesceByKeyWithinOneSecond)
{
    setAmbient(73);
    host.fakeClock.advance(500ms);
    // Half a second after the first edit with the same key, so 73 and 74 share one step.
    setAmbient(74);
    EXPECT_EQ(undo.undoCount(), 1u);
    host.fakeClock.advance(1500ms);
    setAmbient(75); // a second step
    host.fakeClock.advance(200ms);
    // Changes nothing in the model but still counts as a step and a save. Having no key, it also
    // keeps the edits on either side of it apart.
    page->commit("Change Tap", std::nullopt, [] {});
    host.fakeClock.advance(200ms);
    // Only 400 ms after 75 and under the same key, so time alone would have joined them. The steps
    // are now 73 with 74, 75, the tap, and 76.
    setAmbient(76); // the keyless edit ended the run
    EXPECT_EQ(undo.undoCount(), 4u);
    EXPECT_EQ(host.saves, 5); // every call saves, joined or not

    // Three undos take back 76, the tap and 75, which leaves 74. The fourth takes back 74 and 73
    // together and returns to the venue's 72.
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(site->ambientDB, 74);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(site->ambientDB, 72);
    EXPECT_EQ(undo.redoActionName(), "Change Crowd Noise");
}

TEST_F(PageTest, WithoutAnUndoManagerEditsAreStillMadeAndSaved)
{
    // With no manager the commit still runs the edit and saves; it just records no step.
    page->setUndoManager(nullptr);
    setAmbient(80);
    EXPECT_EQ(site->ambientDB, 80);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(host.saves, 1);
}

// One long session in which each block builds on the state the last one left, so the counts and
// names below hold only in this order.
TEST_F(PageTest, ScriptedRunOfEdits)
{
    // A head-end moved to a new place.
    page->setTool(MapTool::headEnd);
    page->onClickMap({40.0001, -75.0001}, false);
    // The head-end tool places once and then gives way to select.
    EXPECT_EQ(page->tool(), MapTool::select);
    EXPECT_EQ(undo.undoActionName(), "Place Head-End");

    // Two poles: the first after selecting pole A continues zone 2's series.
    page->onSelectPole(poleA->id);
    EXPECT_EQ(page->lastPole(), poleA->id);
    page->setTool(MapTool::pole);
    // Picking a drawing tool clears the selection, but lastPole still points to A, and that is
    // where the new pole gets its zone.
    EXPECT_EQ(page->selection(), CoverageSelection{});
    page->onClickMap({40.0008, -75.0}, false);
    const Live<Pole> first = page->selectedPole();
    ASSERT_TRUE(first);
    EXPECT_EQ(undo.undoActionName(), "Add Pole");
    ASSERT_EQ(hornsOfPole(first).size(), 1u);
    EXPECT_EQ(hornsOfPole(first).front()->zoneLabel, "Zone 2");
    // The new pole is selected together with its horn, so keys can act on it at once.
    EXPECT_EQ(page->selection().horn, hornsOfPole(first).front()->id);
    page->setTool(MapTool::pole2);
    page->onClickMap({40.0012, -75.0}, false);
    const Live<Pole> second = page->selectedPole();
    ASSERT_TRUE(second);
    EXPECT_EQ(hornsOfPole(second).size(), 2u);
    EXPECT_EQ(undo.undoActionName(), "Add Pole with 2 Horns");

    // A run from the head-end closed on the second pole by clicking it twice.
    page->setTool(MapTool::wire);
    page->onClickMap({40.0005, -75.0002}, false);
    // One click gives two points because the page starts a run at the head-end by itself.
    EXPECT_EQ(page->draft().size(), 2u); // the head-end first
    // The first click on the pole adds its position to the draft; the second ends the run and adds
    // nothing. That leaves three points: head-end, corner, pole.
    page->onSelectPole(second->id);
    page->onSelectPole(second->id);
    EXPECT_EQ(page->tool(), MapTool::select);
    EXPECT_EQ(undo.undoActionName(), "Add Wire Run");
    const LiveList<WireRun> runs = runsOfSite(site);
    ASSERT_EQ(runs.size(), 2u);
    // The venue's own run A is in the list too, so the new run is found by not being A.
    const auto added = std::ranges::find_if(runs, [&](const auto& r) { return r->id != runA->id; });
    EXPECT_EQ((*added)->zoneLabel, "Zone 2");
    EXPECT_EQ(wireRunPath(**added).size(), 3u);
    // No gauge or allowance was chosen in the steps above; these are the values a newly drawn run
    // starts with.
    EXPECT_EQ((*added)->gaugeAWG, 14);
    EXPECT_EQ((*added)->dropAllowanceFt, 25);

    // A measurement: M, two clicks, a double click finishes and adds the point once more.
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::measure)));
    page->onClickMap({40, -75}, false);
    page->onClickMap({40.001, -75}, false);
    page->onClickMap({40.001, -75}, true);
    EXPECT_TRUE(page->measured());
    // The third point lies on the second and adds no length, so the label stays at the 364.8 ft of
    // 0.001° of latitude, rounded to 365.
    EXPECT_EQ(page->draft().size(), 3u);
    EXPECT_EQ(page->measureLabel(), QStringLiteral("365 ft"));
    page->cancelPlacing();

    // Keys on the selected pole: turn, then delete its horn, then the pole.
    page->onSelectPole(second->id);
    const QUuid firstHorn = *page->selection().horn;
    EXPECT_TRUE(page->onKey(MapKey::turn(15)));
    EXPECT_TRUE(page->onKey(MapKey::turn(15)));
    EXPECT_EQ(undo.undoActionName(), "Aim Horn");
    // Counted after both turns, so it does not matter to the next check whether they joined into
    // one step.
    const std::size_t stepsBefore = undo.undoCount();
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::deleteKey)));
    EXPECT_EQ(undo.undoActionName(), "Delete Horn");
    EXPECT_EQ(undo.undoCount(), stepsBefore + 1);
    EXPECT_EQ(page->selection().pole, second->id);
    EXPECT_NE(page->selection().horn, firstHorn); // the pole's other horn
    // This press removes the last horn and the next one the bare pole: the delete key works on the
    // selected horn first and on the pole only when no horn is left.
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::deleteKey)));
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::deleteKey)));
    EXPECT_EQ(undo.undoActionName(), "Delete Pole");
    EXPECT_EQ(page->selection(), CoverageSelection{});
    // With nothing selected the page reports the key as not used.
    EXPECT_FALSE(page->onKey(MapKey::of(MapKey::Kind::deleteKey)));
    // The venue's two poles and the first one added here.
    EXPECT_EQ(polesOfSite(site).size(), 3u);

    // One undo brings the pole back with no horns; two more bring its horns.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(polesOfSite(site).size(), 4u);
}

// The copy gets its own id and horns, and takes over the selection from the original.
TEST_F(PageTest, DuplicateSelectsTheCopy)
{
    page->duplicate(); // nothing selected: nothing happens
    EXPECT_FALSE(undo.canUndo());
    page->onSelectPole(poleA->id);
    page->duplicate();
    EXPECT_EQ(undo.undoActionName(), "Duplicate Pole");
    const Live<Pole> copy = page->selectedPole();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, poleA->id);
    EXPECT_EQ(hornsOfPole(copy).size(), 2u);
}

TEST_F(PageTest, ClickingAPoleStepsThroughItsHorns)
{
    page->onSelectPole(poleA->id);
    EXPECT_EQ(page->selection(), (CoverageSelection{poleA->id, hornA1->id}));
    page->onSelectPole(poleA->id);
    EXPECT_EQ(page->selection().horn, hornA2->id);
    page->onSelectPole(poleA->id);
    EXPECT_EQ(page->selection().horn, hornA1->id); // wraps
    page->onSelectPole(poleB->id);
    // A pole without horns is selected with the horn left empty.
    EXPECT_EQ(page->selection(), (CoverageSelection{poleB->id, std::nullopt}));
    page->setTool(MapTool::wire);
    EXPECT_EQ(page->selection(), CoverageSelection{});
    page->setTool(MapTool::select);
    // Going back to select does not restore what was selected before the drawing tool.
    EXPECT_EQ(page->selection(), CoverageSelection{});
    EXPECT_EQ(page->lastPole(), poleB->id); // clearing keeps the last pole
}

TEST_F(PageTest, APoleDragCarriesOnlyTheCornersWhereItBegan)
{
    // A second run has a corner 20 m south of A, on the way the drag passes.
    const Live<WireRun> other = addRun(site, "Zone 9", {{40.00027, -75}, {40.0002, -75.0005}});
    host.save();
    const std::vector<GeoPoint> otherBefore = wireRunPath(*other);
    const int savesBefore = host.saves;
    // The drag steps from 40.00030 to 40.00025 and so passes the other run's corner at 40.00027
    // within about 3 m. Corners looked up anew at each move could be picked up here; only those at
    // the pole when the drag began may follow.
    for (double lat = 40.00045; lat > 40.0001; lat -= 0.00005) {
        page->onMovePole(poleA->id, {lat, -75}, false);
        // The moves are 50 ms apart, well within the second in which commits join, and the whole
        // drag ends as one undo step.
        host.fakeClock.advance(50ms);
    }
    page->onMovePole(poleA->id, {40.0001, -75}, true);
    EXPECT_EQ(host.saves, savesBefore + 1); // on the drop only
    // Run A ended on the pole when the drag began, so its last corner lands exactly on the drop
    // point.
    EXPECT_EQ(wireRunPath(*runA).back(), (GeoPoint{40.0001, -75}));
    EXPECT_EQ(wireRunPath(*other), otherBefore);
    // Moving the pole by hand clears the flag that its place came from the phone.
    EXPECT_FALSE(poleA->placedFromPhone);
    EXPECT_EQ(undo.undoCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Move Pole");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(polesOfSite(site).size(), 2u);
}

TEST_F(PageTest, AnAimDragColoursCoarselyWhileMovingAndEndsAsAFreshEstimate)
{
    // The coarse picture repeats every third row, so the rows below each one it works out equal it.
    auto coarse = [&] {
        // The levels lie row by row, w to a row, so this compares row 0 with row 1. Without a
        // result it gives false.
        const auto& r = page->session().result();
        const int w = page->session().grid().width;
        return r && std::equal(r->levels.begin(), r->levels.begin() + w, r->levels.begin() + w);
    };
    QSignalSpy changed(page.get(), &CoveragePageModel::changed);
    // Two signals with different costs for a listener: dragMoved comes with each step of the drag,
    // changed only when something besides the map has to follow.
    QSignalSpy moved(page.get(), &CoveragePageModel::dragMoved);
    for (double aim : {20.0, 40.0, 60.0}) {
        page->onAim(hornA1->id, aim, false);
        host.fakeClock.advance(16ms);
    }
    EXPECT_TRUE(coarse());
    EXPECT_EQ(moved.count(), 3);
    EXPECT_EQ(changed.count(), 1);                           // the selection of the horn; the steps change only the map
    // No drop has happened yet. Holding still for kDragRest is enough to get the full estimate.
    host.fakeExecutor.advance(CoveragePageModel::kDragRest); // the hand rests: the full estimate
    EXPECT_FALSE(coarse());
    page->onAim(hornA1->id, 75, false);
    EXPECT_TRUE(coarse());
    // The drop gives the full estimate at once, without waiting for the rest time, and sends the
    // second changed.
    page->onAim(hornA1->id, 80, true);
    EXPECT_FALSE(coarse());
    EXPECT_EQ(changed.count(), 2);

    // A new session works everything out from the stored site, so equal results show that the drag
    // left no coarse rows behind.
    CoverageSession fresh(context(), site, host.inlineRunner);
    EXPECT_EQ(page->session().result(), fresh.result());
    EXPECT_EQ(page->session().heatmap(), fresh.heatmap());

    // Hovering changes the hover text only.
    page->onHover(GeoPoint{40.0001, -75.00005}, QPointF(5, 5));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PageTest, HeadEndDragCarriesRunsThatStartThere)
{
    // Only first corners follow the head-end. This run has its last corner there, and that one
    // must stay.
    const Live<WireRun> endsThere = addRun(site, std::nullopt, {{40.00045, -75}, {40, -75}});
    host.save();
    page->onMoveHeadEnd({40.0002, -75.0002});
    EXPECT_EQ(wireRunPath(*runA).front(), (GeoPoint{40.0002, -75.0002}));
    EXPECT_EQ(wireRunPath(*endsThere).back(), (GeoPoint{40, -75}));
    EXPECT_EQ(site->headEndLat, 40.0002);
    EXPECT_EQ(undo.undoActionName(), "Move Head-End");
}

TEST_F(PageTest, CornerEditsIgnoreWhatIsNotThere)
{
    // Run A has two points, so index 2 is past its end. Such an index and an unknown run id are
    // ignored without an undo step.
    page->onMoveVertex(runA->id, 2, {1, 1});
    page->onInsertVertex(runA->id, 2, {1, 1});
    page->onMoveVertex(QUuid::createUuid(), 0, {1, 1});
    EXPECT_FALSE(undo.canUndo());
    page->onInsertVertex(runA->id, 0, {40.0002, -75.0001});
    EXPECT_EQ(wireRunPath(*runA).size(), 3u);
    EXPECT_EQ(undo.undoActionName(), "Add Corner");
    page->onMoveVertex(runA->id, 1, {40.0002, -75.0002});
    EXPECT_EQ(wireRunPath(*runA)[1], (GeoPoint{40.0002, -75.0002}));
    EXPECT_EQ(undo.undoActionName(), "Move Corner");
}

TEST_F(PageTest, AimDragRoundsOrSnapsOnTheDrop)
{
    context().modify(site, [](Site& s) {
        // One street due north along longitude -75.0001. GeoJSON puts longitude before latitude,
        // the other way round from GeoPoint.
        s.streets =
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"highway":"residential"},)"
            R"("geometry":{"type":"LineString","coordinates":[[-75.0001,40.0],[-75.0001,40.001]]}}]})";
    });
    page->onAim(hornA1->id, 101.5, false);
    // A drag rounds to whole degrees while it moves: 101.5 becomes 102.
    EXPECT_EQ(hornA1->aimDeg, 102);
    EXPECT_EQ(page->selection().horn, hornA1->id);
    page->setSnapAim(true);
    page->onAim(hornA1->id, 170.4, true);
    // 170.4 is 9.6° from 180 but 170.4° from 0, so the snap takes the street's southward
    // direction.
    EXPECT_EQ(hornA1->aimDeg, 180); // the street runs north: its reverse is nearer
    // The fake clock has not moved between the two aims, so they join into one step.
    EXPECT_EQ(undo.undoCount(), 1u);

    struct Turn {
        double from, by, to;
    };
    // Turning wraps at 360: 350 + 15 gives 5, and 0 - 1 gives 359. The key does not round as the
    // drag does, so 359.5 + 1 gives 0.5.
    for (const Turn t : {Turn{350, 15, 5}, Turn{0, -1, 359}, Turn{359.5, 1, 0.5}}) {
        context().modify(hornA1, [&](Horn& h) { h.aimDeg = t.from; });
        EXPECT_TRUE(page->onKey(MapKey::turn(t.by)));
        EXPECT_DOUBLE_EQ(hornA1->aimDeg, t.to) << t.from << " by " << t.by;
    }
    page->onDeselect();
    EXPECT_FALSE(page->onKey(MapKey::turn(1)));
}

TEST_F(PageTest, EscapeStepsBackThroughADrawing)
{
    page->setTool(MapTool::wire);
    page->onClickMap({40.0001, -75.0001}, false);
    page->onClickMap({40.0002, -75.0001}, false);
    // The head-end and the two clicks.
    ASSERT_EQ(page->draft().size(), 3u);
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::escape)));
    EXPECT_EQ(page->draft().size(), 2u);
    // Only one clicked point is left. Taking it back would leave just the head-end, which the user
    // did not click, so the drawing ends.
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::escape)));
    EXPECT_EQ(page->tool(), MapTool::select);
    EXPECT_TRUE(page->draft().empty());
    EXPECT_FALSE(page->onKey(MapKey::of(MapKey::Kind::escape))); // nothing selected

    // A one-point run (no head-end) is not made.
    context().modify(site, [](Site& s) { s.headEndLat.reset(); });
    page->setTool(MapTool::wire);
    page->onClickMap({40.0001, -75.0001}, false);
    // The double click ends the drawing on the spot already clicked. There is no second place to
    // run to, and run A stays the only run.
    page->onClickMap({40.0001, -75.0001}, true);
    EXPECT_EQ(page->tool(), MapTool::select);
    EXPECT_EQ(runsOfSite(site).size(), 1u);
    // The measure key is not used while drawing a run.
    page->setTool(MapTool::wire);
    EXPECT_FALSE(page->onKey(MapKey::of(MapKey::Kind::measure)));
    // A run ended on no pole is named by its number.
    page->onClickMap({40.0001, -75.0001}, false);
    page->onClickMap({40.0002, -75.0001}, false);
    EXPECT_TRUE(page->onKey(MapKey::of(MapKey::Kind::enter)));
    const auto runs = runsOfSite(site);
    // Run A is the first of the site, so the new one gets number 2.
    EXPECT_TRUE(std::ranges::any_of(runs, [](const auto& r) { return r->zoneLabel == "Wire run 2"; }));
}

TEST_F(PageTest, HoverTexts)
{
    page->onHover(GeoPoint{41, -75}, QPointF(5, 5)); // off the grid
    EXPECT_EQ(page->hover(), std::nullopt);
    // The pointer's position is kept even where the map has no text to show.
    EXPECT_EQ(page->hoverPoint(), QPointF(5, 5));
    page->onHover(GeoPoint{40.0001, -75.00005}, QPointF(5, 5));
    ASSERT_TRUE(page->hover());
    // The level, then its signed difference from the crowd noise: with a crowd of 72, a level of
    // 78 would read as 78 and +6.
    EXPECT_THAT(page->hover()->toStdString(), ::testing::MatchesRegex(R"(-?[0-9]+ dB  \([+-][0-9]+ vs crowd\).*)"));

    page->setTool(MapTool::measure);
    page->onClickMap({40, -75}, false);
    page->onHover(GeoPoint{40.001, -75}, QPointF(1, 1));
    // One point is placed and the pointer stands in for the next, so the length is shown before
    // the second click.
    EXPECT_EQ(page->hover(), QStringLiteral("365 ft"));
    EXPECT_NEAR(page->draftLengthFeet(), 364.8, 0.1);
    page->onHover(std::nullopt, std::nullopt); // off the map
    EXPECT_EQ(page->hover(), std::nullopt);
    EXPECT_EQ(page->cursor(), std::nullopt);
    // With the pointer gone the draft has a single point and therefore no length.
    EXPECT_EQ(page->draftLengthFeet(), 0);
}

TEST_F(PageTest, HoverInsideABuilding)
{
    context().modify(site, [](Site& s) {
        s.buildings = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"building":"yes"},)"
                      R"("geometry":{"type":"Polygon","coordinates":[[[-75.0003,40.0003],[-75.0001,40.0003],)"
                      R"([-75.0001,40.0005],[-75.0003,40.0005],[-75.0003,40.0003]]]}}]})";
    });
    // The buildings were written to the site directly, so the session has to read it again before
    // hovering can find them. The point hovered next is the middle of the square.
    page->session().reload();
    page->onHover(GeoPoint{40.0004, -75.0002}, QPointF(1, 1));
    ASSERT_TRUE(page->hover());
    EXPECT_THAT(page->hover()->toStdString(), ::testing::StartsWith("Inside building"));
}

TEST_F(PageTest, NoticesAndFileActions)
{
    EXPECT_EQ(page->nothingToColourNotice(), std::nullopt);
    EXPECT_EQ(page->outsideNotice(), std::nullopt);
    for (const auto& horn : {hornA1, hornA2})
        context().modify(horn, [](Horn& h) { h.isOn = false; });
    // The horns were switched off in the model without a commit, so the estimate is brought up to
    // date by hand.
    page->session().recompute();
    EXPECT_THAT(page->nothingToColourNotice()->toStdString(), ::testing::StartsWith("No horns are on"));
    // 0.01° of latitude is about 1.1 km, well past the map's edge.
    addPole(site, "Far", 40.01, -75);
    EXPECT_EQ(page->outsideNotice(), QStringLiteral("1 of the poles, the head-end or wire runs are outside this map."));
    EXPECT_EQ(page->outsideButton(), QStringLiteral("Grow Map to Fit"));

    ASSERT_TRUE(host.files);
    int exports = 0;
    // Only one action is set. The others can still be called and do nothing.
    page->setFileOperations({.exportKML = [&] { ++exports; }});
    host.files->exportKML();
    host.files->importKML(); // not wired: nothing
    EXPECT_EQ(exports, 1);
    // Leaving the page withdraws its file actions from the host.
    page->disappear();
    EXPECT_FALSE(host.files);
}

TEST_F(PageTest, NoPolesNotice)
{
    const Live<Site> empty = addSite("Empty");
    // This page never appears, so the notice does not depend on appear().
    CoveragePageModel other(host, empty);
    EXPECT_THAT(other.nothingToColourNotice()->toStdString(), ::testing::StartsWith("No poles yet"));
}

TEST_F(PageTest, GrowToFitFetchesForTheGrownMap)
{
    addPole(site, "Far", 40.01, -75);
    host.save();
    // The answer has to be queued before growToFit sends its request.
    host.transport.script.push_back({.body = mapDataAnswer()});
    page->growToFit();
    EXPECT_TRUE(page->fitting());
    EXPECT_EQ(page->outsideButton(), QStringLiteral("Making the map bigger… 10 %"));
    // The centre has moved halfway from 40 to the far pole at 40.01 while the request is still
    // out.
    EXPECT_NEAR(site->centerLat, 40.005, 1e-9);
    host.settle();
    EXPECT_FALSE(page->fitting());
    EXPECT_EQ(page->growStep(), std::nullopt);
    EXPECT_TRUE(site->mapFetchedAt);
    EXPECT_TRUE(site->streets.contains("Main Street"));
    EXPECT_EQ(page->outsideNotice(), std::nullopt);
    // Growing the map is not an undo step.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(PageTest, FetchedDataForAnOlderFrameIsNotStored)
{
    addPole(site, "Far", 40.01, -75);
    host.transport.script.push_back({.body = mapDataAnswer()});
    page->growToFit();
    // While the request is out the map moves: the answer is for the old frame.
    context().modify(site, [](Site& s) { s.centerLon += 0.001; });
    host.settle();
    EXPECT_FALSE(page->fitting());
    EXPECT_FALSE(site->mapFetchedAt);
    EXPECT_FALSE(site->streets.contains("Main Street"));
}

TEST_F(PageTest, FailedGrowFetchKeepsTheGrownMapQuietly)
{
    addPole(site, "Far", 40.01, -75);
    // Queues the same failure three times, so a repeated request fails as well.
    host.transport.script.assign(3, {.failure = "offline"});
    page->growToFit();
    host.settle();
    EXPECT_FALSE(page->fitting());
    EXPECT_FALSE(site->mapFetchedAt);
    // The larger frame stays even though its map data never came, and the user gets no message
    // about it.
    EXPECT_NEAR(site->centerLat, 40.005, 1e-9);
    EXPECT_TRUE(host.toasts.empty());
}

TEST_F(PageTest, GrowToFitRefusesAMapBeyondTheGrid)
{
    addPole(site, "Other town", 40.5, -75);
    // Half a degree is about 55 km. The refusal comes before anything is changed: the centre
    // stays, one message is shown and no request is sent.
    page->growToFit();
    EXPECT_FALSE(page->fitting());
    EXPECT_EQ(site->centerLat, 40);
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_THAT(host.toasts[0].toStdString(), ::testing::HasSubstr("too far away"));
    EXPECT_EQ(host.transport.requests, 0);
}

} // namespace

/*
 * Checks how presses, drags and releases on the coverage map turn into grabs, displayed changes
 * and handler calls. A press hit-tests the scene under the current tool and holds what it finds;
 * drags then move the held item in the displayed scene and report at a limited rate, and the
 * release gives either a selection or a final move. The pointer does not change the model itself:
 * the reported events go to the handlers, and an updated scene is set again, possibly while a grab
 * is still held. Tests place things in view points and convert them through a real viewport, with
 * time stepped by a fake clock. The last tests cover clicks on empty map and key mapping, which
 * need no pointer.
 */
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/ui/CanvasPointer.h"
#include "Orvane/coverage/ui/CoverageMapHandlers.h"
#include "Orvane/coverage/ui/MapViewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Kind = CanvasGrab::Kind;

const QUuid kPoleA = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
const QUuid kPoleB = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
const QUuid kHorn1 = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
const QUuid kHorn2 = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000002}"));
const QUuid kRun = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000f1}"));
const QUuid kOtherRun = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-0000000000f2}"));

// A map at zoom 19 over 800 × 600 points, and a scene laid out in view points.
class CanvasPointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With this size the map's centre falls on view point (400, 300), where most tests put
        // pole A.
        map.setSize({800, 600});
        map.setCenter({40, -75});
        map.setZoom(19);
        pointer.setMap(&map);
    }

    // The inverse of pt(): scenes store geographic coordinates, while the tests reason in view
    // points.
    GeoPoint at(double x, double y) const { return map.coordinateAt({x, y}); }
    QPointF pt(GeoPoint c) const { return map.pointFor(c); }

    CanvasScene::Pole pole(const QUuid& id, double x, double y, std::vector<CanvasScene::Horn> horns = {},
                           bool future = false) const
    {
        return {id, at(x, y), QStringLiteral("P"), {}, future, std::move(horns)};
    }
    CanvasScene::Run run(const QUuid& id, std::vector<QPointF> points) const
    {
        CanvasScene::Run r{id, {}, {}, false};
        for (const auto& p : points)
            r.points.push_back(at(p.x(), p.y()));
        return r;
    }
    // The aim handle of a horn of a pole at (x, y), in view points.
    QPointF handle(double x, double y, double aimDeg) const
    {
        // The distance is asked for at the pole's own coordinate, because the number of points per
        // metre depends on the latitude.
        return aimPoint({x, y}, aimDeg, CanvasGeometry(&map).aimHandleDistance(at(x, y)));
    }

    // The order of these members matters: the pointer is constructed with the clock and keeps the
    // address of the map, so both must be declared before it and outlive it.
    MapViewport map;
    FakeClock clock{TimePoint{} + 1000h};
    CanvasPointer pointer{clock};
};

// Each case: a scene, a tool and a point; the grab found there.
TEST_F(CanvasPointerTest, HitGrabFollowsThePrecedenceOfEachTool)
{
    const CanvasScene::Horn east{kHorn1, "H1", 90, 90, true};
    const CanvasScene::Horn west{kHorn2, "H2", 270, 90, true};
    const double handleGap = CanvasGeometry(&map).aimHandleDistance(at(400, 300));
    // The handle must also lie well clear of the pole's own 13-point radius, or the handle rows
    // could hit pole A instead.
    ASSERT_GT(handleGap, 30); // at zoom 19 the handle sits 18.63 m out

    struct Case {
        const char* name;
        MapTool tool;
        QPointF point;
        // An empty value means that nothing is grabbed at that point.
        std::optional<CanvasGrab> expected;
        bool futurePole = false;      // the selected pole is a future one
        bool headEndOnHandle = false; // the head-end lies on the east aim handle
    };
    const QPointF handleEast = handle(400, 300, 90);
    // The radii include their limit: 12 points hits the head-end and 12.5 misses, 13 hits a pole
    // and 13.5 misses. The first two rows expect the same horn with different pole coordinates, so
    // comparing aim grabs must not depend on that coordinate. A midpoint is numbered by the point
    // its segment starts from: (200, 150) lies between points 1 and 2 of the run, hence index 1.
    const std::vector<Case> cases{
        {"aim handle of the selected pole", MapTool::select, handleEast + QPointF(0, 11.9),
         CanvasGrab::aim(kHorn1, at(400, 300))},
        {"aim handle beats the head-end on it", MapTool::select, handleEast, CanvasGrab::aim(kHorn1, {}), false, true},
        {"aim handle only in select", MapTool::wire, handleEast, std::nullopt},
        {"aim handle never on a future pole", MapTool::select, handleEast, CanvasGrab::headEnd(), true, true},
        {"head-end within 12", MapTool::select, QPointF(100, 100 + 12), CanvasGrab::headEnd()},
        {"head-end beyond 12", MapTool::select, QPointF(100, 100 + 12.5), std::nullopt},
        {"run point within 8", MapTool::select, QPointF(200 + 8, 100), CanvasGrab::vertex(kRun, 1)},
        {"head-end beats the run's first point", MapTool::select, QPointF(100, 100), CanvasGrab::headEnd()},
        {"run point on a pole is the pole's", MapTool::select, QPointF(600, 300), CanvasGrab::pole(kPoleB)},
        {"middle of a long segment", MapTool::select, QPointF(200, 150 + 6.9), CanvasGrab::midpoint(kRun, 1)},
        {"middle of a 40-point segment: none", MapTool::select, QPointF(320, 500), std::nullopt},
        {"run points only in select", MapTool::wire, QPointF(200, 100), std::nullopt},
        {"pole within 13", MapTool::select, QPointF(400 - 13, 300), CanvasGrab::pole(kPoleA)},
        {"pole beyond 13", MapTool::select, QPointF(400 - 13.5, 300), std::nullopt},
        {"the pole drawn last wins", MapTool::measure, QPointF(595, 300), CanvasGrab::pole(kPoleB)},
        {"poles in wire", MapTool::wire, QPointF(400, 300), CanvasGrab::pole(kPoleA)},
        {"nothing in pole", MapTool::pole, QPointF(400, 300), std::nullopt},
        {"nothing in head-end", MapTool::headEnd, QPointF(100, 100), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasScene scene;
        // The unnamed pole sits 10 points from pole B, so (595, 300) is 5 points from both. The
        // tie shows that the later pole in the list, which is drawn on top, is taken.
        scene.poles = {pole(kPoleA, 400, 300, {east, west}, c.futurePole), pole(QUuid::createUuid(), 590, 300),
                       pole(kPoleB, 600, 300)};
        scene.headEnd = c.headEndOnHandle ? at(handleEast.x(), handleEast.y()) : at(100, 100);
        // From the head-end to two corners; a run ending on pole B; a segment of 40 points.
        scene.runs = {run(kRun, {{100, 100}, {200, 100}, {200, 200}}), run(kOtherRun, {{600, 500}, {600, 300}}),
                      run(QUuid::createUuid(), {{300, 500}, {340, 500}})};
        // Selecting pole A is what brings its aim handles into the hit test.
        scene.selectedPole = kPoleA;
        pointer.setScene(scene);
        pointer.setTool(c.tool);
        EXPECT_EQ(pointer.hitGrab(c.point), c.expected);
    }
}

TEST_F(CanvasPointerTest, SegmentsLongerThanFortyPointsHaveAMiddleHandle)
{
    for (const double length : {40.0, 41.0}) {
        CanvasScene scene;
        scene.runs = {run(kRun, {{100, 100}, {100 + length, 100}})};
        pointer.setScene(scene);
        // The middle is at least 20 points from either end, beyond the 8-point reach of the run
        // points, so a hit here can only be the middle handle.
        const auto hit = pointer.hitGrab({100 + length / 2, 100});
        // The limit is strict: a segment of exactly 40 points has no middle handle, one of 41 has.
        EXPECT_EQ(hit.has_value(), length > 40) << length;
    }
}

TEST_F(CanvasPointerTest, PressAndReleaseWithinThreePointsSelectsThePole)
{
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300)};
    pointer.setScene(scene);

    EXPECT_FALSE(pointer.press({100, 100})); // nothing there: the map's
    EXPECT_FALSE(pointer.holding());

    // Pressed 2 points off the pole's centre. The drag to 404.9 is 2.9 points from the press but
    // 4.9 from the centre, so the threshold is measured from the press.
    ASSERT_TRUE(pointer.press({402, 300}));
    EXPECT_EQ(pointer.drag({404.9, 300}), std::nullopt);
    EXPECT_FALSE(pointer.moved());
    // A release without a real move is a click and becomes a selection, and it also lets go of the
    // grab.
    const auto released = pointer.release();
    ASSERT_TRUE(released);
    EXPECT_EQ(released->kind, CanvasEvent::Kind::selectPole);
    EXPECT_EQ(released->grab, CanvasGrab::pole(kPoleA));
    EXPECT_FALSE(pointer.holding());
}

TEST_F(CanvasPointerTest, DragsReportAtMostEveryFiftyMillisecondsAndAlwaysTheDrop)
{
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300)};
    pointer.setScene(scene);

    ASSERT_TRUE(pointer.press({400, 300}));
    // Exactly 3 points from the press already counts as a drag.
    const auto first = pointer.drag({403, 300});
    ASSERT_TRUE(first); // the first step reports at once
    EXPECT_FALSE(first->done);
    EXPECT_TRUE(pointer.moved());

    clock.advance(49ms);
    EXPECT_EQ(pointer.drag({420, 300}), std::nullopt); // drawn only
    // A throttled step is still applied to the displayed scene, so the pole follows the pointer
    // smoothly between reports.
    EXPECT_NEAR(pt(pointer.displayedScene().poles[0].coordinate).x(), 420, 1e-6);
    // This makes 50 ms since the first report, the shortest interval that lets the next one
    // through.
    clock.advance(1ms);
    const auto second = pointer.drag({430, 300});
    ASSERT_TRUE(second);
    EXPECT_NEAR(pt(second->coordinate).x(), 430, 1e-6);

    // Back at the start: still a drag.
    EXPECT_EQ(pointer.drag({400, 300}), std::nullopt);
    // Once a drag has begun, returning to the start does not turn it back into a click; otherwise
    // the release would select the pole and the move home would be lost.
    EXPECT_TRUE(pointer.moved());
    // The drop is not throttled: no time has passed since the second report. It carries the latest
    // position, 400, which the previous drag step did not report, so the receiver does not stay at
    // 430.
    const auto drop = pointer.release();
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->kind, CanvasEvent::Kind::move);
    EXPECT_TRUE(drop->done);
    EXPECT_NEAR(pt(drop->coordinate).x(), 400, 1e-6);

    // The next drag right after is throttled by the last report of the previous one.
    ASSERT_TRUE(pointer.press({400, 300}));
    clock.advance(10ms);
    EXPECT_EQ(pointer.drag({410, 300}), std::nullopt);
}

TEST_F(CanvasPointerTest, InWireAPoleCanBeClickedButNotDragged)
{
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300)};
    pointer.setScene(scene);
    pointer.setTool(MapTool::wire);
    ASSERT_TRUE(pointer.press({400, 300}));
    // A move of 80 points is far past the drag threshold, yet it neither reports nor shifts the
    // pole, and the release below still counts as a click.
    EXPECT_EQ(pointer.drag({480, 300}), std::nullopt);
    EXPECT_EQ(pointer.displayedScene(), scene);
    const auto released = pointer.release();
    ASSERT_TRUE(released);
    EXPECT_EQ(released->kind, CanvasEvent::Kind::selectPole);
}

TEST_F(CanvasPointerTest, APoleDragCarriesOnlyTheCornersThatHungOnItWhenItBegan)
{
    // Converts the carrying distance, which is in metres on the ground, to view points so that
    // corners can be placed just inside and at the limit.
    const double pointsPerMeter = map.pointsPerMeter(at(400, 300));
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300)};
    // Run 1 ends 2.9 m from the pole; its other corner is 3 m away (stays). Run 2 has a
    // corner on the drag's way.
    scene.runs = {run(kRun, {{100, 300}, {400, 300 - 3 * pointsPerMeter}, {400 + 2.9 * pointsPerMeter, 300}}),
                  run(kOtherRun, {{500, 500}, {600, 300}})};
    pointer.setScene(scene);

    ASSERT_TRUE(pointer.press({400, 300}));
    // Ends exactly on run 2's corner, so a carrying rule that looked at the present position of
    // the pole would now pick that corner up.
    ASSERT_TRUE(pointer.drag({600, 300}));
    CanvasScene shown = pointer.displayedScene();
    // The corner 2.9 m away travels with the pole, while the one at 3 m keeps its place.
    EXPECT_NEAR(pt(shown.runs[0].points[2]).x(), 600, 1e-6);
    EXPECT_NEAR(pt(shown.runs[0].points[1]).y(), 300 - 3 * pointsPerMeter, 1e-6);
    EXPECT_EQ(shown.runs[1], scene.runs[1]);

    // The model follows: the pole and its corner now stand on run 2's corner. Dragging on must
    // leave run 2 alone.
    CanvasScene followed = scene;
    followed.poles[0].coordinate = at(600, 300);
    followed.runs[0].points[2] = at(600, 300);
    // Replaces the scene while the pole is still held. The grab and its list of carried corners
    // stay as they were at the press and are applied to the new scene, in which two runs now have
    // a corner under the pole.
    pointer.setScene(followed);
    // Lets the throttle interval pass, since the next assertion needs a reported drag.
    clock.advance(50ms);
    ASSERT_TRUE(pointer.drag({700, 200}));
    shown = pointer.displayedScene();
    EXPECT_NEAR(pt(shown.poles[0].coordinate).x(), 700, 1e-6);
    EXPECT_NEAR(pt(shown.runs[0].points[2]).x(), 700, 1e-6);
    // Had the list been rebuilt from the new scene, this run's corner would have been torn along
    // to (700, 200).
    EXPECT_EQ(shown.runs[1], followed.runs[1]);
}

TEST_F(CanvasPointerTest, DisplayedSceneAppliesEachKindOfGrab)
{
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300, {{kHorn1, "H1", 0, 90, true}})};
    scene.headEnd = at(100, 100);
    // The first run starts at the head-end and the second ends there, which separates the two
    // cases when the head-end is moved.
    scene.runs = {run(kRun, {{100, 100}, {200, 100}, {200, 200}}), run(kOtherRun, {{150, 150}, {100, 100}})};
    const GeoPoint to = at(300, 300);

    // An aim grab carries the pole's position and turns the horn toward the pointer: (500, 300) is
    // due east of (400, 300), so the aim goes from 0 to 90. The empty last argument means that no
    // corners are carried.
    const CanvasScene aimed = applyGrab(scene, CanvasGrab::aim(kHorn1, at(400, 300)), at(500, 300), {});
    EXPECT_NEAR(aimed.poles[0].horns[0].aimDeg, 90, 1e-6);

    const CanvasScene moved = applyGrab(scene, CanvasGrab::headEnd(), to, {});
    EXPECT_EQ(moved.headEnd, to);
    EXPECT_EQ(moved.runs[0].points[0], to);                      // a run from the head-end follows
    EXPECT_EQ(moved.runs[1].points[1], scene.runs[1].points[1]); // only first points do

    EXPECT_EQ(applyGrab(scene, CanvasGrab::vertex(kRun, 2), to, {}).runs[0].points[2], to);
    // The run has three points, so index 3 does not exist and the scene comes back unchanged. A
    // scene can change during a drag, so a stale index must be harmless.
    EXPECT_EQ(applyGrab(scene, CanvasGrab::vertex(kRun, 3), to, {}), scene);
    // Dragging the middle of segment 0 adds a point between points 0 and 1. The new one gets index
    // 1 and the run grows from 3 points to 4.
    const CanvasScene inserted = applyGrab(scene, CanvasGrab::midpoint(kRun, 0), to, {});
    ASSERT_EQ(inserted.runs[0].points.size(), 4u);
    EXPECT_EQ(inserted.runs[0].points[1], to);
    EXPECT_EQ(applyGrab(scene, CanvasGrab::midpoint(kRun, 3), to, {}), scene);
    // A run id that is not in the scene is ignored in the same way as an index out of range.
    EXPECT_EQ(applyGrab(scene, CanvasGrab::vertex(QUuid::createUuid(), 1), to, {}), scene);
}

TEST_F(CanvasPointerTest, CornersExactlyThreeMetresAwayStay)
{
    CanvasScene scene;
    const GeoPoint p{40, -75};
    // Both corners differ from the pole in latitude alone, so their distance in metres is just the
    // difference in degrees times kMetersPerDegree, with no scaling of longitude.
    scene.runs = {{kRun, {{40 + 2.999 / kMetersPerDegree, -75}, {40 + 3.0 / kMetersPerDegree, -75}}, {}, false}};
    // The limit is strict: 2.999 m is carried as corner 0 of the run, 3.0 m is not.
    EXPECT_EQ(cornersNear(scene, p), (std::vector<CarriedCorner>{{kRun, 0}}));
}

TEST_F(CanvasPointerTest, CursorShowsWhatAPressWouldTake)
{
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300)};
    pointer.setScene(scene);
    struct Case {
        MapTool tool;
        QPointF point;
        CanvasCursor cursor;
    };
    // The cursor depends on both the tool and the hit. In the pole tool the crosshair stays even
    // over a pole, because poles cannot be grabbed there. Over the same pole, measure shows a
    // pointing hand and select an open hand.
    for (const Case c : {Case{MapTool::select, {100, 100}, CanvasCursor::arrow},
                         Case{MapTool::wire, {100, 100}, CanvasCursor::crosshair},
                         Case{MapTool::pole, {400, 300}, CanvasCursor::crosshair},
                         Case{MapTool::measure, {400, 300}, CanvasCursor::pointingHand},
                         Case{MapTool::select, {400, 300}, CanvasCursor::openHand}}) {
        pointer.setTool(c.tool);
        EXPECT_EQ(pointer.cursorAt(c.point), c.cursor) << static_cast<int>(c.tool);
    }
    pointer.setTool(MapTool::select);
    ASSERT_TRUE(pointer.press({400, 300}));
    // Nothing lies at (100, 100), but while something is held the closed hand wins over the hit
    // test.
    EXPECT_EQ(pointer.cursorAt({100, 100}), CanvasCursor::closedHand);
}

TEST_F(CanvasPointerTest, WithoutAMapEverythingSitsAtTheOrigin)
{
    // A null map is a valid state: each coordinate then projects to (0, 0), so the pole is found
    // there despite its real latitude and longitude.
    pointer.setMap(nullptr);
    CanvasScene scene;
    scene.poles = {{kPoleA, {40, -75}, "P", {}, false, {{kHorn1, "H1", 90, 90, true}}}};
    scene.selectedPole = kPoleA;
    pointer.setScene(scene);
    // Aim handles sit 30 points from the pole.
    EXPECT_EQ(pointer.hitGrab({30, 0}), CanvasGrab::aim(kHorn1, {}));
    EXPECT_EQ(pointer.hitGrab({0, 0}), CanvasGrab::pole(kPoleA));
}

TEST_F(CanvasPointerTest, AccessibilityNamesPolesAndTheSelectedPolesHandles)
{
    CanvasScene scene;
    scene.poles = {pole(kPoleA, 400, 300, {{kHorn1, "Z1-1", 90, 90, true}}), pole(kPoleB, 100, 100, {}, true)};
    // The trailing space and ellipsis are left out of the spoken name, as the expected "Pole Z1
    // [1]" shows.
    scene.poles[0].label = QStringLiteral("Z1 [1] …");
    scene.selectedPole = kPoleA;
    pointer.setScene(scene);
    auto items = pointer.accessibilityItems();
    // Two poles come first, then the one horn handle of the selected pole, so the handle is item
    // 2.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].label, "Pole Z1 [1]");
    EXPECT_NEAR(items[0].frame.center().x(), 400, 1e-6);
    EXPECT_NEAR(items[0].frame.center().y(), 300, 1e-6);
    EXPECT_EQ(items[0].frame.size(), QSizeF(20, 20));
    EXPECT_EQ(items[2].label, "Aim Z1-1");
    EXPECT_EQ(items[2].frame.size(), QSizeF(18, 18));

    pointer.setTool(MapTool::wire);
    // The aim handle is offered in select alone among the two tools tried here, matching what can
    // be grabbed; the poles remain listed in wire.
    EXPECT_EQ(pointer.accessibilityItems().size(), 2u);
}

TEST_F(CanvasPointerTest, TheMapHearsPolesAndAimsOnEveryStepAndTheRestAtTheDrop)
{
    std::vector<QString> heard;
    CoverageMapHandlers handlers;
    handlers.onMovePole = [&](const QUuid&, GeoPoint, bool done) { heard.push_back(done ? "pole done" : "pole"); };
    handlers.onAim = [&](const QUuid&, double bearing, bool done) {
        // The bearing is computed from coordinates and may be a hair off 90, so it is rounded
        // before it becomes text.
        heard.push_back(QStringLiteral("aim %1%2").arg(std::round(bearing)).arg(done ? " done" : ""));
    };
    handlers.onMoveVertex = [&](const QUuid&, int index, GeoPoint) {
        heard.push_back(QStringLiteral("vertex %1").arg(index));
    };
    handlers.onInsertVertex = [&](const QUuid&, int index, GeoPoint) {
        heard.push_back(QStringLiteral("insert %1").arg(index));
    };
    handlers.onMoveHeadEnd = [&](GeoPoint) { heard.push_back("head-end"); };
    handlers.onSelectPole = [&](const QUuid&) { heard.push_back("select"); };

    const GeoPoint east = at(500, 300);
    // The first pass sends intermediate steps and the second the drops. In the first, just the
    // pole and the aim are heard; the vertex, the insertion and the head-end stay silent until
    // done is true.
    for (const bool done : {false, true}) {
        deliverCanvasEvent({CanvasEvent::Kind::move, CanvasGrab::pole(kPoleA), east, done}, handlers);
        deliverCanvasEvent({CanvasEvent::Kind::move, CanvasGrab::aim(kHorn1, at(400, 300)), east, done}, handlers);
        deliverCanvasEvent({CanvasEvent::Kind::move, CanvasGrab::vertex(kRun, 2), east, done}, handlers);
        // The handler gets the index of the segment's first point, 0, and not the index of the new
        // point, which applyGrab puts at 1.
        deliverCanvasEvent({CanvasEvent::Kind::move, CanvasGrab::midpoint(kRun, 0), east, done}, handlers);
        deliverCanvasEvent({CanvasEvent::Kind::move, CanvasGrab::headEnd(), east, done}, handlers);
    }
    // A selection is delivered although its done flag is false, since that flag matters for moves.
    deliverCanvasEvent({CanvasEvent::Kind::selectPole, CanvasGrab::pole(kPoleA), {}, false}, handlers);
    EXPECT_EQ(heard,
              (std::vector<QString>{"pole", "aim 90", "pole done", "aim 90 done", "vertex 2", "insert 0", "head-end",
                                    "select"}));
}

TEST(CoverageMapEvents, ClicksOnTheEmptyMapDeselectOrPlace)
{
    std::vector<QString> heard;
    CoverageMapHandlers handlers;
    handlers.onDeselect = [&] { heard.push_back("deselect"); };
    handlers.onClickMap = [&](GeoPoint, bool twice) { heard.push_back(twice ? "double" : "click"); };
    // An empty click in select clears the selection, while in the other tools tried it is passed
    // on as a click on the map. The number is the click count, and 2 arrives at the handler as a
    // double click.
    deliverMapClick(MapTool::select, {}, 1, handlers);
    deliverMapClick(MapTool::pole, {}, 1, handlers);
    deliverMapClick(MapTool::wire, {}, 2, handlers);
    EXPECT_EQ(heard, (std::vector<QString>{"deselect", "click", "double"}));
}

TEST(CoverageMapEvents, KeysMapToThePlannersKeys)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<MapKey> expected;
    };
    // Arrow keys turn by 1 degree, or by 15 with Shift, negative to the left. Control blocks the
    // mapping, leaving such combinations to others, whereas the keypad flag does not. A key
    // without a meaning here gives no value.
    const std::vector<Case> cases{
        {Qt::Key_Return, {}, "\r", MapKey{MapKey::Kind::enter}},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", MapKey{MapKey::Kind::enter}},
        {Qt::Key_Backspace, {}, "", MapKey{MapKey::Kind::deleteKey}},
        {Qt::Key_Delete, {}, "", MapKey{MapKey::Kind::deleteKey}},
        {Qt::Key_Escape, {}, "", MapKey{MapKey::Kind::escape}},
        {Qt::Key_Left, {}, "", MapKey{MapKey::Kind::turn, -1}},
        {Qt::Key_Left, Qt::ShiftModifier, "", MapKey{MapKey::Kind::turn, -15}},
        {Qt::Key_Right, Qt::ShiftModifier, "", MapKey{MapKey::Kind::turn, 15}},
        {Qt::Key_M, Qt::ShiftModifier, "M", MapKey{MapKey::Kind::measure}},
        {Qt::Key_Left, Qt::ControlModifier, "", std::nullopt},
        {Qt::Key_M, Qt::ControlModifier, "", std::nullopt},
        {Qt::Key_Up, {}, "", std::nullopt},
        {Qt::Key_N, {}, "n", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto key = mapKeyFor(c.key, c.modifiers, c.text);
        // Checks presence first and stops on a mismatch, because the comparisons below dereference
        // both optionals.
        ASSERT_EQ(key.has_value(), c.expected.has_value()) << c.key << " " << c.modifiers.toInt();
        if (key) {
            EXPECT_EQ(key->kind, c.expected->kind) << c.key;
            // Compared for keys other than turns as well, so those must leave the degrees at their
            // default.
            EXPECT_EQ(key->degrees, c.expected->degrees) << c.key;
        }
    }
}

} // namespace
} // namespace orvane

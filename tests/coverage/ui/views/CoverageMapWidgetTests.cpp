// The venue map widget: wedges point where their horns aim, presses go to the canvas or the
// map, and the map follows the page through a real planner page model; PNGs of a fixture site
// under screenshots/coverage-map/.

#include "coverage/ui/PlannerFixture.h"
#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"
#include "Orvane/coverage/ui/views/CoverageMapBinding.h"
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kMapView = QStringLiteral("coverage-map");

// Reads a single pixel, so callers must choose points clear of edges, where antialiasing would
// blur the value.
double lightness(const QImage& image, QPointF at)
{
    return image.pixelColor(at.toPoint()).lightnessF();
}

// Each aim: the wedge lies on that side of the pole and nowhere else.
TEST(CoverageMapPixels, AWedgeLiesWhereItsHornAims)
{
    struct Case {
        double aimDeg;
        QPointF direction; // on screen, y down
    };
    // Aims are compass degrees, clockwise from north, while screen y grows downward; north is
    // therefore (0, -1) and east (1, 0).
    for (const Case c : {Case{90, {1, 0}}, Case{0, {0, -1}}, Case{180, {0, 1}}, Case{270, {-1, 0}}}) {
        SCOPED_TRACE(c.aimDeg);
        FakeClock clock;
        CoverageMapWidget map(clock);
        map.resize(400, 300);
        map.viewport().setCenter({40, -75});
        map.viewport().setZoom(19);
        CanvasScene scene;
        scene.poles = {{QUuid::createUuid(),
                        {40, -75},
                        "P",
                        zoneColor(std::nullopt),
                        false,
                        {{QUuid::createUuid(), "H", c.aimDeg, 90, true}}}};
        map.setScene(scene);
        const QImage image = map.renderLayers();

        // The viewport is centred on the pole's coordinate, so the pole lies in the middle of the
        // 400 by 300 image.
        const QPointF pole(200, 150);
        const double radius = map.viewport().pointsPerMeter({40, -75}) * kWedgeMeters;
        // Guards the samples below: with a tiny wedge, the points inside, behind and across would
        // fall too close together to tell apart.
        ASSERT_GT(radius, 40);
        // Off the aim line by 25°, two thirds of the way out; the opposite side; and across.
        const double angle = std::atan2(c.direction.y(), c.direction.x()) + 25 * kPi / 180;
        // With y pointing down, the added 25 degrees turn clockwise on the screen. For an east aim
        // and a radius of 100 points, the sample lies about 60 right of and 28 below the pole.
        const QPointF inside = pole + QPointF(std::cos(angle), std::sin(angle)) * radius * 0.66;
        const QPointF behind = pole - (inside - pole);
        const QPointF across = pole + QPointF(-c.direction.y(), c.direction.x()) * radius * 0.66;
        // The corner pixel gives the bare background, so the checks compare differences and do not
        // depend on its actual shade.
        const double ground = lightness(image, {5, 5});
        EXPECT_GT(lightness(image, inside), ground + 0.1);
        EXPECT_NEAR(lightness(image, behind), ground, 0.01);
        EXPECT_NEAR(lightness(image, across), ground, 0.01);
        if (c.aimDeg == 90) {
            const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/") + kMapView;
            QDir().mkpath(dir);
            EXPECT_TRUE(image.save(dir + QStringLiteral("/horn-aimed-east.png")));
        }
    }
}

// Buildings along two streets crossing at the venue's middle.
void giveMapData(ModelContext& context, const Live<Site>& site)
{
    // Coordinates are longitude first, as GeoJSON requires; swapping them would put the streets
    // far from the venue.
    std::vector<GeoJSON::FeatureToWrite> streets{
        {"LineString", Json::array({Json::array({-75.002, 40.0}), Json::array({-74.998, 40.0})}),
         Json{{"highway", "primary"}, {"name", "Main Street"}}},
        {"LineString", Json::array({Json::array({-75.0, 39.998}), Json::array({-75.0, 40.002})}),
         Json{{"highway", "residential"}, {"name", "Church Street"}}},
    };
    std::vector<GeoJSON::FeatureToWrite> buildings;
    for (int i = -4; i <= 4; ++i)
        for (const double side : {-1.0, 1.0}) {
            // The middle column would stand on the north-south street, so eight columns of two
            // buildings remain.
            if (i == 0)
                continue;
            // Rows lie 0.00018 degrees off the east-west street and reach 0.00008 either way,
            // which leaves 0.0001 degrees, about 11 m, between the street line and the nearest
            // walls.
            const double lon = -75 + i * 0.0003, lat = 40 + side * 0.00018;
            const double h = 0.00008, w = 0.0001;
            // A polygon ring must be closed, so the fifth position repeats the first.
            buildings.push_back(
                {"Polygon",
                 Json::array({Json::array({Json::array({lon - w, lat - h}), Json::array({lon + w, lat - h}),
                                           Json::array({lon + w, lat + h}), Json::array({lon - w, lat + h}),
                                           Json::array({lon - w, lat - h})})}),
                 Json{{"building", "yes"}}});
        }
    context.modify(site, [&](Site& s) {
        s.buildings = GeoJSON::featureCollectionData(buildings);
        s.streets = GeoJSON::featureCollectionData(streets);
    });
}

// Ties a real page model over a stored site to a shown map widget. Input events are sent to the
// widget, and tests then read the outcome on either side: the page's selection, the stored poles
// and horns, or the scene the map was given back.
class CoverageMapWidgetTest : public PlannerTest {
protected:
    // Order matters here: the map data is saved before the page model is built, and the page's
    // work settles before the map is bound, so tests start with an overlay already there.
    void SetUp() override
    {
        site = venue();
        giveMapData(context(), site);
        host.save();
        page = std::make_unique<CoveragePageModel>(host, site);
        page->appear(&undo);
        host.settle();
        map = std::make_unique<CoverageMapWidget>(host.fakeClock);
        map->setTileSource(std::make_shared<LocalMapTiles>());
        map->resize(900, 640);
        map->show();
        bindCoverageMap(*map, *page);
        QApplication::processEvents();
        // Setup saves as well; clearing the count lets a test check exactly how many saves its own
        // actions cause.
        host.saves = 0;
    }
    // The map goes first because it is bound to the page, and both go while the host they were
    // built on still exists.
    void TearDown() override
    {
        map.reset();
        page.reset();
    }

    // The answer holds only for the current centre and zoom, so ask again after anything that pans
    // or zooms the map.
    QPoint at(GeoPoint c) const { return map->viewport().pointFor(c).toPoint(); }
    QPoint at(const Live<Pole>& pole) const { return at(GeoPoint{pole->lat, pole->lon}); }
    void click(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(map.get(), Qt::LeftButton, modifiers, point);
    }
    // As a window system delivers it: press, release, double-click, release.
    void doubleClick(QPoint point)
    {
        click(point);
        QMouseEvent second(QEvent::MouseButtonDblClick, point, map->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(map.get(), &second);
        QTest::mouseRelease(map.get(), Qt::LeftButton, {}, point);
    }
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(map.get(), Qt::LeftButton, {}, from);
        // Four equal steps, the last one landing on the target: from (60, 600) to (160, 560) the
        // first move is at (85, 590).
        for (int i = 1; i <= 4; ++i) {
            // A move event names no button of its own; the left button in the held set is what
            // marks it as part of a drag.
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4,
                             map->mapToGlobal(from + (to - from) * i / 4), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(map.get(), &move);
            // The fake clock does not run by itself, so without this the whole drag would happen
            // in a single instant.
            host.fakeClock.advance(std::chrono::milliseconds(60));
        }
        QTest::mouseRelease(map.get(), Qt::LeftButton, {}, to);
    }

    Live<Site> site;
    std::unique_ptr<CoveragePageModel> page;
    std::unique_ptr<CoverageMapWidget> map;
};

TEST_F(CoverageMapWidgetTest, TheMapFitsTheFrameAndShowsTheSite)
{
    // The frame fills the map less 20 points on its tighter side.
    const QRectF frame = map->viewport().rectFor(page->session().frame().bounds());
    // The smaller of the two gaps belongs to the side that limits the zoom, so the check holds
    // whichever side that is.
    EXPECT_NEAR(std::min(frame.left(), frame.top()), 20, 1);
    ASSERT_EQ(map->pointer().scene().poles.size(), 2u);
    EXPECT_FALSE(map->overlay().image.isNull());
    shot(*map, kMapView, QStringLiteral("site"));

    // A map sized while hidden fits at that size too.
    CoverageMapWidget hidden(host.fakeClock);
    // Qt holds back the resize event of a widget that is not shown, so the fit made when the
    // overlay arrives cannot depend on having received one.
    hidden.resize(600, 300);
    hidden.setOverlay(map->overlay());
    const QRectF fitted = hidden.viewport().rectFor(page->session().frame().bounds());
    EXPECT_NEAR(std::min(fitted.left(), fitted.top()), 20, 1);
}

TEST_F(CoverageMapWidgetTest, PressesGoToTheCanvasWhereItHitsSomethingElseToTheMap)
{
    click(at(poleA));
    // Clicking a pole also selects one of its horns, here the first. The scene check after it
    // shows the selection coming back from the page to the map.
    EXPECT_EQ(page->selection().pole, poleA->id);
    EXPECT_EQ(page->selection().horn, hornA1->id);
    EXPECT_EQ(map->pointer().scene().selectedPole, poleA->id);
    shot(*map, kMapView, QStringLiteral("selected-pole"));

    // An empty spot in select deselects.
    click(QPoint(60, 600));
    EXPECT_EQ(page->selection(), CoverageSelection{});

    // A drag on the empty map pans it and edits nothing.
    const GeoPoint centre = map->viewport().center();
    drag(QPoint(60, 600), QPoint(160, 560));
    EXPECT_NE(map->viewport().center(), centre);
    // Panning changes only the viewport; the count still being zero also lets the pole drag below
    // expect exactly one save.
    EXPECT_EQ(host.saves, 0);

    // A drag of a pole moves it through the page, one save at the drop.
    const QPoint from = at(poleB);
    // Down on the screen is south, so the latitude falls. The four moves on the way must not save,
    // or the count would exceed one.
    drag(from, from + QPoint(0, 80));
    EXPECT_LT(poleB->lat, 40);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(undo.undoActionName(), std::optional<std::string>("Move Pole"));
}

TEST_F(CoverageMapWidgetTest, AimHandlesTurnTheHornAndKeysGoToThePageFirst)
{
    click(at(poleA));
    ASSERT_EQ(page->selection().horn, hornA1->id);
    // The first horn aims north: drag its handle round to the east.
    const QPoint pole = at(poleA);
    // The distance is in screen points from the pole, so it is valid only at the current zoom.
    const double d = map->pointer().geometry().aimHandleDistance({poleA->lat, poleA->lon});
    // The pointer cuts straight across from north to east instead of following the arc; the final
    // aim depends on the direction from the pole, and due east is 90.
    drag(pole + QPoint(0, -int(std::lround(d))), pole + QPoint(int(std::lround(d)), 0));
    EXPECT_EQ(hornA1->aimDeg, 90);
    shot(*map, kMapView, QStringLiteral("aimed-east"));

    QTest::keyClick(map.get(), Qt::Key_Right, Qt::ShiftModifier);
    // Shift with an arrow turns the selected horn by 15 degrees: 90 becomes 105.
    EXPECT_EQ(hornA1->aimDeg, 105);

    // Without a selection the page does not take the arrows: they pan the map.
    page->onDeselect();
    const GeoPoint centre = map->viewport().center();
    // The same key now has no horn to turn, so the aim stays at 105 while the centre moves east
    // and its longitude grows.
    QTest::keyClick(map.get(), Qt::Key_Right);
    EXPECT_EQ(hornA1->aimDeg, 105);
    EXPECT_GT(map->viewport().center().lon, centre.lon);
}

TEST_F(CoverageMapWidgetTest, AssistiveTechnologyReadsThePolesAndAimHandles)
{
    QAccessibleInterface* mapItem = QAccessible::queryAccessibleInterface(map.get());
    ASSERT_TRUE(mapItem);
    // Besides collecting names and roles, this checks the links both ways: each child must report
    // the map as its parent and be found again at its own index.
    const auto children = [&] {
        std::vector<std::pair<QString, QAccessible::Role>> out;
        for (int i = 0; i < mapItem->childCount(); ++i) {
            QAccessibleInterface* child = mapItem->child(i);
            EXPECT_EQ(mapItem->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), mapItem);
            out.emplace_back(child->text(QAccessible::Name), child->role());
        }
        return out;
    };
    using Children = std::vector<std::pair<QString, QAccessible::Role>>;
    const auto B = QAccessible::Button;
    EXPECT_EQ(children(), (Children{{"Pole Z2 [1·2]", B}, {"Pole B", B}, {"Zoom In", B}, {"Zoom Out", B}}));

    // A selected pole adds a button on each aim handle, over the handle on the screen.
    click(at(poleA));
    // The aim buttons come between the poles and the zoom buttons, so the zoom buttons' indices
    // shift when the selection changes.
    EXPECT_EQ(
        children(),
        (Children{
            {"Pole Z2 [1·2]", B}, {"Pole B", B}, {"Aim Z2-1", B}, {"Aim Z2-2", B}, {"Zoom In", B}, {"Zoom Out", B}}));
    const double d = map->pointer().geometry().aimHandleDistance({poleA->lat, poleA->lon});
    // Accessibility rectangles are in screen coordinates, hence the mapping to global. The first
    // horn aims north, so its handle is straight above the pole.
    const QPoint north = map->mapToGlobal(at(poleA) + QPoint(0, -int(std::lround(d))));
    EXPECT_TRUE(mapItem->child(2)->rect().contains(north));
    EXPECT_EQ(mapItem->childAt(north.x(), north.y()), mapItem->child(2));

    // Another tool leaves only the poles.
    page->setTool(MapTool::measure);
    // Four are the two poles and the two zoom buttons; the aim buttons go although the tool was
    // changed without a click on the map.
    EXPECT_EQ(mapItem->childCount(), 4);
}

TEST_F(CoverageMapWidgetTest, DrawingAndMeasuringShowTheirLines)
{
    page->setTool(MapTool::wire);
    click(at(GeoPoint{40.0003, -74.9994}));
    // No button is held, so this is plain hovering: the line's last point follows the pointer
    // without a corner being placed.
    QMouseEvent hover(QEvent::MouseMove, at(GeoPoint{39.9998, -74.9990}), map->mapToGlobal(QPoint()), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(map.get(), &hover);
    EXPECT_EQ(map->pointer().scene().draft.size(), 3u); // head-end, corner, pointer
    shot(*map, kMapView, QStringLiteral("drawing-wire"));

    page->setTool(MapTool::measure);
    click(at(GeoPoint{39.9995, -75.0015}));
    doubleClick(at(GeoPoint{39.9995, -75.0005}));
    EXPECT_TRUE(page->measured());
    // Must stop the test when there are no tags, because calling back() on an empty vector is
    // undefined.
    ASSERT_FALSE(map->pointer().scene().tags.empty());
    EXPECT_TRUE(map->pointer().scene().tags.back().text.endsWith(" ft"));
    shot(*map, kMapView, QStringLiteral("measured"));
}

TEST_F(CoverageMapWidgetTest, WheelAndButtonsZoomAboutTheirPoints)
{
    const double zoom = map->viewport().zoom();
    const QPoint spot(700, 200);
    // Read before the wheel turns: this coordinate must still lie under the cursor afterwards,
    // which zooming about the map's centre would not achieve.
    const GeoPoint under = map->viewport().coordinateAt(spot);
    // Qt counts wheel rotation in eighths of a degree, so 120 is one 15-degree notch of an
    // ordinary wheel.
    QWheelEvent wheel(spot, map->mapToGlobal(spot), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(map.get(), &wheel);
    EXPECT_NEAR(map->viewport().zoom(), zoom + MapViewport::kWheelZoomPerNotch, 1e-9);
    EXPECT_NEAR(map->viewport().pointFor(under).x(), 700, 1e-6);

    const auto buttons = map->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The second button zooms out by one whole level, on top of the notch already added.
    buttons[1]->click();
    EXPECT_NEAR(map->viewport().zoom(), zoom + MapViewport::kWheelZoomPerNotch - 1, 1e-9);
    shot(*map, kMapView, QStringLiteral("zoomed-out"));
}

} // namespace

namespace {

// The overlay of a frame 300.5 m by 200 m at 2 points per metre: the heat image's 301 columns
// reach half a metre past the east edge; outlines of fewer than three points draw nothing.
TEST(CoverageOverlayPainting, TheHeatImageStartsAtTheNorthWestCornerAndOutlinesNeedThreePoints)
{
    const GeoFrame frame{40, -75, 300.5, 200, 1};
    MapViewport map;
    map.setSize({800, 600});
    map.fit(frame.bounds());
    const QRectF r = map.rectFor(frame.bounds());
    // A cell that is only partly inside the frame still gets a column: 300.5 m at one metre per
    // cell needs 301.
    QImage heat(301, 200, QImage::Format_RGBA8888_Premultiplied);
    heat.fill(Qt::red);

    // Runs once without a place to keep the scaled image and once with one; both ways must paint
    // the same pixels.
    for (ScaledHeatImage* scaled : {static_cast<ScaledHeatImage*>(nullptr), new ScaledHeatImage}) {
        std::unique_ptr<ScaledHeatImage> owned(scaled);
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintCoverageOverlay(painter, map, {heat, nullptr, frame}, scaled);
        painter.end();
        // Samples lie two points inside and two points outside the corner, so rounding to whole
        // pixels cannot move them across the edge.
        EXPECT_EQ(image.pixelColor(QPointF(r.left() + 2, r.top() + 2).toPoint()), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(QPointF(r.left() - 2, r.top() + 2).toPoint()), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(QPointF(r.left() + 2, r.top() - 2).toPoint()), QColor(Qt::black));
    }

    {
        // Close to the east edge: the image reaches a quarter metre past it, not a metre.
        MapViewport close = map;
        // Puts the frame's east edge in the middle of the image, leaving room to sample on either
        // side of it.
        close.setCenter(map.coordinateAt({r.right(), r.center().y()}));
        close.setZoom(21);
        const QRectF e = close.rectFor(frame.bounds());
        const double perMeter = close.pointsPerMeter({40, -75});
        // At this scale a quarter of a metre is more than 2.5 points, enough to tell the
        // half-metre overhang from the edge itself.
        ASSERT_GT(perMeter, 10);
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        ScaledHeatImage scaled;
        paintCoverageOverlay(painter, close, {heat, nullptr, frame}, &scaled);
        painter.end();
        EXPECT_TRUE(scaled.image.isNull()); // too large to keep: drawn straight from the grid
        // A quarter metre past the edge is still within the last column's overhang and must be
        // red; just over a metre past it must be black. Stretching the 301 columns to the frame's
        // width would lose the red.
        EXPECT_EQ(image.pixelColor(QPointF(e.right() + perMeter * 0.25, 300).toPoint()).red(), 255);
        EXPECT_EQ(image.pixelColor(QPointF(e.right() + perMeter + 2, 300).toPoint()), QColor(Qt::black));
    }

    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    const QImage blank = image;
    QPainter painter(&image);
    // Outline points are metres from the frame's north-west corner, with y running south. The
    // first has two points and must be skipped; the second is the smallest that draws.
    auto outlines = std::make_shared<std::vector<Outline>>(
        std::vector<Outline>{{{10, 10}, {200, 150}}, {{20, 20}, {60, 20}, {60, 60}}});
    // Outlines are placed relative to the frame, so without one there is no position to draw them
    // at.
    paintCoverageOverlay(painter, map, {{}, outlines, std::nullopt}); // no frame: nothing
    EXPECT_EQ(image, blank);
    paintCoverageOverlay(painter, map, {{}, outlines, frame});
    painter.end();
    const double perMeter = r.width() / 300.5;
    // The triangle's edge along y = 20 m is drawn; the two-point outline's middle is not.
    EXPECT_GT(image.pixelColor(QPointF(r.left() + 40 * perMeter, r.top() + 20 * perMeter).toPoint()).lightnessF(), 0.1);
    // (105, 80) is the midpoint of (10, 10) and (200, 150) and lies outside the triangle, so any
    // colour here could only come from the two-point outline.
    EXPECT_EQ(image.pixelColor(QPointF(r.left() + 105 * perMeter, r.top() + 80 * perMeter).toPoint()),
              QColor(Qt::black));
}

} // namespace

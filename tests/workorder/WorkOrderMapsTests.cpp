// The route and coverage maps checked on pixels: plain sizes and format, the scale bar and north
// arrow, zone offsets and colours, a denser snapshot doubling every mark, a wedge pointing east.

#include "workorder/WorkOrderFixture.h"

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/workorder/WorkOrderMaps.h"

#include <QDir>

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::testing;
using namespace orvane::WorkOrderPDF;

namespace {

bool near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
        std::abs(a.blue() - b.blue()) <= tolerance;
}

class MapsTest : public WorkOrderTest {
protected:
    static void save(const QImage& image, const char* name)
    {
        const QString folder = QDir::currentPath() + QStringLiteral("/screenshots/workorder");
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + QLatin1String(name));
    }

    QColor pixel(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(y)); }

    ManualRunner tasks; // shadows never arrive: the coverage maps have no heat image
    std::unique_ptr<CoverageSession> session;
};

TEST_F(MapsTest, PlainRouteMapOfAnEmptyPlanHasArrowScaleBarAndNoCredit)
{
    const WorkOrderPlan plan = WorkOrderPlan::make(*context, emptySite());
    const RouteRegion region = routeRegion(plan);
    EXPECT_DOUBLE_EQ(region.widthMeters, 60);
    EXPECT_DOUBLE_EQ(region.heightMeters, 45);
    const auto map = routeMapImage(*context, plan, nullptr);
    ASSERT_TRUE(map);
    save(map->image, "route-empty.png");
    EXPECT_EQ(map->image.size(), QSize(1400, 1050));
    EXPECT_EQ(map->image.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_TRUE(map->credit.isEmpty());
    const QColor background = grey(0.6);
    // Scale bar 711.2 px from x 39 at rows 1020 to 1026, in a white box 741.2 wide.
    EXPECT_TRUE(near(pixel(map->image, 45, 1023), Qt::black));
    EXPECT_TRUE(near(pixel(map->image, 745, 1023), Qt::black));
    EXPECT_TRUE(near(pixel(map->image, 755, 1023), Qt::white, 30));
    EXPECT_TRUE(near(pixel(map->image, 770, 1023), background));
    // North arrow: a black tip above the centre of a white disc at (1340, 60).
    EXPECT_TRUE(near(pixel(map->image, 1340, 45), Qt::black));
    EXPECT_TRUE(near(pixel(map->image, 1340, 84), Qt::white));
    EXPECT_TRUE(near(pixel(map->image, 1340, 95), background));
    // Nothing in the bottom-right corner where a credit would go.
    EXPECT_TRUE(near(pixel(map->image, 1300, 1035), background));
}

TEST_F(MapsTest, ZonesAreShiftedApartInTheirColours)
{
    const Live<Site> site = emptySite();
    for (const char* zone : {"Zone 1", "Zone 2", "Zone 3"})
        addRun(site, zone, {at(100, 200), at(300, 200)});
    const WorkOrderPlan plan = WorkOrderPlan::make(*context, site);
    const RouteRegion region = routeRegion(plan);
    EXPECT_NEAR(region.widthMeters, 240, 1e-6);
    EXPECT_NEAR(region.heightMeters, 180, 1e-6);
    const auto map = routeMapImage(*context, plan, nullptr);
    ASSERT_TRUE(map);
    save(map->image, "route-three-zones.png");
    EXPECT_TRUE(near(pixel(map->image, 700, 525 - 9), zonePalette()[0]));
    EXPECT_TRUE(near(pixel(map->image, 700, 525), zonePalette()[1]));
    EXPECT_TRUE(near(pixel(map->image, 700, 525 + 9), zonePalette()[2]));
    // 100 ft over 240 m of width: 177.8 px.
    EXPECT_TRUE(near(pixel(map->image, 39 + 176, 1023), Qt::black));
    EXPECT_TRUE(near(pixel(map->image, 39 + 180, 1023), Qt::white, 30));
}

TEST_F(MapsTest, DenserSnapshotDoublesEveryMark)
{
    const Live<Site> site = fairSite();
    const WorkOrderPlan plan = WorkOrderPlan::make(*context, site);
    SimMapSnapshotter one({SimMapSnapshotter::Answer{SimMapSnapshotter::Outcome::deliver, 1, QColor(40, 90, 40), {}}});
    SimMapSnapshotter two({SimMapSnapshotter::Answer{SimMapSnapshotter::Outcome::deliver, 2, QColor(40, 90, 40), {}}});
    const auto route1 = routeMapImage(*context, plan, &one);
    const auto route2 = routeMapImage(*context, plan, &two);
    ASSERT_TRUE(route1 && route2);
    save(route2->image, "route-2x.png");
    EXPECT_EQ(route2->image.size(), QSize(2800, 2100));
    const RouteRegion region = routeRegion(plan);
    const double bar = 30.48 / region.widthMeters * 1400;
    // The scale bar and the arrow at twice the size, on the snapshot's own colour.
    EXPECT_TRUE(near(pixel(route1->image, 39 + bar - 2, 1023), Qt::black));
    EXPECT_TRUE(near(pixel(route2->image, 78 + 2 * bar - 4, 2046), Qt::black));
    EXPECT_TRUE(near(pixel(route2->image, 2680, 90), Qt::black));
    EXPECT_TRUE(near(pixel(route2->image, 2680, 168), Qt::white));
    EXPECT_TRUE(near(pixel(route2->image, 2680, 190), QColor(40, 90, 40)));

    session = std::make_unique<CoverageSession>(*context, site, tasks);
    const auto cover1 = coverageMapImage(*context, *session, *site, &one);
    const auto cover2 = coverageMapImage(*context, *session, *site, &two);
    ASSERT_TRUE(cover1 && cover2);
    save(cover2->image, "coverage-2x.png");
    EXPECT_EQ(cover1->image.size(), QSize(1048, 699));
    EXPECT_EQ(cover2->image.width(), 2096);
    // Pole P6 (no horns, so no wedge over it) at frame (150, 250): a black dot inside a white
    // ring, the ring reaching 10u from the centre.
    auto dotAt = [&](const QImage& image, double u) {
        const QPointF c(150.0 / 600 * image.width(), 250.0 / 400 * image.height());
        return near(pixel(image, c.x(), c.y()), Qt::black) && near(pixel(image, c.x() + 7.5 * u, c.y()), Qt::white) &&
            !near(pixel(image, c.x() + 12 * u, c.y()), Qt::white);
    };
    EXPECT_TRUE(dotAt(cover1->image, 1.048));
    EXPECT_TRUE(dotAt(cover2->image, 2.096));
}

TEST_F(MapsTest, PlainCoverageMapWedgePointsEastForAim90)
{
    Site s = makeNewSite(std::nullopt, "Square", "", 40, -75, 200, 150);
    const Live<Site> site = context->insert(std::move(s));
    frame = siteGeoFrame(*site);
    horn(poleAt(site, "P", 100, 75), "h", nullptr, 90, 15);
    horn(poleAt(site, "Q", 30, 30), "off", nullptr, 180, 15, false);
    session = std::make_unique<CoverageSession>(*context, site, tasks);
    ASSERT_FALSE(session->heatmap());
    const auto map = coverageMapImage(*context, *session, *site, nullptr);
    ASSERT_TRUE(map);
    save(map->image, "coverage-plain.png");
    EXPECT_EQ(map->image.size(), QSize(1048, 786));
    EXPECT_TRUE(map->credit.isEmpty());
    const double u = 1.048;
    const double R = 1048.0 / 200 * 25;
    const QPointF c(524, 393);
    const QColor background = grey(0.55);
    EXPECT_TRUE(near(pixel(map->image, c.x() + 1.1 * R, c.y()), Qt::black));  // aim line east
    EXPECT_TRUE(near(pixel(map->image, c.x() - 1.1 * R, c.y()), background)); // nothing west
    EXPECT_TRUE(near(pixel(map->image, c.x(), c.y() + 0.8 * R), background)); // nor south
    const QColor inWedge = pixel(map->image, c.x() + 0.8 * R, c.y() + 0.3 * R);
    EXPECT_GT(inWedge.red(), background.red() + 20); // white at 0.25 over grey
    // The horn that is off gets no wedge; its pole still gets its dots.
    const QPointF q(30.0 / 200 * 1048, 30.0 / 150 * 786);
    EXPECT_TRUE(near(pixel(map->image, q.x(), q.y() + 0.8 * R), background));
    EXPECT_TRUE(near(pixel(map->image, q.x(), q.y()), Qt::black));
    EXPECT_TRUE(near(pixel(map->image, q.x() + 7.5 * u, q.y()), Qt::white));
}

TEST_F(MapsTest, SnapshotFailuresFallBackAndZeroWidthGivesNoImage)
{
    const Live<Site> site = fairSite();
    const WorkOrderPlan plan = WorkOrderPlan::make(*context, site);
    SimMapSnapshotter failing({SimMapSnapshotter::Answer{SimMapSnapshotter::Outcome::fail},
                               SimMapSnapshotter::Answer{SimMapSnapshotter::Outcome::deliverWithoutBitmap}});
    const auto failed = routeMapImage(*context, plan, &failing);
    const auto noBitmap = routeMapImage(*context, plan, &failing);
    ASSERT_TRUE(failed && noBitmap);
    EXPECT_EQ(failing.requests().size(), 2u);
    EXPECT_EQ(failing.requests()[0].widthPoints, 1400);
    EXPECT_EQ(failed->image.size(), QSize(1400, 1050));
    EXPECT_EQ(noBitmap->image, failed->image); // both plain grey with the frame projection
    EXPECT_TRUE(noBitmap->credit.isEmpty());

    // The local renderer names what it draws; a site without map data takes the plain path.
    LocalMapSnapshotter local(site->buildings, site->streets);
    const auto drawn = routeMapImage(*context, plan, &local);
    ASSERT_TRUE(drawn);
    save(drawn->image, "route-local.png");
    EXPECT_EQ(drawn->credit, LocalMapSnapshotter::credit());
    LocalMapSnapshotter none(emptyFeatureCollection(), QByteArray());
    EXPECT_FALSE(none.snapshot(SnapshotRequest{40, -75, 0.001, 0.001, 1400, 1050}));

    Site flat = makeNewSite(std::nullopt, "Flat", "", 40, -75, 0, 100);
    const Live<Site> zeroWidth = context->insert(std::move(flat));
    session = std::make_unique<CoverageSession>(*context, zeroWidth, tasks);
    EXPECT_FALSE(coverageMapImage(*context, *session, *zeroWidth, nullptr));
}

} // namespace

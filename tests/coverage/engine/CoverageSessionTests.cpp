// The coverage session over a store in memory: shadows worked out before poles take part,
// moved poles, reloads that outdate running shadow tasks, read-outs and the heat map.

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/model/store/StoreConnection.h"
#include "TestApplication.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace orvane;

namespace {

class CoverageSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = StoreConnection::open(StoreConnection::kInMemory);
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
        context = std::make_unique<ModelContext>(store->database());
        Site s = makeNewSite(std::nullopt, "Fair", "", 40, -75, 120, 100);
        // A 10 m square building east of the centre and a street along the north of the map.
        const GeoFrame f = siteGeoFrame(s);
        auto at = [&](double x, double y) {
            const auto c = f.coordinate(x, y);
            return nlohmann::json::array({c.lon, c.lat});
        };
        s.buildings = GeoJSON::featureCollectionData(
            {{"Polygon",
              nlohmann::json::array(
                  {nlohmann::json::array({at(80, 45), at(90, 45), at(90, 55), at(80, 55), at(80, 45)})}),
              nlohmann::json{{"osm_id", 1}}}});
        s.streets = GeoJSON::featureCollectionData({{"LineString", nlohmann::json::array({at(0, 20), at(120, 20)}),
                                                     nlohmann::json{{"highway", "residential"}}}});
        site = context->insert(std::move(s));
        frame = siteGeoFrame(*site);
    }

    Live<Pole> addPole(const std::string& label, double x, double y, bool future = false)
    {
        const auto c = frame.coordinate(x, y);
        const Live<Pole> pole =
            context->insert(Pole{QUuid::createUuid(), std::nullopt, label, c.lat, c.lon, 20, false, future});
        context->modify(pole, [&](Pole& p) { p.site = site->id; });
        return pole;
    }

    Live<Horn> addHorn(const Live<Pole>& pole, const std::string& label, double aimDeg, double tapW = 15)
    {
        const Live<Horn> horn = context->insert(
            Horn{QUuid::createUuid(), std::nullopt, std::nullopt, label, std::nullopt, aimDeg, 10, tapW, true});
        context->modify(horn, [&](Horn& h) { h.pole = pole->id; });
        return horn;
    }

    void movePole(const Live<Pole>& pole, double x, double y)
    {
        const auto c = frame.coordinate(x, y);
        context->modify(pole, [&](Pole& p) {
            p.lat = c.lat;
            p.lon = c.lon;
        });
    }

    std::unique_ptr<CoverageSession> open()
    {
        auto s = std::make_unique<CoverageSession>(*context, site, tasks);
        QObject::connect(s.get(), &CoverageSession::resultChanged, [this] { ++resultSignals; });
        QObject::connect(s.get(), &CoverageSession::pendingShadowsChanged, [this] { ++pendingSignals; });
        return s;
    }

    std::unique_ptr<StoreConnection> store;
    std::unique_ptr<ModelContext> context;
    Live<Site> site;
    GeoFrame frame;
    ManualRunner tasks;
    int resultSignals = 0;
    int pendingSignals = 0;
};

bool allZero(const std::vector<float>& levels)
{
    return std::all_of(levels.begin(), levels.end(), [](float l) { return l == 0.0f; });
}

} // namespace

TEST_F(CoverageSessionTest, PolesJoinTheEstimateAsTheirShadowsArrive)
{
    const auto p1 = addPole("P1", 30, 50);
    const auto p2 = addPole("P2", 60, 30);
    const auto future = addPole("P3", 100, 80, true);
    addHorn(p1, "Z1-1", 90);
    addHorn(p2, "Z1-2", 180, 7.5);
    addHorn(future, "Z2-1", 0);

    auto session = open();
    EXPECT_EQ(session->grid(), (CoverageGrid{120, 100, 1.0}));
    EXPECT_EQ(session->pendingShadows(), (std::set<QUuid>{p1->id, p2->id, future->id}));
    ASSERT_TRUE(session->result());
    EXPECT_TRUE(allZero(session->result()->levels));
    EXPECT_EQ(session->result()->loadW, 0);
    EXPECT_FALSE(session->heatmap());
    EXPECT_EQ(tasks.pendingCount(), 3u);

    tasks.runNext(); // P1's shadow
    EXPECT_EQ(session->pendingShadows().size(), 2u);
    EXPECT_EQ(session->result()->loadW, 15);
    ASSERT_EQ(session->horns().size(), 1u);
    EXPECT_EQ(session->horns()[0]->label, "Z1-1");
    EXPECT_TRUE(session->heatmap());

    tasks.runAll();
    EXPECT_TRUE(session->pendingShadows().empty());
    EXPECT_EQ(session->result()->loadW, 22.5); // the future pole's horn never counts
    EXPECT_EQ(session->horns().size(), 2u);
    EXPECT_EQ(session->engine()->poles().size(), 3u);
    EXPECT_TRUE(session->hasShadow(future->id));
    // The building hides the cells behind it from P1, which stands due west of it, and the
    // estimate has that shadow.
    const CellMask& shadow = *session->engine()->poleGeometry(0).shadow;
    EXPECT_EQ(shadow[50u * 120u + 100u], 1);
    EXPECT_EQ(shadow[70u * 120u + 100u], 0);
    EXPECT_NEAR(session->engine()->poles()[0].x, 30, 1e-6);
    EXPECT_NEAR(session->engine()->poles()[0].y, 50, 1e-6);
    EXPECT_DOUBLE_EQ(session->engine()->poles()[0].heightMeters, 20 * 0.3048);
    EXPECT_GT(pendingSignals, 0);
    EXPECT_GT(resultSignals, 0);

    // A change of crowd noise keeps the engine.
    const CoverageEngine* engine = session->engine();
    context->modify(site, [](Site& s) { s.ambientDB = 60; });
    session->recompute();
    EXPECT_EQ(session->engine(), engine);
}

TEST_F(CoverageSessionTest, AMovedPoleWaitsForTheShadowOfWhereItEndsUp)
{
    const auto p1 = addPole("P1", 30, 50);
    const auto p2 = addPole("P2", 60, 30);
    addHorn(p1, "Z1-1", 90);
    addHorn(p2, "Z1-2", 180, 7.5);
    auto session = open();
    tasks.runAll();
    ASSERT_EQ(session->result()->loadW, 22.5);

    movePole(p1, 35, 50);
    session->recompute();
    EXPECT_EQ(session->pendingShadows(), std::set<QUuid>{p1->id});
    EXPECT_EQ(session->result()->loadW, 7.5); // P1 is out until its shadow arrives
    movePole(p1, 40, 50);
    session->recompute();
    EXPECT_EQ(tasks.pendingCount(), 1u); // still the one task

    const int estimatesBefore = resultSignals;
    tasks.runNext(); // made for 35 m: dropped, and a task for 40 m follows; nothing to estimate
    EXPECT_EQ(resultSignals, estimatesBefore);
    EXPECT_EQ(session->result()->loadW, 7.5);
    EXPECT_EQ(session->pendingShadows(), std::set<QUuid>{p1->id});
    ASSERT_EQ(tasks.pendingCount(), 1u);
    tasks.runNext();
    EXPECT_TRUE(session->pendingShadows().empty());
    EXPECT_EQ(session->result()->loadW, 22.5);

    // A deleted pole's late shadow is dropped too.
    movePole(p2, 61, 30);
    session->recompute();
    context->remove(p2);
    tasks.runAll();
    EXPECT_TRUE(session->pendingShadows().empty());
    EXPECT_EQ(session->result()->loadW, 15);
}

TEST_F(CoverageSessionTest, BackgroundEstimatesRunTheNewestRequestAndEndEqualToAFreshOne)
{
    using Detail = CoverageSession::Detail;
    const auto p1 = addPole("P1", 30, 50);
    const auto p2 = addPole("P2", 60, 30);
    const auto h1 = addHorn(p1, "Z1-1", 90);
    addHorn(p2, "Z1-2", 180, 7.5);
    ManualRunner estimates;
    CoverageSession session(*context, site, tasks, estimates);
    tasks.runAll();
    estimates.runAll();
    ASSERT_EQ(session.result()->loadW, 22.5);

    // A horn turned step by step while the estimates lag: one runs, the newest request waits.
    int published = 0;
    QObject::connect(&session, &CoverageSession::resultChanged, [&] { ++published; });
    for (double aim : {100.0, 110.0, 120.0, 130.0}) {
        context->modify(h1, [&](Horn& h) { h.aimDeg = aim; });
        session.recomputeInBackground(Detail::coarse);
    }
    EXPECT_EQ(estimates.pendingCount(), 1u);
    estimates.runNext(); // the first step's, shown; then the last step's starts
    EXPECT_EQ(published, 1);
    ASSERT_EQ(estimates.pendingCount(), 1u);
    estimates.runNext();
    EXPECT_EQ(published, 2);
    // The coarse picture repeats each worked-out row in the two below it.
    const auto& coarse = session.result()->levels;
    EXPECT_TRUE(std::equal(coarse.begin(), coarse.begin() + 120, coarse.begin() + 120));
    EXPECT_FALSE(std::equal(coarse.begin(), coarse.begin() + 120, coarse.begin() + 3 * 120));

    // The rest: the full estimate. Asking again for what is shown runs nothing.
    session.recomputeInBackground(Detail::full);
    estimates.runAll();
    session.recomputeInBackground(Detail::coarse);
    session.recomputeInBackground(Detail::full);
    EXPECT_EQ(estimates.pendingCount(), 0u);
    EXPECT_EQ(published, 3);

    // The values equal those of a session opened on the layout as it ends.
    CoverageSession fresh(*context, site, tasks);
    tasks.runAll();
    EXPECT_EQ(session.result(), fresh.result());
    EXPECT_EQ(session.heatmap(), fresh.heatmap());
    const auto reading = frame.coordinate(45, 60);
    EXPECT_EQ(session.levelAt(reading.lat, reading.lon), fresh.levelAt(reading.lat, reading.lon));

    // An estimate still running when the map data is read again is dropped.
    context->modify(h1, [&](Horn& h) { h.aimDeg = 140; });
    session.recomputeInBackground(Detail::full);
    session.reload();
    const auto afterReload = session.result();
    estimates.runAll();
    tasks.runAll();
    estimates.runAll();
    EXPECT_NE(session.result(), afterReload);
    EXPECT_EQ(session.result()->loadW, 22.5);
}

// A dropped pole: the estimates asked for while its shadow is on the way are coarse, and the
// full one follows the shadow, so the colours settle on a fresh estimate with one full pass.
TEST_F(CoverageSessionTest, BackgroundEstimatesStayCoarseUntilTheShadowsAreIn)
{
    using Detail = CoverageSession::Detail;
    const auto p1 = addPole("P1", 30, 50);
    const auto p2 = addPole("P2", 60, 30);
    addHorn(p1, "Z1-1", 90);
    addHorn(p2, "Z1-2", 180, 7.5);
    ManualRunner estimates;
    CoverageSession session(*context, site, tasks, estimates);
    tasks.runAll();
    estimates.runAll();
    const auto coarse = [&] {
        const auto& levels = session.result()->levels;
        return std::equal(levels.begin(), levels.begin() + 120, levels.begin() + 120);
    };
    ASSERT_FALSE(coarse());

    movePole(p1, 40, 50);
    session.recomputeInBackground(Detail::full);
    estimates.runAll();
    EXPECT_TRUE(coarse());
    EXPECT_EQ(session.result()->loadW, 7.5);
    tasks.runAll(); // the shadow: the full estimate
    estimates.runAll();
    EXPECT_FALSE(coarse());
    CoverageSession fresh(*context, site, tasks);
    tasks.runAll();
    EXPECT_EQ(session.result(), fresh.result());

    // A shadow dropped with none left on the way asks for the full picture too.
    movePole(p2, 65, 30);
    session.recomputeInBackground(Detail::full);
    estimates.runAll();
    EXPECT_TRUE(coarse());
    context->remove(p2);
    tasks.runAll();
    estimates.runAll();
    EXPECT_FALSE(coarse());
    EXPECT_EQ(session.result()->loadW, 15);
}

// The pole dropped while a coarse estimate is worked out: when its shadow arrives, the coarse
// one is stopped and never shown, and the full one follows at once.
TEST_F(CoverageSessionTest, ACoarseEstimateOvertakenByTheShadowIsDropped)
{
    using Detail = CoverageSession::Detail;
    const auto p1 = addPole("P1", 30, 50);
    const auto p2 = addPole("P2", 60, 30);
    addHorn(p1, "Z1-1", 90);
    addHorn(p2, "Z1-2", 180, 7.5);
    ManualRunner estimates;
    CoverageSession session(*context, site, tasks, estimates);
    tasks.runAll();
    estimates.runAll();
    int published = 0;
    QObject::connect(&session, &CoverageSession::resultChanged, [&] { ++published; });

    movePole(p1, 40, 50);
    session.recomputeInBackground(Detail::full); // coarse: the shadow is on its way
    ASSERT_EQ(estimates.pendingCount(), 1u);
    tasks.runAll(); // the shadow comes while the coarse one runs
    estimates.runNext();
    EXPECT_EQ(published, 0) << "the coarse estimate was shown";
    ASSERT_EQ(estimates.pendingCount(), 1u);
    estimates.runNext();
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(session.estimating());
    CoverageSession fresh(*context, site, tasks);
    tasks.runAll();
    EXPECT_EQ(session.result(), fresh.result());
    EXPECT_EQ(session.heatmap(), fresh.heatmap());
}

TEST_F(CoverageSessionTest, ShadowsFromBeforeAReloadAreNeverUsed)
{
    const auto p1 = addPole("P1", 30, 50);
    addHorn(p1, "Z1-1", 90);
    auto session = open();
    ASSERT_EQ(tasks.pendingCount(), 1u);

    struct Case {
        const char* what;
        double span;
    };
    for (const Case c : {Case{"same grid, new map data", 120}, Case{"a larger map", 160}}) {
        // The map changes while the shadow is worked out from the old outlines.
        context->modify(site, [&](Site& s) {
            s.spanMeters = c.span;
            s.buildings = GeoJSON::emptyCollection();
        });
        session->reload();
        EXPECT_EQ(session->pendingShadows(), std::set<QUuid>{p1->id}) << c.what;
        EXPECT_EQ(tasks.pendingCount(), 1u) << c.what; // no second task for the pole
        tasks.runNext();                               // the old task: its mask is dropped and the pole asked again
        EXPECT_EQ(session->result()->loadW, 0) << c.what;
        ASSERT_EQ(tasks.pendingCount(), 1u) << c.what;
        tasks.runNext();
        EXPECT_EQ(session->result()->loadW, 15) << c.what;
        EXPECT_EQ(session->result()->levels.size(), std::size_t(c.span) * 100u) << c.what;
        // The new shadow was made without the building.
        const auto behind = frame.coordinate(100.5, 50.5);
        EXPECT_TRUE(session->levelAt(behind.lat, behind.lon)) << c.what;
        movePole(p1, 30 + c.span / 100, 50); // start the next round with a task in flight
        session->recompute();
    }
}

TEST_F(CoverageSessionTest, AClosedSessionGetsNothing)
{
    const auto p1 = addPole("P1", 30, 50);
    addHorn(p1, "Z1-1", 90);
    auto session = open();
    session.reset();
    EXPECT_NO_FATAL_FAILURE(tasks.runAll());

    // Nor does a session whose site has left the store.
    auto other = open();
    context->remove(site);
    tasks.runAll();
    EXPECT_EQ(other->pendingShadows().size(), 1u);
}

TEST_F(CoverageSessionTest, ReadingsAndOutsideCount)
{
    const auto p1 = addPole("P1", 30, 50);
    addHorn(p1, "Z1-1", 90);
    auto session = open();
    // Before the shadow arrives the result holds no horn: 0 dB and no label.
    const auto early = session->levelAt(40, -75);
    ASSERT_TRUE(early);
    EXPECT_EQ(early->levelDB, 0);
    EXPECT_FALSE(early->hornLabel);
    tasks.runAll();

    const auto west = frame.coordinate(-0.4, 20.5);
    const auto farWest = frame.coordinate(-1.2, 20.5);
    const auto reading = session->levelAt(west.lat, west.lon);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->levelDB, double(session->result()->levels[20u * 120u + 0u]));
    EXPECT_DOUBLE_EQ(reading->aboveAmbientDB, reading->levelDB - 72);
    EXPECT_EQ(reading->hornLabel, "Z1-1");
    EXPECT_TRUE(reading->isStreet);
    EXPECT_FALSE(reading->isBuilding);
    EXPECT_FALSE(session->levelAt(farWest.lat, farWest.lon));
    const auto inside = frame.coordinate(85, 50);
    EXPECT_TRUE(session->levelAt(inside.lat, inside.lon)->isBuilding);

    EXPECT_EQ(session->outsideCount(), 0);
    addPole("Edge", 119.999, 99.999); // just inside the corner
    addPole("Out", 121, 50);
    const auto a = frame.coordinate(-5, 10);
    const auto b = frame.coordinate(-6, 12);
    const auto c = frame.coordinate(10, 10);
    const Live<WireRun> run = context->insert(
        makeWireRun(QUuid::createUuid(), std::nullopt, {{a.lat, a.lon}, {b.lat, b.lon}, {c.lat, c.lon}}, 12, 0));
    context->modify(run, [&](WireRun& r) { r.site = site->id; });
    context->modify(site, [&](Site& s) {
        s.headEndLat = a.lat;
        s.headEndLon = a.lon;
    });
    EXPECT_EQ(session->outsideCount(), 3);
}

TEST_F(CoverageSessionTest, AMapTooLargeIsRefusedWithAMessage)
{
    addHorn(addPole("P1", 30, 50), "Z1-1", 90);
    context->modify(site, [](Site& s) {
        s.spanMeters = 5000;
        s.spanNorthSouthMeters = 5000;
    });
    auto session = open();
    EXPECT_FALSE(session->gridProblem().empty());
    EXPECT_NE(session->gridProblem().find("too large"), std::string::npos) << session->gridProblem();
    EXPECT_FALSE(session->result());
    EXPECT_EQ(tasks.pendingCount(), 0u);
    // Back to a workable size, the estimate returns.
    context->modify(site, [](Site& s) {
        s.spanMeters = 120;
        s.spanNorthSouthMeters = 100;
    });
    session->reload();
    EXPECT_TRUE(session->gridProblem().empty());
    tasks.runAll();
    EXPECT_EQ(session->result()->loadW, 15);
    EXPECT_TRUE(coverageGridOf(GeoFrame{40, -75, 4096, 4096, 1.0}).has_value());
    EXPECT_FALSE(coverageGridOf(GeoFrame{40, -75, 4097, 4096, 1.0}).has_value());
}

TEST(CoverageHeatmap, BandsFadeAtTheEdgesAndBuildingsStayClear)
{
    constexpr int w = 70, h = 70;
    std::vector<float> levels(w * h, 80.0f); // "clear" against 72 dB: 92, 201, 127, 140
    CellMask buildings(w * h, 0);
    buildings[35 * w + 35] = 1;
    levels[35 * w + 36] = 60.0f; // lost: 20, 26, 34, 120
    const auto image = CoverageSession::heatmapImage(levels, w, h, buildings, 15, 1.0, 72);
    ASSERT_TRUE(image);
    auto pixel = [&](int col, int row) {
        const std::uint8_t* p = image->rgba.data() + (std::size_t(row) * w + std::size_t(col)) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(35, 35), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(36, 35), (std::array<int, 4>{20 * 120 / 255, 26 * 120 / 255, 34 * 120 / 255, 120}));
    // The corner: alpha round(140 x 0.5 / 30) = 2; one cell in: round(140 x 1.5 / 30) = 7.
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{92 * 2 / 255, 201 * 2 / 255, 127 * 2 / 255, 2}));
    EXPECT_EQ(pixel(1, 1)[3], 7);
    EXPECT_EQ(pixel(69, 40)[3], 2);
    EXPECT_EQ(pixel(30, 30)[3], 140);
    EXPECT_FALSE(CoverageSession::heatmapImage(levels, w, h, buildings, 0, 1.0, 72));
    EXPECT_FALSE(CoverageSession::heatmapImage(std::vector<float>(5), w, h, buildings, 15, 1.0, 72));
}

TEST_F(CoverageSessionTest, CoverageHornsInPoleAndLabelOrder)
{
    HornModel model = defaultHornModel();
    model.sensitivityDB = 100;
    model.hCoverageDeg = 40;
    model.vCoverageDeg = 30;
    const Live<HornModel> narrow = context->insert(model);
    const auto b = addPole("B", 10, 10);
    const auto a = addPole("A", 20, 10, true); // future: no horns, but it keeps index 0
    const auto c = addPole("C", 30, 10);
    addHorn(c, "C-2", 0);
    const auto c1 = addHorn(c, "C-1", 45, 7.5);
    context->modify(c1, [&](Horn& h) { h.model = narrow->id; });
    addHorn(a, "A-1", 0);
    addHorn(b, "B-1", 270);
    auto horns = coverageHorns(*context, *site);
    ASSERT_TRUE(horns);
    std::vector<std::string> labels;
    for (const auto& [horn, coverage] : *horns)
        labels.push_back(horn->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"B-1", "C-1", "C-2"}));
    EXPECT_EQ((*horns)[0].second, (CoverageHorn{1, 270, 10, 15, 108, 90, 60, true}));
    EXPECT_EQ((*horns)[1].second, (CoverageHorn{2, 45, 10, 7.5, 100, 40, 30, true}));
    EXPECT_EQ((*horns)[2].second.pole, 2);
}

TEST_F(CoverageSessionTest, ShadowsWorkedOutOnThePoolArriveOnTheMainThread)
{
    orvane::testing::application();
    for (int i = 0; i < 4; ++i)
        addHorn(addPole("P" + std::to_string(i), 20 + 20 * i, 30), "H" + std::to_string(i), 90);
    ThreadPoolRunner pool;
    CoverageSession session(*context, site, pool);
    EXPECT_EQ(session.pendingShadows().size(), 4u);
    // The bound only keeps a broken build from hanging.
    EXPECT_TRUE(QTest::qWaitFor([&] { return session.pendingShadows().empty(); }, 30000));
    EXPECT_EQ(session.result()->loadW, 60);
    EXPECT_EQ(session.horns().size(), 4u);
}

TEST_F(CoverageSessionTest, LevelsOfTheSiteMatchTheModel)
{
    // Horns without a model: 108 dB, 90 by 60 degrees; poles 20 ft, listeners 5 ft, 12 dB behind
    // buildings. The expected levels are worked out by hand from the model.
    const auto p1 = addPole("P1", 30, 50);
    const auto p2 = addPole("P2", 60, 30);
    addHorn(p1, "East", 90);
    addHorn(p2, "South", 180, 7.5);
    auto session = open();
    auto levelAt = [&](double x, double y) {
        const auto c = frame.coordinate(x, y);
        return session->levelAt(c.lat, c.lon);
    };
    tasks.runNext(); // P1 alone
    EXPECT_NEAR(levelAt(60.5, 50.5)->levelDB, 89.6609, 2e-3);
    EXPECT_NEAR(levelAt(100.5, 50.5)->levelDB, 69.8292, 2e-3) << "behind the building";
    tasks.runNext();
    const auto both = levelAt(60.5, 50.5);
    EXPECT_NEAR(both->levelDB, 92.8694, 2e-3);
    EXPECT_EQ(both->hornLabel, "South"); // 90.05 dB against 89.66
}

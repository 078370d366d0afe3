// One drag step on the venue map of a large site (200 poles with 300 horns, 50 wire runs): the
// canvas scene rebuilt from the store, the drag applied and the canvas painted at 1280 x 800;
// the same step with the coverage overlay under it; and the whole map widget's step (a mouse
// move to the canvas, then the background drawn from the site's buildings and streets, the
// overlay and the canvas). Goal: under 16 ms, one frame at 60 Hz.
//
// The planner's drag of a pole as the operator makes it: the page moves the pole and asks for
// the coverage (on the worker threads), the map widget shows the step and whatever estimate came
// back. Goal: 30 frames/s or more ("fps"; the anchor "fps_without_estimate" is the map widget's
// step alone, measured in the same run), and the map painted with the final estimate within
// 0.2 s of the release ("catch_up_ms", the median of seven drops, with "catch_up_ms_min" and
// "catch_up_ms_max": the dropped pole's shadow, the full estimate, the overlay and a paint).

#include "bench/BenchSite.h"

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/engine/CoverageSettling.h"
#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/CanvasPointer.h"
#include "Orvane/coverage/ui/CanvasSceneBuilder.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"
#include "Orvane/coverage/ui/MapViewport.h"
#include "Orvane/coverage/ui/views/CoverageMapBinding.h"
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"
#include "Orvane/coverage/ui/views/CoveragePainting.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace orvane;

struct MapVenue : bench::BenchSite {
    CoverageOverlayContent overlay;
    MapViewport viewport;
    QUuid dragged;
    QByteArray buildings, streets;
};

MapVenue& mapVenue()
{
    static MapVenue* v = [] {
        bench::guiApplication();
        auto* out = new MapVenue;
        out->insertSite();
        // 20 × 10 poles, every other one with two horns, zones by column.
        for (int i = 0; i < 200; ++i) {
            const std::string zone = "Zone " + std::to_string(1 + (i % 20) / 4);
            const Live<Pole> pole =
                out->addPole("P" + std::to_string(i), out->at(20 + (i % 20) * 28, 20 + (i / 20) * 38), 20);
            if (i == 105)
                out->dragged = pole->id;
            for (int h = 0; h < (i % 2 ? 2 : 1); ++h)
                out->addHorn(pole,
                             Horn{QUuid::createUuid(), std::nullopt, std::nullopt,
                                  "Z" + std::to_string(i) + "-" + std::to_string(h + 1), zone,
                                  double((i * 37 + h * 180) % 360), 10, 15, true});
        }
        // 50 runs of 5 corners along the rows of poles.
        for (int r = 0; r < 50; ++r) {
            std::vector<GeoPoint> path;
            for (int k = 0; k < 5; ++k)
                path.push_back(out->at(20 + ((r % 4) * 5 + k) * 28, 20 + (r / 4 % 10) * 38));
            out->addRun(makeWireRun(QUuid::createUuid(), "Zone " + std::to_string(1 + r % 5), path, 14, 25));
        }
        const GeoFrame& frame = out->frame;
        (void)out->context->save();
        // A heat image of the whole frame in the five band colours, and 60 building outlines.
        HeatmapImage heat{600, 400, std::vector<std::uint8_t>(600 * 400 * 4)};
        for (std::size_t i = 0; i < 600 * 400; ++i) {
            const BandColor c = coverageBandColors()[(i / 600 / 40 + i % 600 / 60) % 5];
            const double a = c.a / 255.0;
            heat.rgba[4 * i] = std::uint8_t(c.r * a);
            heat.rgba[4 * i + 1] = std::uint8_t(c.g * a);
            heat.rgba[4 * i + 2] = std::uint8_t(c.b * a);
            heat.rgba[4 * i + 3] = c.a;
        }
        auto outlines = std::make_shared<std::vector<Outline>>();
        std::vector<GeoJSON::FeatureToWrite> buildings, streets;
        const auto lonLat = [&](double x, double y) {
            const GeoPoint p = out->at(x, y);
            return nlohmann::json::array({p.lon, p.lat});
        };
        for (int i = 0; i < 60; ++i) {
            const double x = 30 + (i % 12) * 48, y = 30 + (i / 12) * 75;
            outlines->push_back({{x, y}, {x + 20, y}, {x + 20, y + 14}, {x, y + 14}});
            buildings.push_back(
                {"Polygon",
                 nlohmann::json::array({nlohmann::json::array(
                     {lonLat(x, y), lonLat(x + 20, y), lonLat(x + 20, y + 14), lonLat(x, y + 14), lonLat(x, y)})}),
                 nlohmann::json{{"building", "yes"}}});
        }
        for (int k = 0; k < 10; ++k)
            streets.push_back(
                {"LineString",
                 k < 5 ? nlohmann::json::array({lonLat(0, 40 + k * 80), lonLat(600, 40 + k * 80)})
                       : nlohmann::json::array({lonLat(60 + (k - 5) * 120, 0), lonLat(60 + (k - 5) * 120, 400)}),
                 nlohmann::json{{"highway", "residential"}}});
        out->buildings = GeoJSON::featureCollectionData(buildings);
        out->streets = GeoJSON::featureCollectionData(streets);
        out->context->modify(out->site, [&](Site& s) {
            s.buildings = out->buildings;
            s.streets = out->streets;
        });
        (void)out->context->save();
        out->overlay = {heatmapToImage(heat), std::move(outlines), frame};
        out->viewport.setSize({1280, 800});
        out->viewport.fit(frame.bounds());
        return out;
    }();
    return *v;
}

// A step of a pole drag: the page's newest scene, the held grab applied, the canvas painted.
void dragStep(benchmark::State& state, bool wholeMap)
{
    MapVenue& v = mapVenue();
    FakeClock clock;
    CanvasPointer pointer(clock);
    pointer.setMap(&v.viewport);
    CanvasPainter painter;
    QImage image(1280, 800, QImage::Format_ARGB32_Premultiplied);
    SceneInputs inputs;
    inputs.selectedPole = v.dragged;
    pointer.setScene(makeScene(*v.context, *v.site, {}, inputs));
    const QPointF start = v.viewport.pointFor(pointer.scene().pole(v.dragged)->coordinate);
    if (!pointer.press(start))
        state.SkipWithError("the dragged pole is not under the pointer");
    SceneCache cache;
    ScaledHeatImage scaled;
    int step = 0;
    for (auto _ : state) {
        pointer.setScene(makeScene(*v.context, *v.site, {}, inputs, &cache));
        clock.advance(std::chrono::milliseconds(16));
        benchmark::DoNotOptimize(pointer.drag(start + QPointF(4 + step % 40, 2)));
        ++step;
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::darkGray);
        if (wholeMap)
            paintCoverageOverlay(p, v.viewport, v.overlay, &scaled);
        painter.paint(p, pointer.displayedScene(), MapTool::select, pointer.geometry());
    }
}

void BM_CoverageMapDragStep(benchmark::State& state)
{
    dragStep(state, false);
}
BENCHMARK(BM_CoverageMapDragStep)->Unit(benchmark::kMillisecond);

void BM_CoverageMapDragStepWithOverlay(benchmark::State& state)
{
    dragStep(state, true);
}
BENCHMARK(BM_CoverageMapDragStepWithOverlay)->Unit(benchmark::kMillisecond);

// The map widget's step as an operator's drag makes it: the move reaches the canvas through the
// widget, then the widget paints all three layers.
void BM_CoverageMapWidgetDragStep(benchmark::State& state)
{
    MapVenue& v = mapVenue();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("the widget needs a QApplication");
        return;
    }
    FakeClock clock;
    CoverageMapWidget map(clock);
    auto tiles = std::make_shared<LocalMapTiles>();
    tiles->setMapData(v.buildings, v.streets);
    map.setTileSource(tiles);
    map.resize(1280, 800);
    map.setOverlay(v.overlay);
    SceneInputs inputs;
    inputs.selectedPole = v.dragged;
    SceneCache cache;
    map.setScene(makeScene(*v.context, *v.site, {}, inputs, &cache));
    benchmark::DoNotOptimize(map.renderLayers()); // the tiles and the layer under the canvas
    const QPointF start = map.viewport().pointFor(map.pointer().scene().pole(v.dragged)->coordinate);
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, map.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    if (!map.pointer().holding())
        state.SkipWithError("the dragged pole is not under the pointer");
    // The widget paints as into its window's backing store: one image kept between frames.
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        map.setScene(makeScene(*v.context, *v.site, {}, inputs, &cache));
        clock.advance(std::chrono::milliseconds(16));
        send(QEvent::MouseMove, start + QPointF(4 + step % 40, 2), Qt::LeftButton);
        ++step;
        map.render(&image);
    }
    send(QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_CoverageMapWidgetDragStep)->Unit(benchmark::kMillisecond);

// The application's side of the planner for the benchmark: the venue's store, the event loop's
// executor and the shared worker threads. No map data is fetched.
class BenchHost final : public CoverageHost {
public:
    explicit BenchHost(MapVenue& venue) : venue_(venue) { }
    ModelContext& context() override { return *venue_.context; }
    void save() override { (void)venue_.context->save(); }
    const Clock& clock() override { return clock_; }
    MainExecutor& executor() override { return executor_; }
    BackgroundRunner& runner() override { return sharedBackgroundRunner(); }
    MapDataTransport& mapData() override { return transport_; }
    QUrl mapDataEndpoint() override { return {}; }
    Defaults& defaults() override { return defaults_; }
    void showToast(const QString&) override { }
    void setCoverageFiles(std::optional<CoverageFileActions>) override { }
    std::optional<QUuid> currentProfileID() override { return std::nullopt; }

private:
    struct NoTransport final : MapDataTransport {
        std::unique_ptr<MapDataExchange> send(const MapDataRequest&, MapDataReplyHandlers) override { return nullptr; }
    };
    MapVenue& venue_;
    SystemClock clock_;
    QtMainExecutor executor_;
    NoTransport transport_;
    QTemporaryDir folder_;
    Defaults defaults_{std::filesystem::path(folder_.path().toStdString()) / "defaults.json"};
};

// Runs the event loop until the session has its shadows and no estimate runs; the
// milliseconds that took, or -1 after 20 s.
double settleMilliseconds(CoverageSession& session)
{
    QElapsedTimer timer;
    timer.start();
    return waitUntilSettled(session, std::chrono::seconds(20)) ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

void BM_PlannerPoleDrag(benchmark::State& state)
{
    MapVenue& v = mapVenue();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("the widget needs a QApplication");
        return;
    }
    BenchHost host(v);
    CoveragePageModel page(host, v.site);
    FakeClock clock;
    CoverageMapWidget map(clock);
    auto tiles = std::make_shared<LocalMapTiles>();
    map.setTileSource(tiles);
    map.resize(1280, 800);
    bindCoverageMap(map, page);
    if (settleMilliseconds(page.session()) < 0) {
        state.SkipWithError("the shadows never came");
        return;
    }
    page.setSelection({v.dragged, std::nullopt});
    const auto poles = polesOf(*v.context, v.site->id);
    const auto found = std::ranges::find(*poles, v.dragged, [](const Live<Pole>& p) { return p->id; });
    if (found == poles->end()) {
        state.SkipWithError("the dragged pole is not on the site");
        return;
    }
    const Live<Pole> pole = *found;
    const GeoPoint start{pole->lat, pole->lon};
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);

    // The anchor: the map widget's step alone (its scene from the store and a full paint).
    SceneInputs inputs;
    inputs.selectedPole = v.dragged;
    QElapsedTimer anchor;
    anchor.start();
    constexpr int kAnchorSteps = 30;
    for (int i = 0; i < kAnchorSteps; ++i) {
        map.refreshScene(*v.context, *v.site, page.session(), inputs);
        map.render(&image);
    }
    const double anchorMs = double(anchor.nsecsElapsed()) / 1e6 / kAnchorSteps;

    // The drag: each frame one move of the hand, what the event loop has for the page, a paint.
    int step = 0;
    GeoPoint at = start;
    QElapsedTimer frames;
    frames.start();
    for (auto _ : state) {
        at = GeoPoint{start.lat + 0.000004 * (step % 50), start.lon + 0.000005 * (step % 50)};
        page.onMovePole(v.dragged, at, false);
        QCoreApplication::processEvents();
        map.render(&image);
        ++step;
    }
    const double frameMs = double(frames.nsecsElapsed()) / 1e6 / std::max(1, step);

    // Drops, then the colours catching up: from the release of the pole until the map has been
    // painted with the final estimate (the dropped pole's shadow and the full estimate, the
    // widget's overlay from it, a paint). Seven drops, each a little further from the start.
    std::vector<double> catchUps;
    for (int drop = 1; drop <= 7; ++drop) {
        const GeoPoint to{start.lat + 0.00002 * drop, start.lon - 0.00003 * drop};
        page.onMovePole(v.dragged, to, false);
        QCoreApplication::processEvents();
        QElapsedTimer release;
        release.start();
        page.onMovePole(v.dragged, to, true);
        if (settleMilliseconds(page.session()) < 0)
            break;
        QCoreApplication::processEvents(); // what the session's last signals asked of the widget
        map.render(&image);
        catchUps.push_back(double(release.nsecsElapsed()) / 1e6);
    }
    page.onMovePole(v.dragged, start, true); // back where it stood, for the next run
    settleMilliseconds(page.session());
    std::ranges::sort(catchUps);

    state.counters["fps"] = 1000.0 / frameMs;
    state.counters["fps_without_estimate"] = 1000.0 / anchorMs;
    if (catchUps.size() < 7) {
        state.SkipWithError("the estimate did not settle after a drop");
        return;
    }
    state.counters["catch_up_ms"] = catchUps[catchUps.size() / 2];
    state.counters["catch_up_ms_min"] = catchUps.front();
    state.counters["catch_up_ms_max"] = catchUps.back();
}
BENCHMARK(BM_PlannerPoleDrag)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();

} // namespace

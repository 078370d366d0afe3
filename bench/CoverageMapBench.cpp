// One drag step on the venue map of a large site (200 poles with 300 horns, 50 wire runs): the
// canvas scene rebuilt from the store, the drag applied and the canvas painted at 1280 x 800;
// the same step with the coverage overlay under it; and the whole map widget's step (a mouse
// move to the canvas, then the background drawn from the site's buildings and streets, the
// overlay and the canvas). Goal: under 16 ms, one frame at 60 Hz.

#include "bench/BenchSite.h"

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/CanvasPointer.h"
#include "Orvane/coverage/ui/CanvasSceneBuilder.h"
#include "Orvane/coverage/ui/MapViewport.h"
#include "Orvane/coverage/ui/views/CoverageMapWidget.h"
#include "Orvane/coverage/ui/views/CoveragePainting.h"
#include "Orvane/coverage/ui/views/LocalMapTiles.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace orvane;

struct MapVenue : bench::BenchSite {
    CoverageOverlayContent overlay;
    MapViewport viewport;
    QUuid dragged;
    QByteArray buildings, streets;
};

MapVenue& venue()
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
    MapVenue& v = venue();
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
    MapVenue& v = venue();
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

} // namespace

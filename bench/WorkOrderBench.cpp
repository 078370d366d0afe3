// The work order export of a 600 m x 400 m venue with 100 poles on 6 zones: the plan, the
// route map over the local renderer's streets and buildings, the coverage map with its heat
// image, and the two rendering passes of the PDF. Goal: under 2 s.

#include "bench/BenchSite.h"

#include "Orvane/base/Async.h"
#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/workorder/WorkOrderExport.h"
#include "Orvane/workorder/WorkOrderMaps.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace orvane;

// Builds one synthetic venue and times the work order export on it, first as a whole and then part
// by part. The venue is made on the first call to workOrderVenue and shared by both benchmarks, so
// its cost stays outside the timed loops. Its streets, buildings and head end go into the draft
// before insertSite, then the runs, poles and horns are added, and the coverage session is created
// last over the result. Each benchmark hands the site's own streets and buildings to a local
// snapshotter, which the map images are drawn with.
struct WorkOrderVenue : bench::BenchSite {
    // Declared before the session that is built with it, so it would be destroyed after it.
    InlineRunner tasks;
    std::unique_ptr<CoverageSession> session;
};

WorkOrderVenue& workOrderVenue()
{
    // Held by pointer and never deleted, so no destructor of the venue runs at exit.
    static WorkOrderVenue* v = [] {
        bench::guiApplication();
        auto* out = new WorkOrderVenue;
        auto json = [&](double x, double y) {
            // GeoJSON positions put longitude first, the reverse of the usual spoken order.
            const GeoPoint p = out->at(x, y);
            return nlohmann::json::array({p.lon, p.lat});
        };
        std::vector<GeoJSON::FeatureToWrite> streets;
        std::vector<GeoJSON::FeatureToWrite> buildings;
        for (int i = 0; i < 8; ++i)
            streets.push_back({"LineString", nlohmann::json::array({json(0, 40 + i * 45), json(600, 40 + i * 45)}),
                               nlohmann::json{{"highway", i == 3 ? "primary" : "residential"}}});
        // Twelve columns by five rows: building 13 has its corner at x 68, y 90. The ring repeats
        // its first corner because a GeoJSON polygon must be closed.
        for (int i = 0; i < 60; ++i) {
            const double x = 20 + (i % 12) * 48;
            const double y = 10 + (i / 12) * 80;
            buildings.push_back(
                {"Polygon",
                 nlohmann::json::array({nlohmann::json::array(
                     {json(x, y), json(x + 25, y), json(x + 25, y + 20), json(x, y + 20), json(x, y)})}),
                 nlohmann::json::object()});
        }
        Site& s = out->draft;
        s.streets = GeoJSON::featureCollectionData(streets);
        s.buildings = GeoJSON::featureCollectionData(buildings);
        const GeoPoint head = out->at(300, 200);
        s.headEndLat = head.lat;
        s.headEndLon = head.lon;
        out->insertSite();
        // Zones fan out from the head end at (300, 200): odd ones towards higher x, even ones
        // towards lower x, with slopes of -0.6, 0 and 0.6 by pairs.
        for (int zone = 0; zone < 6; ++zone) {
            const std::string label = "Zone " + std::to_string(zone + 1);
            std::vector<GeoPoint> path{out->at(300, 200)};
            const double dx = zone % 2 ? 1 : -1;
            const double dy = (zone / 2 - 1) * 0.6;
            for (int k = 1; k <= 5; ++k)
                path.push_back(out->at(300 + dx * k * 50, 200 + dy * k * 50 + (k % 2) * 10));
            out->addRun(makeWireRun(QUuid::createUuid(), label, path, zone < 3 ? 14 : 16, 0));
            // Zones 0 to 4 take 17 poles each, which makes 85; the second condition stops zone 5
            // after 15, at 100 in all.
            for (int p = 0; p < 17 && zone * 17 + p < 100; ++p) {
                // Runs from 1 to about 4.76, so poles stand 50 to 238 m from the centre in x, on
                // the straight line without the run's 10 m zigzag.
                const double t = 1 + p * 4.0 / 17;
                const Live<Pole> pole = out->addPole("P" + std::to_string(zone * 17 + p),
                                                     out->at(300 + dx * t * 50, 200 + dy * t * 50), 20);
                // The two horns on a pole point opposite ways; in zone 2 they face 60 and 240
                // degrees.
                for (int h = 0; h < 2; ++h)
                    out->addHorn(pole,
                                 Horn{QUuid::createUuid(), std::nullopt, std::nullopt,
                                      "H" + std::to_string(zone * 17 + p) + "-" + std::to_string(h), label,
                                      double(h * 180 + zone * 30), 10, 7.5, true});
            }
        }
        out->session = std::make_unique<CoverageSession>(*out->context, out->site, out->tasks);
        return out;
    }();
    return *v;
}

void BM_WorkOrderExport(benchmark::State& state)
{
    WorkOrderVenue& v = workOrderVenue();
    LocalMapSnapshotter snapshotter(v.site->buildings, v.site->streets);
    for (auto _ : state) {
        // A fixed date keeps the input the same whatever day the benchmark runs.
        const WorkOrderPDF::Rendered out =
            exportWorkOrder(*v.context, v.site, v.session.get(), &snapshotter, QDate(2026, 7, 4));
        if (out.pages == 0)
            state.SkipWithError("no PDF");
        benchmark::DoNotOptimize(out.pdf.data());
        state.counters["pages"] = out.pages;
    }
}
BENCHMARK(BM_WorkOrderExport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// The export's parts alone.
void BM_WorkOrderParts(benchmark::State& state)
{
    WorkOrderVenue& v = workOrderVenue();
    LocalMapSnapshotter snapshotter(v.site->buildings, v.site->streets);
    const WorkOrderPlan plan = WorkOrderPlan::make(*v.context, v.site);
    // Both images are made once before the loop for each argument, so the rendering cases time the
    // PDF pass without drawing the maps.
    const auto route = WorkOrderPDF::routeMapImage(*v.context, plan, &snapshotter);
    const auto coverage = WorkOrderPDF::coverageMapImage(*v.context, *v.session, *v.site, &snapshotter);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(WorkOrderPlan::make(*v.context, v.site));
            break;
        case 1:
            benchmark::DoNotOptimize(WorkOrderPDF::routeMapImage(*v.context, plan, &snapshotter));
            break;
        case 2:
            benchmark::DoNotOptimize(WorkOrderPDF::coverageMapImage(*v.context, *v.session, *v.site, &snapshotter));
            break;
        case 3:
            benchmark::DoNotOptimize(WorkOrderPDF::render(*v.context, plan, v.session.get(), route, coverage,
                                                          QDate(2026, 7, 4), std::nullopt));
            break;
        default:
            // Takes the same plan and session as case 3, so the difference between the two is what
            // placing the images costs.
            benchmark::DoNotOptimize(WorkOrderPDF::render(*v.context, plan, v.session.get(), std::nullopt, std::nullopt,
                                                          QDate(2026, 7, 4), std::nullopt));
        }
    }
}
// 0 plan, 1 route map, 2 coverage map, 3 one rendering pass, 4 one pass without images.
BENCHMARK(BM_WorkOrderParts)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace

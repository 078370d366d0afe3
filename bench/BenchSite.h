#pragma once
// The venue of the coverage benchmarks: the offscreen Qt application their painting and widgets
// need, and a 600 m x 400 m site ("Bench Fair" at 40 N, 75 W) in an in-memory store, filled by
// the benchmark with poles, horns and wire runs placed in frame metres.

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/model/store/StoreConnection.h"

#include <QApplication>

#include <memory>
#include <string>
#include <utility>

namespace orvane::bench {

// Made once for the process; offscreen unless QT_QPA_PLATFORM says otherwise.
inline void guiApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvane_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

struct BenchSite {
    std::unique_ptr<StoreConnection> store = std::move(*StoreConnection::open(StoreConnection::kInMemory));
    std::unique_ptr<ModelContext> context = std::make_unique<ModelContext>(store->database());
    // The site before insertSite(): a benchmark may add streets, buildings or a head end.
    Site draft = makeNewSite(std::nullopt, "Bench Fair", "", 40, -75, 600, 400);
    GeoFrame frame = siteGeoFrame(draft);
    Live<Site> site;

    // Frame metres (east, south of the north-west corner) to a map point.
    GeoPoint at(double x, double y) const
    {
        const auto c = frame.coordinate(x, y);
        return GeoPoint{c.lat, c.lon};
    }

    void insertSite() { site = context->insert(std::move(draft)); }

    // On the site.
    Live<Pole> addPole(std::string label, GeoPoint point, double heightFt)
    {
        const Live<Pole> pole =
            context->insert(Pole{QUuid::createUuid(), std::nullopt, std::move(label), point.lat, point.lon, heightFt});
        context->modify(pole, [&](Pole& p) { p.site = site->id; });
        return pole;
    }
    // On the pole.
    void addHorn(const Live<Pole>& pole, Horn horn)
    {
        const Live<Horn> live = context->insert(std::move(horn));
        context->modify(live, [&](Horn& h) { h.pole = pole->id; });
    }
    // On the site.
    void addRun(WireRun run)
    {
        const Live<WireRun> live = context->insert(std::move(run));
        context->modify(live, [&](WireRun& r) { r.site = site->id; });
    }
};

} // namespace orvane::bench

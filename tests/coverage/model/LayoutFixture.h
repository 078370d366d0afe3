#pragma once
// A small venue map with every kind of object the layout files carry: a head-end, zoned and
// unzoned poles, a future pole, horns on and off, a wire run with a zone and a future one.

#include "coverage/model/CoverageFixture.h"

#include "Orvane/base/Clock.h"
#include "Orvane/coverage/model/SiteValues.h"

#include <QFile>

#include <chrono>

namespace orvane::testing {

class LayoutTest : public CoverageStoreTest {
protected:
    Live<Pole> placePole(const Live<Site>& site, const std::string& label, double lat, double lon, double heightFt = 20,
                         bool future = false)
    {
        const Live<Pole> pole = addPole(site, label, future, heightFt);
        context->modify(pole, [&](Pole& p) {
            p.lat = lat;
            p.lon = lon;
        });
        return pole;
    }

    Live<Horn> aimHorn(const Live<Pole>& pole, const std::string& label, std::optional<std::string> zone, double aim,
                       double tap = 15, bool on = true, const Live<HornModel>& model = nullptr)
    {
        const Live<Horn> horn = addHorn(pole, label, tap, on, std::move(zone), model);
        context->modify(horn, [&](Horn& h) { h.aimDeg = aim; });
        return horn;
    }

    // 'Tom & Jerry <East>' at 40 N 75 W. Poles share one height and horns one model and tilt, so
    // the site-wide values do not hang on which pole or horn the store hands out first.
    Live<Site> fixtureSite()
    {
        const Live<HornModel> model = addModel("Paging horn", 110);
        const Live<Site> site = addSite("Tom & Jerry <East>");
        context->modify(site, [](Site& s) {
            s.headEndLat = 40.0001;
            s.headEndLon = -75.0002;
            s.ambientDB = 74;
            s.buildingLossDB = 10;
        });
        const Live<Pole> z1 = placePole(site, "Z1", 40.0005, -75.0001);
        aimHorn(z1, "Z1-1", "Zone 1", 0, 15, true, model);
        aimHorn(z1, "Z1-2", "Zone 1", 180, 7.5, false, model);
        const Live<Pole> z2 = placePole(site, "Z2", 40.0009, -75.0007);
        aimHorn(z2, "Z2-1", "Zone 2", 44.5, 30, true, model);
        const Live<Pole> stage = placePole(site, "Stage", 40.0002, -75.0010);
        aimHorn(stage, "Stage-1", "Stage", 270, 3.75, true, model);
        const Live<Pole> future = placePole(site, "Z1 future", 40.0012, -75.0001, 20, true);
        aimHorn(future, "Z1 future-1", "Zone 1", 90, 15, true, model);
        placePole(site, "Pole 6", 40.0003, -75.0004);
        addRun(site, "Zone 1", {{40.0001, -75.0002}, {40.0003, -75.0002}, {40.0005, -75.0001}}, 12, 25);
        addRun(site, std::nullopt, {{40.0001, -75.0002}, {40.0009, -75.0007}}, 14, 25, true);
        return site;
    }

    LiveList<Horn> hornsOfSite(const Live<Site>& site)
    {
        auto horns = storedHornOrder(*context, *site);
        return horns ? *horns : LiveList<Horn>{};
    }

    LiveList<Pole> polesOfSite(const Live<Site>& site)
    {
        auto poles = polesOf(*context, site->id);
        return poles ? *poles : LiveList<Pole>{};
    }

    LiveList<Horn> hornsOfPole(const Live<Pole>& pole)
    {
        auto horns = hornsOf(*context, pole->id);
        return horns ? *horns : LiveList<Horn>{};
    }

    static QByteArray readData(const char* name)
    {
        QFile file(QStringLiteral(ORVANE_TEST_DATA_DIR "/coverage/") + QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Set ORVANE_WRITE_GOLDEN=1 to rewrite a golden file from the current output.
    static void maybeWriteGolden(const char* name, const QByteArray& bytes)
    {
        if (qEnvironmentVariableIsEmpty("ORVANE_WRITE_GOLDEN"))
            return;
        QFile file(QStringLiteral(ORVANE_TEST_DATA_DIR "/coverage/") + QString::fromLatin1(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    FakeClock clock{std::chrono::sys_days{std::chrono::year{2025} / 6 / 14} + std::chrono::hours{9} +
                    std::chrono::minutes{30} + std::chrono::seconds{5}};
};

} // namespace orvane::testing

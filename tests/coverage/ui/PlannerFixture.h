/*
 * Builds the surroundings that the planner tests run in: a host with a real store but controlled
 * time and network, and a fixture that fills the store with a small venue. A test queues answers
 * in the transport's script, starts a fetch through a model and calls settle(), which delivers the
 * replies and moves the fake clock through the waits. The executor runs on the host's own clock,
 * so no test waits in real time. The fixture's helpers write straight to the context and leave no
 * undo steps.
 */
#pragma once
// A planner host over a real store file in a temporary folder, a fake clock and executor, an
// inline background runner, a scripted map-data transport and a defaults file; with a small
// venue: two zoned poles, a head-end and a wire run from it.

#include "Orvane/base/Clock.h"
#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/CoverageHost.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

namespace orvane::test {

// Answers each request from a script, on the executor: a body with status 200 unless told.
class ScriptedMapData final : public MapDataTransport {
public:
    // A failure takes precedence over the status and body. A stalled answer posts nothing, so its
    // request stays open. The default is status 200 without a body, which is also what a request
    // gets once the script has run out.
    struct Answer {
        int status = 200;
        QByteArray body;
        std::optional<std::string> failure;
        bool stall = false;
    };
    explicit ScriptedMapData(MainExecutor& executor) : executor_(executor) { }

    std::unique_ptr<MapDataExchange> send(const MapDataRequest&, MapDataReplyHandlers handlers) override
    {
        ++requests;
        // The flag is shared by the posted reply and the returned exchange, so either can outlive
        // the other. Replies are posted and never sent from within send(), which gives the caller
        // time to store the exchange first.
        auto alive = std::make_shared<bool>(true);
        const Answer a = script.empty() ? Answer{} : script.front();
        if (!script.empty())
            script.pop_front();
        if (!a.stall)
            executor_.post([alive, a, handlers] {
                // The exchange may have been aborted between posting and running, and then no
                // handler may be called.
                if (!*alive)
                    return;
                if (a.failure) {
                    handlers.finished(TransportFailure{*a.failure});
                    return;
                }
                // The announced length is the size of the body. An empty body announces none, so
                // the progress treats its length as unknown.
                handlers.headers(a.status, a.body.isEmpty() ? std::nullopt : std::optional<qint64>(a.body.size()));
                if (!a.body.isEmpty())
                    handlers.data(a.body);
                // The data handler may itself abort the exchange, so the flag is read again before
                // the end is reported.
                if (*alive)
                    handlers.finished(std::nullopt);
            });
        struct Exchange final : MapDataExchange {
            std::shared_ptr<bool> alive;
            // Only abort() silences the reply. Destroying the exchange leaves the flag set,
            // because the posted reply holds its own share of it.
            void abort() override { *alive = false; }
        };
        auto exchange = std::make_unique<Exchange>();
        exchange->alive = alive;
        return exchange;
    }

    std::deque<Answer> script;
    int requests = 0;

private:
    MainExecutor& executor_;
};

// One building and one street around 40 N 75 W, as the interpreter answers.
inline QByteArray mapDataAnswer()
{
    // The building's last point repeats its first, which closes the outline. The street runs north
    // through the centre for 0.002° of latitude, about 220 m, and its name is what the tests look
    // for in the stored streets.
    return QByteArray(
        R"({"elements":[)"
        R"({"type":"way","id":5,"tags":{"building":"yes"},"geometry":[{"lat":40.0003,"lon":-75.0003},)"
        R"({"lat":40.0003,"lon":-75.0002},{"lat":40.0004,"lon":-75.0002},{"lat":40.0003,"lon":-75.0003}]},)"
        R"({"type":"way","id":6,"tags":{"highway":"residential","name":"Main Street"},)"
        R"("geometry":[{"lat":39.999,"lon":-75.0},{"lat":40.001,"lon":-75.0}]}]})");
}

class TestHost final : public CoverageHost {
public:
    TestHost()
    {
        auto opened = LibraryStore::open(std::filesystem::path(folder.path().toStdString()), false, fakeClock);
        if (opened)
            store = std::move(*opened);
    }
    ModelContext& context() override { return store->context(); }
    void save() override
    {
        // Counts the requests made through the host, so that tests can tell a direct save from a
        // change that is not yet saved.
        ++saves;
        store->save();
    }
    const Clock& clock() override { return fakeClock; }
    MainExecutor& executor() override { return fakeExecutor; }
    BackgroundRunner& runner() override { return inlineRunner; }
    MapDataTransport& mapData() override { return transport; }
    // The scripted transport ignores the request, so this address is never contacted.
    QUrl mapDataEndpoint() override { return QUrl("http://127.0.0.1:9/api/interpreter"); }
    Defaults& defaults() override { return userDefaults; }
    void showToast(const QString& text) override { toasts.push_back(text); }
    void setCoverageFiles(std::optional<CoverageFileActions> actions) override { files = std::move(actions); }
    std::optional<QUuid> currentProfileID() override
    {
        if (auto profile = store->currentProfile())
            return profile->id;
        return std::nullopt;
    }

    // Runs what is due, then lets the fake clock run out the fetch's waits.
    void settle()
    {
        fakeExecutor.runPending();
        // Steps of one second, not one jump of ten, let work that is scheduled during one step run
        // in a later one. This covers up to ten seconds of waits that follow each other.
        for (int i = 0; i < 10; ++i)
            fakeExecutor.advance(std::chrono::seconds(1));
    }

    // The order of these members matters. The folder comes first because the defaults and the
    // store keep their files in it, and being destroyed last it outlives them. The executor needs
    // the clock, and the transport needs the executor.
    QTemporaryDir folder;
    FakeClock fakeClock{std::chrono::sys_days{std::chrono::year{2026} / 5 / 2} + std::chrono::hours{10}};
    FakeExecutor fakeExecutor{fakeClock};
    InlineRunner inlineRunner;
    ScriptedMapData transport{fakeExecutor};
    Defaults userDefaults{std::filesystem::path(folder.path().toStdString()) / "defaults.json"};
    std::unique_ptr<LibraryStore> store;
    std::vector<QString> toasts;
    std::optional<CoverageFileActions> files;
    int saves = 0;
};

class PlannerTest : public ::testing::Test {
protected:
    ModelContext& context() { return host.context(); }

    Live<Site> addSite(const std::string& name = "Fairground", double lat = 40, double lon = -75)
    {
        return context().insert(makeNewSite(host.currentProfileID(), name, "", lat, lon));
    }
    Live<Pole> addPole(const Live<Site>& site, const std::string& label, double lat, double lon, bool future = false)
    {
        // The pole is inserted without a site and linked by the second write, as horns and wire
        // runs are below. Its height of 20 ft equals the default that the settings panel shows.
        const Live<Pole> pole =
            context().insert(Pole{QUuid::createUuid(), std::nullopt, label, lat, lon, 20, false, future});
        context().modify(pole, [&](Pole& p) { p.site = site->id; });
        return pole;
    }
    Live<Horn> addHorn(const Live<Pole>& pole, const std::string& label, std::optional<std::string> zone,
                       double aim = 0, double tap = 15, bool on = true)
    {
        // The 10 is the tilt in degrees, again the panel's default.
        const Live<Horn> horn = context().insert(
            Horn{QUuid::createUuid(), std::nullopt, std::nullopt, label, std::move(zone), aim, 10, tap, on});
        context().modify(horn, [&](Horn& h) { h.pole = pole->id; });
        return horn;
    }
    Live<WireRun> addRun(const Live<Site>& site, std::optional<std::string> zone, const std::vector<GeoPoint>& path)
    {
        const Live<WireRun> run = context().insert(makeWireRun(QUuid::createUuid(), std::move(zone), path, 14, 25));
        context().modify(run, [&](WireRun& r) { r.site = site->id; });
        return run;
    }
    LiveList<Pole> polesOfSite(const Live<Site>& site)
    {
        // A failed query becomes an empty list, so a size check fails with a readable message and
        // the test does not crash.
        auto poles = polesOf(context(), site->id);
        return poles ? *poles : LiveList<Pole>{};
    }
    LiveList<Horn> hornsOfPole(const Live<Pole>& pole)
    {
        auto horns = hornsOf(context(), pole->id);
        return horns ? *horns : LiveList<Horn>{};
    }
    LiveList<WireRun> runsOfSite(const Live<Site>& site)
    {
        auto runs = wireRunsOf(context(), site->id);
        return runs ? *runs : LiveList<WireRun>{};
    }

    // Head-end at the centre, pole A (zone 2, two horns) 50 m north, pole B (no zone) 50 m east,
    // a run from the head-end to A.
    Live<Site> venue()
    {
        const Live<Site> site = addSite();
        context().modify(site, [](Site& s) {
            s.headEndLat = 40;
            s.headEndLon = -75;
        });
        // 0.00045° of latitude is about 50 m. Pole B needs 0.00059° of longitude for the same
        // distance, because a degree of longitude shrinks by cos 40°, about 0.77.
        poleA = addPole(site, "A", 40.00045, -75);
        hornA1 = addHorn(poleA, "Z2-1", "Zone 2", 0);
        hornA2 = addHorn(poleA, "Z2-2", "Zone 2", 180);
        poleB = addPole(site, "B", 40, -74.99941);
        // The path ends exactly on pole A's coordinates.
        runA = addRun(site, "Zone 2", {{40, -75}, {40.00045, -75}});
        host.save();
        // Reset after the venue's own save, so that tests count only the saves they cause.
        host.saves = 0;
        return site;
    }

    // Declared before the handles below, so the store they refer to is destroyed after them.
    TestHost host;
    // Not part of the host: a test passes it to a page through appear(), and several pages can
    // share it.
    UndoManager undo;
    Live<Pole> poleA, poleB;
    Live<Horn> hornA1, hornA2;
    Live<WireRun> runA;
};

} // namespace orvane::test

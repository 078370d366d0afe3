/*
 * Builds each test's records in a fresh in-memory database, reached through one ModelContext.
 * SetUp has to succeed first, because the helpers all work through that context. The add helpers
 * return live handles and leave their records unsaved, so a test can look at pending state and
 * calls save() when it wants the rows written.
 */
#pragma once
// An in-memory store with helpers that make sites, poles, horns, models and runs the way the
// planner does: insert, then set the owner.

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/model/store/StoreConnection.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::testing {

// Where the sites of these tests lie.
inline constexpr double kSiteLat = 40;
inline constexpr double kSiteLon = -75;

class CoverageStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null context.
        auto opened = StoreConnection::open(StoreConnection::kInMemory);
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
        context = std::make_unique<ModelContext>(store->database());
    }

    Live<Site> addSite(const std::string& name, std::optional<QUuid> profile = std::nullopt, double ampRatedW = 0)
    {
        Site site = makeNewSite(profile, name, "", kSiteLat, kSiteLon);
        site.ampRatedW = ampRatedW;
        return context->insert(std::move(site));
    }

    Live<Pole> addPole(const Live<Site>& site, const std::string& label, bool future = false, double heightFt = 20)
    {
        const Live<Pole> pole =
            context->insert(Pole{QUuid::createUuid(), std::nullopt, label, 40, -75, heightFt, false, future});
        context->modify(pole, [&](Pole& p) { p.site = site->id; });
        return pole;
    }

    // With a null model the horn is inserted with no model id, which is a valid state and not an
    // error. The aim is fixed at 0 degrees.
    Live<Horn> addHorn(const Live<Pole>& pole, const std::string& label, double tapW, bool on = true,
                       std::optional<std::string> zone = std::nullopt, const Live<HornModel>& model = nullptr,
                       double tiltDeg = 10)
    {
        std::optional<QUuid> modelID;
        if (model)
            modelID = model->id;
        const Live<Horn> horn = context->insert(
            Horn{QUuid::createUuid(), std::nullopt, modelID, label, std::move(zone), 0, tiltDeg, tapW, on});
        context->modify(horn, [&](Horn& h) { h.pole = pole->id; });
        return horn;
    }

    Live<HornModel> addModel(const std::string& name = "Horn", double sensitivityDB = 108)
    {
        HornModel model = defaultHornModel();
        model.name = name;
        model.sensitivityDB = sensitivityDB;
        return context->insert(std::move(model));
    }

    Live<WireRun> addRun(const Live<Site>& site, std::optional<std::string> zone, const std::vector<GeoPoint>& path,
                         std::int64_t gauge = 14, double dropFt = 0, bool future = false)
    {
        WireRun run = makeWireRun(QUuid::createUuid(), std::move(zone), path, gauge, dropFt);
        run.isFuture = future;
        const Live<WireRun> live = context->insert(std::move(run));
        context->modify(live, [&](WireRun& r) { r.site = site->id; });
        return live;
    }

    // The assertion leaves only this function. The test is marked as failed, but its body goes on
    // after the call.
    void save()
    {
        const auto saved = context->save();
        ASSERT_TRUE(saved) << saved.error().message;
    }

    // A failed fetch gives 0, the same as an empty table.
    template <typename E> std::size_t count()
    {
        auto all = context->fetch<E>();
        return all ? all->size() : 0;
    }

    // Members are destroyed in reverse order, so the context goes before the connection whose
    // database it uses. Keep store declared first.
    std::unique_ptr<StoreConnection> store;
    std::unique_ptr<ModelContext> context;
};

template <typename E> std::vector<std::string> labelsOf(const std::vector<Live<E>>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e->label);
    return out;
}

} // namespace orvane::testing

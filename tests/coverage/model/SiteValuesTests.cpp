/*
 * Checks the values derived from a site's stored poles and horns: mount height, horn sensitivity,
 * coverage angles, downtilt, the shared horn model, and the display name of a pole. Each test
 * builds a small site through the fixture's add functions and then queries it through the same
 * context. Most of the queries just read. sharedHornModel is the exception: it can insert a
 * HornModel and repoint the site's horns, so its tests also count the stored models. Those counts
 * add up across the blocks of one test, because the blocks share one store.
 */
#include "CoverageFixture.h"

#include "Orvane/coverage/model/SiteValues.h"

using namespace orvane;
using orvane::testing::CoverageStoreTest;
using orvane::testing::labelsOf;

using SiteValuesTest = CoverageStoreTest;

TEST_F(SiteValuesTest, SiteWithoutPolesHasTheDefaults)
{
    const auto site = addSite("Empty");
    save();
    EXPECT_TRUE(sortedHorns(*context, *site)->empty());
    EXPECT_EQ(hornSensitivityDB(*context, *site), 108);
    EXPECT_EQ(hornHCoverageDeg(*context, *site), 90);
    EXPECT_EQ(hornVCoverageDeg(*context, *site), 60);
    EXPECT_EQ(mountHeightFt(*context, *site), 20);
    EXPECT_EQ(downtiltDeg(*context, *site), 10);

    // With no horns there is nothing to attach a model to, so each call inserts a fresh default.
    // Two calls therefore give two ids and a count of 2.
    const auto first = sharedHornModel(*context, *site);
    const auto second = sharedHornModel(*context, *site);
    ASSERT_TRUE(first && second);
    EXPECT_NE((*first)->id, (*second)->id);
    EXPECT_EQ((*first)->name, "Generic 15 W paging horn");
    EXPECT_EQ(count<HornModel>(), 2u);
}

TEST_F(SiteValuesTest, ValuesComeFromTheFirstPoleAndTheFirstHornInStoredOrder)
{
    const auto site = addSite("Fairgrounds");
    HornModel loud = defaultHornModel();
    loud.sensitivityDB = 112;
    loud.hCoverageDeg = 40;
    loud.vCoverageDeg = 30;
    const auto loudModel = context->insert(loud);
    // Mount height is read from this pole although it has no horns. The horn values skip ahead to
    // the first horn that exists, so 25 and 112 come from different poles. B is added before A to
    // show that stored order decides, not the name.
    const auto bare = addPole(site, "B", false, 25); // first pole, no horns
    const auto second = addPole(site, "A", false, 30);
    addHorn(second, "A-1", 15, true, std::nullopt, loudModel, 7);
    // A decoy on the same pole: if the second horn were read, sensitivity would be 100 and
    // downtilt 3 instead of 112 and 7.
    addHorn(second, "A-2", 15, true, std::nullopt, addModel("Other", 100), 3);
    save();
    EXPECT_EQ(mountHeightFt(*context, *site), 25);
    EXPECT_EQ(hornSensitivityDB(*context, *site), 112);
    EXPECT_EQ(hornHCoverageDeg(*context, *site), 40);
    EXPECT_EQ(hornVCoverageDeg(*context, *site), 30);
    EXPECT_EQ(downtiltDeg(*context, *site), 7);
}

TEST_F(SiteValuesTest, SortedHornsPutFuturePolesLastAndLabelsInLocalizedOrder)
{
    const auto site = addSite("Fairgrounds");
    // The future pole is added first and holds the lowest label, Z1-1, so neither insertion order
    // nor label order alone could put its horn last.
    const auto future = addPole(site, "F", true);
    const auto current = addPole(site, "C");
    addHorn(future, "Z1-1", 15);
    addHorn(current, "Z1-10", 15);
    addHorn(current, "Z1-9", 15);
    // Two horns with the same label must keep the order in which they were added, which the
    // pointer comparisons on positions 2 and 3 check.
    const auto firstTwin = addHorn(current, "Z2-1", 15);
    const auto secondTwin = addHorn(current, "Z2-1", 15);
    save();
    const auto sorted = *sortedHorns(*context, *site);
    EXPECT_EQ(labelsOf(sorted), (std::vector<std::string>{"Z1-9", "Z1-10", "Z2-1", "Z2-1", "Z1-1"}));
    EXPECT_EQ(sorted[2], firstTwin);
    EXPECT_EQ(sorted[3], secondTwin);
}

TEST_F(SiteValuesTest, SharedHornModel)
{
    // All horns on one model object: it is returned and nothing is inserted.
    {
        const auto site = addSite("One");
        const auto model = addModel();
        const auto pole = addPole(site, "P");
        addHorn(pole, "A", 15, true, std::nullopt, model);
        addHorn(pole, "B", 15, true, std::nullopt, model);
        save();
        const auto shared = sharedHornModel(*context, *site);
        ASSERT_TRUE(shared);
        EXPECT_EQ(*shared, model);
        EXPECT_EQ(count<HornModel>(), 1u);
        // The save above cleared the pending changes, so this shows that the call did not rewrite
        // the horns either.
        EXPECT_FALSE(context->hasChanges());
    }
    // Two models with equal values still give a new shared copy of the first horn's.
    {
        const auto site = addSite("Two");
        const auto first = addModel("Loud", 112);
        // The copy differs from the first model in its id alone, so sharing is judged by model
        // identity and not by equal values.
        HornModel twin = *first;
        twin.id = QUuid::createUuid();
        const auto second = context->insert(twin);
        const auto pole = addPole(site, "P");
        const auto a = addHorn(pole, "A", 15, true, std::nullopt, first);
        const auto b = addHorn(pole, "B", 15, true, std::nullopt, second);
        save();
        const auto shared = sharedHornModel(*context, *site);
        ASSERT_TRUE(shared);
        EXPECT_NE((*shared)->id, first->id);
        EXPECT_NE((*shared)->id, second->id);
        EXPECT_EQ((*shared)->name, "Loud");
        EXPECT_EQ((*shared)->sensitivityDB, 112);
        // The horn objects held here see the new id directly, without being fetched again.
        EXPECT_EQ(a->model, (*shared)->id);
        EXPECT_EQ(b->model, (*shared)->id);
        // The four are the model left from site One, the two inserted in this block, and the new
        // shared copy.
        EXPECT_EQ(count<HornModel>(), 4u) << "models no longer used stay";
    }
    // A first horn without a model: every horn gets a new default model.
    {
        const auto site = addSite("Three");
        const auto pole = addPole(site, "P");
        const auto a = addHorn(pole, "A", 15);
        // The second horn's model is not adopted as a substitute: the first horn decides, and its
        // lack of a model leads to the default.
        const auto b = addHorn(pole, "B", 15, true, std::nullopt, addModel("Loud", 112));
        save();
        const auto shared = sharedHornModel(*context, *site);
        ASSERT_TRUE(shared);
        EXPECT_EQ((*shared)->name, "Generic 15 W paging horn");
        EXPECT_EQ(a->model, (*shared)->id);
        EXPECT_EQ(b->model, (*shared)->id);
        save();
        // Reads 108, the default, and not the 112 of the model that horn B had before.
        EXPECT_EQ(hornSensitivityDB(*context, *site), 108);
    }
}

TEST_F(SiteValuesTest, PoleDisplayName)
{
    const auto site = addSite("Fairgrounds");
    struct HornSpec {
        const char* label;
        std::optional<std::string> zone;
    };
    struct Case {
        std::vector<HornSpec> horns;
        bool future;
        const char* name;
    };
    // The zone comes from the first horn in sorted order, with "Zone 2" shortened to "Z2" and
    // other names kept. In the fourth row horn A sorts first and has no zone, so the pole's own
    // name is used although B has one. The brackets hold the last non-empty part of each label
    // between hyphens: "x-y-" gives y, while "" and "--" give nothing. Parts follow the horn
    // order, so 9 precedes 10. A future pole shows "future" in place of the list.
    const Case cases[] = {
        {{{"Z2-3", "Zone 2"}, {"Z2-1", "Zone 2"}}, false, "Z2 [1\u00B73]"},
        {{{"Z2-3", "Zone 2"}, {"Z2-1", "Zone 2"}}, true, "Z2 future"},
        {{{"B", "Stage"}, {"A", "Stage"}}, false, "Stage [A\u00B7B]"},
        {{{"A", std::nullopt}, {"B", "Zone 1"}}, false, "Pole 7"},
        {{{"A", "Z3"}, {"", "Z3"}, {"--", "Z3"}, {"x-y-", "Z3"}}, false, "Z3 [A\u00B7y]"},
        {{{"Z1-10", "Zone 1"}, {"Z1-9", "Zone 1"}}, false, "Z1 [9\u00B710]"},
        {{}, false, "Pole 7"},
    };
    // Poles pile up on one site under the same name and are never saved, so a name must come from
    // the horns of the pole passed in, pending ones included.
    for (const Case& c : cases) {
        const auto pole = addPole(site, "Pole 7", c.future);
        for (const HornSpec& h : c.horns)
            addHorn(pole, h.label, 15, true, h.zone);
        EXPECT_EQ(poleDisplayName(*context, *pole), QString::fromUtf8(c.name));
    }
}

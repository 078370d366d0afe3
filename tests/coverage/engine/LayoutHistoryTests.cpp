/*
 * Checks undo and redo of layout edits by comparing whole snapshots of a site instead of single
 * fields. A test calls checkpoint() before it edits, since undo goes back to the state at that
 * call, then edits, saves and steps through the undo manager. The restore callback saves after
 * each undo or redo, so comparisons see saved data. Merging depends on a clock that the tests
 * advance by hand.
 */
#include "coverage/model/LayoutFixture.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/engine/CoverageHistory.h"
#include "Orvane/coverage/model/PoleHornEditing.h"

#include <gmock/gmock.h>

namespace orvane::testing {
namespace {

using namespace std::chrono_literals;

class LayoutHistoryTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        site = fixtureSite();
        save();
        history = CoverageHistory::create(site, *context, clock);
        history->setUndoManager(&undo);
        history->onRestore = [this] {
            ++restores;
            save();
        };
    }

    LayoutSnapshot snapshot(const Live<Site>& of)
    {
        auto snap = LayoutSnapshot::capture(*context, *of);
        EXPECT_TRUE(snap);
        // ASSERT macros need a void function, so a failed capture is recorded by EXPECT and the
        // test goes on with an empty snapshot.
        return snap ? *snap : LayoutSnapshot{};
    }

    // Searches again on each call, so it finds a pole that an undo has re-created, where a handle
    // kept from before would not. Null means that no pole has the label, which the tests use as
    // proof of deletion.
    Live<Pole> poleLabelled(const std::string& label)
    {
        for (const auto& p : polesOfSite(site))
            if (p->label == label)
                return p;
        return nullptr;
    }

    Live<Site> site;
    UndoManager undo;
    std::shared_ptr<CoverageHistory> history;
    int restores = 0;
};

TEST_F(LayoutHistoryTest, UndoAndRedoOfAddPole)
{
    const LayoutSnapshot before = snapshot(site);
    history->checkpoint("Add Pole with 2 Horns");
    const Live<Pole> added = orvane::addPole(*context, site, 2, poleLabelled("Z2"), 40.002, -75.002);
    save();
    const LayoutSnapshot after = snapshot(site);
    // If adding the pole changed nothing, the comparisons in the loop would pass without proving
    // anything.
    ASSERT_NE(before, after);
    EXPECT_EQ(undo.undoActionName(), "Add Pole with 2 Horns");

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(snapshot(site), before);
        EXPECT_FALSE(context->contains(added.get()));
        EXPECT_EQ(undo.redoActionName(), "Add Pole with 2 Horns");
        ASSERT_TRUE(undo.redo());
        EXPECT_EQ(snapshot(site), after); // the same ids come back
        EXPECT_EQ(undo.undoActionName(), "Add Pole with 2 Horns");
    }
    // Three rounds of one undo and one redo each: 3 x 2 = 6 restores.
    EXPECT_EQ(restores, 6);
    EXPECT_EQ(undo.undoCount(), 1u);
}

TEST_F(LayoutHistoryTest, UndoOfDeletePoleBringsBackItsIdsAndValues)
{
    const Live<HornModel> other = addModel("Other", 99);
    // Puts one horn on a second model, so the later check for a single shared model has something
    // to bring together.
    context->modify(hornsOfPole(poleLabelled("Z2")).front(), [&](Horn& h) { h.model = other->id; });
    // Clears only the longitude, yet both coordinates are expected empty after undo: half a
    // position comes back as none.
    context->modify(site, [](Site& s) { s.headEndLon.reset(); }); // a snapshot without head-end
    save();
    const LayoutSnapshot before = snapshot(site);
    history->checkpoint("Delete Pole");
    ASSERT_TRUE(deletePole(*context, poleLabelled("Z1")));
    // Sets both coordinates after the checkpoint, so undo has to clear them and cannot pass by
    // leaving them alone.
    context->modify(site, [](Site& s) {
        s.headEndLat = 1;
        s.headEndLon = 2;
    });
    save();
    ASSERT_FALSE(poleLabelled("Z1"));

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(snapshot(site), before);
    EXPECT_FALSE(site->headEndLat);
    EXPECT_FALSE(site->headEndLon);
    // Every horn ends on one shared model with the snapshot's values.
    std::set<QUuid> models;
    for (const auto& h : hornsOfSite(site))
        models.insert(*h->model);
    EXPECT_EQ(models.size(), 1u);
    EXPECT_EQ(hornSensitivityDB(*context, *site), before.sensitivityDB);

    ASSERT_TRUE(undo.redo());
    EXPECT_FALSE(poleLabelled("Z1"));
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(poleLabelled("Z1"));
}

TEST_F(LayoutHistoryTest, StepsMergeForOneKeyWithinASecond)
{
    struct Case {
        std::vector<std::pair<std::chrono::milliseconds, std::optional<std::string>>> checkpoints; // delay, key
        std::size_t steps;
    };
    // A gap of exactly 1000 ms starts a new step. The move-1 case spans 1800 ms but stays one
    // step, as each gap of 600 ms counts from the latest checkpoint. In a, b, a the last key is
    // compared only with b, so nothing merges; checkpoints without a key don't merge even at 0 ms.
    const std::vector<Case> cases{
        {{{0ms, "ambient"}, {500ms, "ambient"}}, 1},
        {{{0ms, "ambient"}, {1000ms, "ambient"}}, 2},
        {{{0ms, "move-1"}, {600ms, "move-1"}, {600ms, "move-1"}, {600ms, "move-1"}}, 1},
        {{{0ms, std::nullopt}, {0ms, std::nullopt}}, 2},
        {{{0ms, "a"}, {100ms, "b"}, {100ms, "a"}}, 3},
        {{{0ms, "a"}, {100ms, std::nullopt}, {100ms, "a"}}, 3},
    };
    for (const Case& c : cases) {
        // A new manager and history for each case start the count at zero and carry over no key.
        UndoManager manager;
        const auto h = CoverageHistory::create(site, *context, clock);
        h->setUndoManager(&manager);
        for (const auto& [delay, key] : c.checkpoints) {
            clock.advance(delay);
            h->checkpoint("Edit", key);
        }
        EXPECT_EQ(manager.undoCount(), c.steps) << c.checkpoints.size();
        clock.advance(10s);
    }
}

TEST_F(LayoutHistoryTest, AMergedStepUndoesToBeforeTheFirstEditAndUndoBreaksTheMerge)
{
    const double first = site->ambientDB;
    // Checkpoints fall at 0, 400 and 800 ms and merge, so one undo must skip 61 and 60 and land on
    // the starting value.
    for (double value : {60.0, 61.0, 62.0}) {
        history->checkpoint("Change Crowd Noise", "ambient");
        context->modify(site, [&](Site& s) { s.ambientDB = value; });
        clock.advance(400ms);
    }
    EXPECT_EQ(undo.undoCount(), 1u);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(site->ambientDB, first);
    EXPECT_FALSE(history->lastKey());

    // Only 400 ms have passed since the last checkpoint with this key, so it would merge if undo
    // had not cleared the key.
    history->checkpoint("Change Crowd Noise", "ambient");
    EXPECT_EQ(undo.undoCount(), 1u); // a new step; the redo step is dropped
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(LayoutHistoryTest, WithoutAnUndoManagerTheEditGoesAheadUnrecorded)
{
    history->setUndoManager(nullptr);
    history->checkpoint("Change Crowd Noise", "ambient");
    // The key is remembered even though no step could be registered.
    EXPECT_EQ(history->lastKey(), "ambient");
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(LayoutHistoryTest, AStepWhoseHistoryOrSiteIsGoneDoesNothing)
{
    const Live<Site> other = fixtureSite();
    save();
    const LayoutSnapshot otherBefore = snapshot(other);

    // The history is gone: its step changes nothing.
    history->checkpoint("Add Pole");
    orvane::addPole(*context, site, 1, nullptr, 40, -75);
    save();
    const LayoutSnapshot mine = snapshot(site);
    history.reset();
    // The step is still on the stack, so undo() returns true; the restore count of 0 shows that it
    // did no work.
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(snapshot(site), mine);
    EXPECT_EQ(snapshot(other), otherBefore);
    EXPECT_EQ(restores, 0);

    // The site is gone: nothing is re-created, nothing else changes.
    history = CoverageHistory::create(site, *context, clock);
    history->setUndoManager(&undo);
    history->checkpoint("Delete Pole");
    const std::size_t poles = count<Pole>();
    ASSERT_TRUE(deleteSite(*context, site));
    save();
    const std::size_t left = count<Pole>();
    // Makes sure the deletion took poles away, or the equal count after undo would mean nothing.
    ASSERT_LT(left, poles);
    EXPECT_TRUE(undo.undo());
    EXPECT_EQ(count<Pole>(), left);
    EXPECT_EQ(snapshot(other), otherBefore);
    // A step that could not restore its site leaves no redo step behind.
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(LayoutHistoryTest, RestoringASiteWithoutHornsLeavesTheModelsAlone)
{
    const Live<Site> bare = addSite("Bare");
    const Live<Pole> pole = placePole(bare, "P", 1, 1);
    save();
    const LayoutSnapshot empty = snapshot(bare);
    aimHorn(pole, "H", std::nullopt, 0);
    // Counted after the horn is added, so restore() must neither create a model nor remove one
    // while it takes the horn away.
    const std::size_t models = count<HornModel>();
    ASSERT_TRUE(empty.restore(bare, *context));
    EXPECT_TRUE(hornsOfPole(pole).empty());
    EXPECT_EQ(count<HornModel>(), models);
}

} // namespace
} // namespace orvane::testing

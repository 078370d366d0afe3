/*
 * Checks how sequences are described in text and how their steps are added, moved, changed and
 * removed. The tests on the fixture go through the store and look sequences up again by id after
 * each edit, because the edits are made by id and are saved at once. The plain tests need no store
 * and work on step values alone: moving them, switching their start rule and holding stored
 * numbers to a range.
 */
#include "LibraryTestSupport.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/ui/library/SequenceEditing.h"

#include <limits>

using namespace orvane;
using namespace orvane::testing;

namespace {

class SequenceEditingTest : public LibraryPageFixture {
protected:
    // Looks the sequence up on each call, so it shows the steps as they are now and in playing
    // order. The sequence must exist, as the result is dereferenced.
    std::vector<QUuid> stepIDs(const QUuid& sequence)
    {
        std::vector<QUuid> out;
        for (const auto& s : steps(*store->sequenceWithID(sequence)))
            out.push_back(s.id);
        return out;
    }
};

TEST_F(SequenceEditingTest, SummaryMarksGoAfterTheFirstStepAndMissingAnnouncements)
{
    const auto welcome = add("Welcome"), parking = add("Parking"), raffle = add("Raffle");
    auto waits = [](QUuid a) {
        SequenceStep s;
        s.announcementID = a;
        s.start = StepStart::waitForGo(5);
        return s;
    };
    // The first step waits too, but the summary shows no GO before it; the mark stands before
    // Raffle only. The last step points at an id no announcement has and reads "Missing".
    const auto s =
        addSequence("Show", {waits(welcome->id), step(parking->id), waits(raffle->id), step(QUuid::createUuid())});
    store->save();
    EXPECT_EQ(stepsSummary(*s, *store), "Welcome \u2192 Parking \u2192 GO \u2192 Raffle \u2192 Missing");
    EXPECT_EQ(stepsSummary(*addSequence("Empty", {}), *store), "");
    // 245 seconds are 4 minutes and 5 seconds. The suffix is there because some steps wait and
    // their waiting time is not known.
    EXPECT_EQ(sequenceLengthText(*s, 245), "4:05 + waits for GO");
}

TEST_F(SequenceEditingTest, UsedByTexts)
{
    const auto a = add("Anthem", 10, "music", 4);
    const auto cued = addSequence("Cued", {step(a->id)}, 3);
    const auto once = addSequence("Once", {});
    const auto slotted = addSequence("Slotted", {}, 7);
    const auto unused = addSequence("Unused", {});
    addCue(cued->id);
    addCue(cued->id, false); // disabled schedules count
    addCue(once->id, false);
    addCue(a->id);
    addCue(a->id);
    store->save();
    // Two schedules although one is disabled, followed by the slot given as the last argument of
    // addSequence.
    EXPECT_EQ(sequenceUsedByText(*cued, *store), "2 schedules \u00B7 Quick Board 3");
    EXPECT_EQ(sequenceUsedByText(*once, *store), "1 schedule");
    EXPECT_EQ(sequenceUsedByText(*slotted, *store), "Quick Board 7");
    // With nothing to list, a sequence shows a dash, while an announcement says "Not scheduled".
    EXPECT_EQ(sequenceUsedByText(*unused, *store), "\u2014");
    // Counts the two cues of the announcement itself. The cues of the sequence that plays it are
    // not added, or this would read 4 schedules.
    EXPECT_EQ(announcementUsedByText(*a, *store), "2 schedules \u00B7 Quick Board 4 \u00B7 1 sequence");
    EXPECT_EQ(announcementUsedByText(*add("Nothing"), *store), "Not scheduled");
}

TEST_F(SequenceEditingTest, AddRemoveAndWriteStepsSaveAtOnce)
{
    const auto a = add("A");
    const auto s = addSequence("S", {});
    store->save();
    addStep(*store, s->id, a->id);
    addStep(*store, s->id, a->id);
    // There was no save() after the two addStep calls, so the steps can be found now only if
    // addStep saved them.
    reopen(); // what was saved
    auto list = steps(*store->sequenceWithID(s->id));
    ASSERT_EQ(list.size(), 2u);
    // The first step starts without a gap; a step added behind another gets a gap of 1.
    EXPECT_EQ(list[0].start, StepStart::afterPrevious(0));
    EXPECT_EQ(list[1].start, StepStart::afterPrevious(1));
    EXPECT_FALSE(list[1].chimeRaw);

    // list is a copy taken earlier, so its entries can still be used after the step has left the
    // store.
    removeStep(*store, s->id, list[0].id);
    EXPECT_EQ(stepIDs(s->id), (std::vector<QUuid>{list[1].id}));

    // A removed step's editor still on screen: reading gives a placeholder, writing replaces nothing.
    const auto ghost = stepOrPlaceholder(*store->sequenceWithID(s->id), list[0].id);
    EXPECT_NE(ghost.id, list[0].id);
    EXPECT_EQ(ghost.start, StepStart::afterPrevious(1));
    // Carries the id of the removed step. Writing must find no step to replace and must not add
    // one either.
    SequenceStep edited = list[0];
    edited.gainDB = 6;
    writeStep(*store, s->id, edited);
    EXPECT_EQ(stepIDs(s->id), (std::vector<QUuid>{list[1].id}));
    edited = list[1];
    edited.gainDB = -12;
    writeStep(*store, s->id, edited);
    EXPECT_EQ(steps(*store->sequenceWithID(s->id)).front().gainDB, -12);
}

TEST(StepMoves, DestinationCountsPositionsBeforeTheMove)
{
    // The letters work only because five fresh steps differ under ==. If they were equal, find
    // would stop at the first and each letter would be "a".
    std::vector<SequenceStep> five(5);
    const auto order = [&](const std::vector<SequenceStep>& moved) {
        std::string out;
        for (const auto& s : moved)
            out += char('a' + (std::find(five.begin(), five.end(), s) - five.begin()));
        return out;
    };
    struct Case {
        std::set<int> sources;
        int destination;
        const char* expected;
    };
    // The destination is a gap in the old order. For {0, 4} to 2, a and e go in front of c, the
    // old position 2, which gives b, a, e, c, d. Step 2 moved to 2 or 3 lands where it was, and 5
    // means the end.
    const std::vector<Case> cases{
        {{0}, 2, "bacde"},    {{0}, 5, "bcdea"},    {{4}, 0, "eabcd"}, {{1, 3}, 0, "bdace"},
        {{1, 3}, 5, "acebd"}, {{0, 4}, 2, "baecd"}, {{2}, 2, "abcde"}, {{2}, 3, "abcde"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(movedSteps(five, c.sources, c.destination)), c.expected) << c.destination;
}

TEST(StepRules, ChoosingARuleWritesItsStart)
{
    SequenceStep s;
    s.chimeRaw = "builtin:twoTone";
    chooseStepRule(s, StepRule::crossfade);
    EXPECT_EQ(s.start, StepStart::crossfade(3.0));
    EXPECT_FALSE(s.chimeRaw) << "a crossfaded step plays no chime";
    // Without a memory argument the chime dropped by the crossfade does not come back, and the gap
    // is the default of 1.
    chooseStepRule(s, StepRule::after);
    EXPECT_EQ(s.start, StepStart::afterPrevious(1.0));
    EXPECT_FALSE(s.chimeRaw);
    chooseStepRule(s, StepRule::wait);
    EXPECT_EQ(s.start, StepStart::waitForGo());
    EXPECT_EQ(stepRuleOf(s.start), StepRule::wait);
    EXPECT_STREQ(stepRuleTitle(stepRuleOf(StepStart::crossfade(1))), "Crossfade");

    // A first step that does not wait gets a gap of 0, unlike the 1 that choosing the "after" rule
    // writes.
    setFirstStepWaits(s, false);
    EXPECT_EQ(s.start, StepStart::afterPrevious(0));
    setFirstStepWaits(s, true);
    EXPECT_EQ(s.start, StepStart::waitForGo());
    EXPECT_EQ(autoContinueItems()[3].second, "Go on after 5 min");
}

} // namespace

namespace {

// A stored value as its stepper shows it: held inside the range, and a value that is not a
// number at the low end.
TEST(StepRules, StoredValuesShowHeldToTheStepperRange)
{
    struct Case {
        double stored;
        double shown;
    };
    // The gap range runs from 0 to 30. Positive infinity goes to 0 and not to 30, so values that
    // are not finite have to be caught before the ordinary limits apply.
    const std::vector<Case> cases{{2.5, 2.5},
                                  {-1, 0},
                                  {99, 30},
                                  {std::numeric_limits<double>::quiet_NaN(), 0},
                                  {std::numeric_limits<double>::infinity(), 0},
                                  {-std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(heldToRange(c.stored, kGapRange), c.shown) << c.stored;
    EXPECT_EQ(heldToRange(-40, kTrimRange), -12);
}

// Choosing a rule again gives back what the step held under it; the trim never changes.
TEST(StepRules, ARuleChosenAgainGetsBackItsValuesAndTheChime)
{
    SequenceStep s;
    s.start = StepStart::afterPrevious(2.5);
    s.chimeRaw = "builtin:singleBell";
    s.gainDB = -3;
    // Must be the same object in all the calls below, since it carries the gap and the chime
    // across the crossfade.
    StepRuleMemory memory;
    chooseStepRule(s, StepRule::crossfade, &memory);
    EXPECT_EQ(s.start, StepStart::crossfade(3.0));
    EXPECT_FALSE(s.chimeRaw);
    // The chime is already cleared at this point. Storing the step again here could overwrite what
    // was remembered under the "after" rule.
    chooseStepRule(s, StepRule::crossfade, &memory); // the same rule: nothing changes
    EXPECT_EQ(s.start, StepStart::crossfade(3.0));
    chooseStepRule(s, StepRule::after, &memory);
    EXPECT_EQ(s.start, StepStart::afterPrevious(2.5));
    EXPECT_EQ(s.chimeRaw, "builtin:singleBell");
    EXPECT_EQ(s.gainDB, -3);
}

} // namespace

// Sequences on the fake clock: steps reported in order, waits for GO, GO and NEXT, the hold
// between steps and the pause of an interrupted sequence with both resume settings.

#include "engine/EngineFixture.h"

namespace orvane::test {
namespace {

// Plays short sequences through the engine and compares the reports with the expected ones in
// order. step and sequence build a request, the tests move time on with advance between GO, NEXT
// and hold, and SetUp's callback gathers the step events in stepEvents, which the tests read
// beside the endings, started titles and logs. Steps in events and progress count from 0, those in
// the log lines from 1.
class SequenceTest : public EngineFixture {
protected:
    struct Event {
        int step;
        StepEvent event;
        bool operator==(const Event&) const = default;
    };

    void SetUp() override
    {
        pinUSB();
        engine->setChain(plainChain());
        engine->onSequenceStep = [this](const PlayRequest&, int step, const StepEvent& e) {
            stepEvents.push_back({step, e});
        };
        advance(20);
        logs.clear();
    }

    static SequenceMixer::Step step(std::string title, double seconds, bool waitForGo = false)
    {
        SequenceMixer::Step s;
        s.title = std::move(title);
        s.buffer = tone(400, 0.1f, seconds);
        if (waitForGo)
            s.start.value = StepStart::WaitForGo{};
        return s;
    }

    // Each call makes a new playback with its own id, held by shared_ptr: a test that keeps the
    // pointer sees where the engine left off.
    PlayRequest sequence(std::vector<SequenceMixer::Step> steps, PlayTier tier = PlayTier::board)
    {
        PlayRequest r;
        r.title = "Seq";
        r.tier = tier;
        r.sequence = std::make_shared<SequencePlayback>(QUuid::createUuid(), std::move(steps));
        return r;
    }

    bool logged(const std::string& line) const { return std::ranges::find(logs, line) != logs.end(); }

    static Event began(int s) { return {s, StepEvent::started()}; }
    static Event ended(int s, PlayOutcome o = PlayOutcome::played) { return {s, StepEvent::ended(o)}; }
    static Event waiting(int s, bool held) { return {s, StepEvent::waiting(held)}; }

    std::vector<Event> stepEvents;
};

TEST_F(SequenceTest, PlaysToTheWaitThenGoPlaysTheRest)
{
    EXPECT_FALSE(engine->go()); // nothing to act on
    EXPECT_FALSE(engine->nextStep());
    engine->play(sequence({step("A", 0.3), step("B", 0.3), step("C", 0.3, true)}));
    // A and B take 0.6 s together, so at 0.9 s the sequence stands at C, whose index 2 is step 3
    // in the log.
    advance(900);
    EXPECT_EQ(stepEvents, (std::vector<Event>{began(0), ended(0), began(1), ended(1), waiting(2, false)}));
    EXPECT_TRUE(logged("Seq: step 2 of 3 · B"));
    EXPECT_TRUE(logged("Seq: WAITING FOR GO · step 3 · C"));
    EXPECT_FALSE(engine->isPlaying());
    ASSERT_TRUE(engine->sequenceProgress().has_value());
    EXPECT_EQ(engine->sequenceProgress()->step, 2);
    EXPECT_TRUE(engine->sequenceProgress()->waitingForGo);
    EXPECT_TRUE(endings.empty());

    EXPECT_TRUE(engine->go());
    EXPECT_TRUE(logged("GO: Seq step 3"));
    advance(600);
    EXPECT_EQ(stepEvents.back(), ended(2));
    EXPECT_EQ(endings, (std::vector<Ending>{{"Seq", PlayOutcome::played}}));
    EXPECT_EQ(started, std::vector<std::string>{"Seq"});
    EXPECT_FALSE(engine->sequenceProgress().has_value());
    EXPECT_FALSE(engine->go());
}

TEST_F(SequenceTest, AutoContinueStartsTheWaitingStep)
{
    auto c = step("C", 0.2);
    c.start.value = StepStart::WaitForGo{1};
    engine->play(sequence({step("A", 0.2), c}));
    advance(500);
    ASSERT_EQ(stepEvents.back(), waiting(1, false));
    const auto at = engine->sequenceProgress()->autoContinueAt;
    ASSERT_TRUE(at.has_value());
    // A ended about 0.2 s into the 0.5 s, so about 59.7 s of the minute are left: above 59 and at
    // most the full 60.
    EXPECT_GT(*at, clock.now() + std::chrono::seconds(59));
    EXPECT_LE(*at, clock.now() + std::chrono::minutes(1));
    // C starts after about 59.7 s and lasts 0.2 s, so it is over just inside this minute.
    executor.advance(std::chrono::minutes(1));
    EXPECT_TRUE(logged("Seq: no GO after 1 min; carrying on"));
    EXPECT_EQ(endings, (std::vector<Ending>{{"Seq", PlayOutcome::played}}));
}

TEST_F(SequenceTest, NextSkipsMidAndStopsPastTheLast)
{
    // Each step lasts 1 s and NEXT comes after about 0.1 s, so no step reaches its own end: all
    // three have to report stopped, not played.
    engine->play(sequence({step("A", 1), step("B", 1), step("C", 1)}));
    advance(100);
    EXPECT_TRUE(engine->nextStep());
    EXPECT_TRUE(logged("NEXT: Seq step 2"));
    advance(100);
    EXPECT_TRUE(engine->nextStep());
    advance(100);
    EXPECT_TRUE(engine->nextStep()); // past the last step: the whole request stops
    advance(100);
    EXPECT_EQ(stepEvents,
              (std::vector<Event>{began(0), ended(0, PlayOutcome::stopped), began(1), ended(1, PlayOutcome::stopped),
                                  began(2), ended(2, PlayOutcome::stopped)}));
    EXPECT_EQ(endings, (std::vector<Ending>{{"Seq", PlayOutcome::stopped}}));
    EXPECT_TRUE(logged("Stopped Seq"));
    EXPECT_FALSE(engine->nextStep());
}

TEST_F(SequenceTest, HoldStopsBeforeTheFollowingStep)
{
    engine->holdBetweenSteps = true;
    engine->play(sequence({step("A", 0.3), step("B", 0.3)}));
    advance(600);
    // B has no wait of its own; the true marks this as a hold, where a WaitForGo step reports
    // false.
    EXPECT_EQ(stepEvents, (std::vector<Event>{began(0), ended(0), waiting(1, true)}));
    EXPECT_TRUE(logged("Seq: on hold before step 2 · B"));
    EXPECT_TRUE(engine->sequenceProgress()->heldBetweenSteps);
    engine->holdBetweenSteps = false;
    EXPECT_TRUE(engine->go());
    advance(500);
    EXPECT_EQ(endings, (std::vector<Ending>{{"Seq", PlayOutcome::played}}));
}

TEST_F(SequenceTest, InterruptedSequenceIsPutBackAndResumes)
{
    for (const bool continues : {false, true}) {
        SCOPED_TRACE(continues);
        stepEvents.clear();
        endings.clear();
        started.clear();
        engine->sequenceResumeContinues = continues;
        auto seq = sequence({step("A", 1), step("B", 0.2)}, PlayTier::scheduled);
        // Shares the object with the request, so the position the engine writes on interruption
        // can be read here.
        const auto playback = seq.sequence;
        engine->play(seq);
        advance(400);
        PlayRequest board = request("Board", tone(1000, 0.1f, 0.2));
        engine->play(board);
        EXPECT_TRUE(logged("Seq paused at step 1 for Board; it carries on afterwards"));
        EXPECT_EQ(playback->startStep, 0);
        // Step A was cut at about 0.4 s: carrying on skips what was heard, within 50 ms, while the
        // other setting starts the step again from 0.
        if (continues)
            EXPECT_NEAR(playback->skipSeconds, 0.4, 0.05);
        else
            EXPECT_EQ(playback->skipSeconds, 0);
        advance(400);
        EXPECT_EQ(endings, (std::vector<Ending>{{"Board", PlayOutcome::played}}));
        // What is left is about 0.6 + 0.2 s when it continues and 1 + 0.2 s when the step starts
        // over; 1.5 s covers both.
        advance(1500);
        EXPECT_EQ(endings, (std::vector<Ending>{{"Board", PlayOutcome::played}, {"Seq", PlayOutcome::played}}));
        EXPECT_EQ(started, (std::vector<std::string>{"Seq", "Board"})); // not announced twice
        // Step 0 is reported as begun again with either setting, even when it resumes in its
        // middle.
        EXPECT_EQ(
            stepEvents,
            (std::vector<Event>{began(0), ended(0, PlayOutcome::interrupted), began(0), ended(0), began(1), ended(1)}));
    }
}

} // namespace
} // namespace orvane::test

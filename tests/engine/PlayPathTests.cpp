// The program path on the simulated output and the fake clock: where chime, gap and audio land
// in the rendered samples, interrupts and their fade, Stop All, stopping and removing by id,
// refusals, and completions that arrive too late.

#include "engine/EngineFixture.h"

#include <regex>

namespace orvane::test {
namespace {

// Helpers shared by the tests below. They read levels and times back from the rendered samples, so
// a test checks what would be heard as well as what the engine reports.
class PlayPathTest : public EngineFixture {
protected:
    void SetUp() override
    {
        pinUSB();
        engine->setChain(plainChain());
        advance(20);
        // Samples and log lines from the setup are dropped, so that second 0 of the recording and
        // the first log line both belong to the test.
        output->clearRecorded();
        logs.clear();
    }

    // Seconds from the start of the recording to the first sound on channel 0.
    double onset() const
    {
        const auto& samples = output->recorded().at(0);
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 1e-6f)
                return double(i - 1) / 48000.0; // a sine's first sample is 0
        // Silence gives -1, which callers must rule out before they use the result as a time.
        return -1;
    }

    // Measures one frequency in a window of channel 0, both times in seconds from the last
    // clearRecorded(). Two programs with different tones can so be told apart in the same
    // recording.
    double level(double frequency, double from, double seconds) const
    {
        return amplitudeAt(recorded(0, from, seconds), frequency);
    }

    // Matches a whole line, anywhere since the logs were last cleared. It says nothing about order
    // or how often the line came.
    bool logged(const std::string& line) const { return std::ranges::find(logs, line) != logs.end(); }

    // The tone has amplitude 0.2, which is why the tests take a level above 0.15 as sounding.
    static PlayRequest ofTier(std::string title, PlayTier tier, double frequency, double seconds)
    {
        PlayRequest r = request(std::move(title), tone(frequency, 0.2f, seconds));
        r.tier = tier;
        return r;
    }
};

TEST_F(PlayPathTest, ChimeGapAndAudioLandWhereScheduled)
{
    struct Case {
        const char* what;
        double chimeSeconds; // 0: none
        std::int64_t gapMilliseconds;
        std::int64_t expectedStart;
        const char* expectedLine;
    };
    // Starts are in samples at 48 kHz: a 0.1 s chime is 4800 and a 100 ms gap another 4800, so the
    // audio starts at 9600. Without a chime the gap is ignored, so 400 ms still gives 0.
    const Case cases[] = {
        {"chime and gap", 0.1, 100, 4800 + 4800, "Playing Ann (0.2 s, Ding + 100 ms gap, Manual)"},
        {"no chime, no gap", 0, 400, 0, "Playing Ann (0.2 s, Manual)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output->clearRecorded();
        endings.clear();
        PlayRequest r = request("Ann", tone(1000, 0.2f, 0.2));
        if (c.chimeSeconds > 0) {
            r.chime = tone(500, 0.2f, c.chimeSeconds);
            r.chimeName = "Ding";
        }
        r.gapMilliseconds = c.gapMilliseconds;
        engine->play(r);
        // Read before the clock moves: the start is fixed inside play() and counts from the start
        // of the program, chime included.
        EXPECT_EQ(engine->announcementStartSample(), c.expectedStart);
        EXPECT_TRUE(logged(c.expectedLine));
        // 60 ms falls inside the 100 ms chime of the first case and inside the 200 ms audio of the
        // second. The position counts from the start of the audio, hence the different signs.
        advance(60);
        ASSERT_TRUE(engine->playPosition().has_value());
        if (c.chimeSeconds > 0)
            EXPECT_LT(*engine->playPosition(), 0); // still in the chime
        else
            EXPECT_GT(*engine->playPosition(), 0);
        // The longer program lasts 0.4 s, so 660 ms in all also records the silence after it that
        // is checked below.
        advance(600);

        const double t0 = onset();
        ASSERT_GE(t0, 0);
        const double audioAt = t0 + double(c.expectedStart) / 48000.0;
        if (c.chimeSeconds > 0) {
            // The measuring windows stay some milliseconds inside each part, so that an edge does
            // not blur the reading: here 0.01 to 0.09 s of a 0.1 s chime.
            EXPECT_GT(level(500, t0 + 0.01, 0.08), 0.15);
            EXPECT_LT(level(1000, t0 + 0.01, 0.08), 0.01);
            EXPECT_LT(peak(recorded(0, t0 + 0.105, 0.09)), 1e-4f); // the gap is silent
        }
        EXPECT_GT(level(1000, audioAt + 0.01, 0.17), 0.15);
        EXPECT_LT(level(500, audioAt + 0.01, 0.17), 0.01);
        EXPECT_LT(peak(recorded(0, audioAt + 0.21, 0.1)), 1e-4f); // nothing after the audio
        EXPECT_EQ(endings, (std::vector<Ending>{{"Ann", PlayOutcome::played}}));
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_FALSE(engine->playPosition().has_value());
    }
}

TEST_F(PlayPathTest, HigherTierFadesTheCurrentOutThenStarts)
{
    engine->play(ofTier("Sched", PlayTier::scheduled, 500, 2));
    advance(100);
    // From here second 0 of the recording is the moment of the interrupt.
    output->clearRecorded();
    engine->play(ofTier("Board", PlayTier::board, 1000, 0.3));
    EXPECT_TRUE(logged("Board interrupts Sched"));
    advance(40);
    EXPECT_TRUE(endings.empty()); // the fade is still running
    EXPECT_EQ(engine->nowPlaying()->title, "Sched");
    // At 40 ms the old request was still current; by 100 ms the fade must be over and the new one
    // playing.
    advance(60);
    EXPECT_EQ(endings, (std::vector<Ending>{{"Sched", PlayOutcome::interrupted}}));
    EXPECT_EQ(started, (std::vector<std::string>{"Sched", "Board"}));
    EXPECT_TRUE(logged("Playing Board (0.3 s, Manual)"));
    EXPECT_EQ(engine->nowPlaying()->title, "Board");

    // Full level before the first step, about a quarter near the end, then the new request.
    const double full = level(500, 0, 0.008);
    EXPECT_GT(full, 0.15);
    EXPECT_LT(level(500, 0.062, 0.008), full * 0.4);
    advance(400);
    // Board starts between 40 and 100 ms and lasts 300 ms, so a window from 0.1 to 0.25 s lies
    // inside it wherever in that span it began.
    const double t1 = 0.1;
    EXPECT_GT(level(1000, t1, 0.15), 0.15);
    EXPECT_LT(level(500, t1, 0.15), 0.005);
    EXPECT_EQ(endings.back(), (Ending{"Board", PlayOutcome::played}));
}

TEST_F(PlayPathTest, CompletionOfAnInterruptedBufferIsIgnored)
{
    // The scheduled audio ends while its interrupt fade runs; its completion must not end
    // what replaced it.
    engine->play(ofTier("Short", PlayTier::scheduled, 500, 0.1));
    // 70 of the 100 ms are played, so the buffer runs out 30 ms into the fade.
    advance(70);
    engine->play(ofTier("Board", PlayTier::board, 1000, 0.3));
    advance(200);
    EXPECT_EQ(endings, (std::vector<Ending>{{"Short", PlayOutcome::interrupted}}));
    EXPECT_FALSE(logged("Finished Short"));
    EXPECT_EQ(engine->nowPlaying()->title, "Board");
    advance(300);
    EXPECT_EQ(endings.back(), (Ending{"Board", PlayOutcome::played}));
}

TEST_F(PlayPathTest, QueueCollapseAndNextStart)
{
    auto first = ofTier("First", PlayTier::scheduled, 500, 0.2);
    auto second = ofTier("Second", PlayTier::scheduled, 1000, 0.2);
    second.collapseKey = "cue";
    auto again = second;
    // With a fresh id, only the shared collapse key can make this a duplicate.
    again.id = QUuid::createUuid();
    engine->play(first);
    // The decision counts places from 0, the log line from 1.
    EXPECT_EQ(engine->play(second), PlayQueue::Decision::queued(0));
    EXPECT_TRUE(logged("Queued Second (position 1)"));
    EXPECT_EQ(engine->play(again), PlayQueue::Decision::collapsed());
    EXPECT_TRUE(logged("Collapsed Second: the same cue is already playing or queued"));
    ASSERT_EQ(engine->waiting().size(), 1u);
    advance(600);
    // The collapsed request gets no ending of its own: Second is listed once.
    EXPECT_EQ(endings, (std::vector<Ending>{{"First", PlayOutcome::played}, {"Second", PlayOutcome::played}}));
    EXPECT_EQ(started, (std::vector<std::string>{"First", "Second"}));
    EXPECT_FALSE(engine->nowPlaying().has_value());
    EXPECT_TRUE(engine->waiting().empty());
}

TEST_F(PlayPathTest, StopAllEndsCurrentThenLineAndFadesToSilence)
{
    engine->play(ofTier("A", PlayTier::board, 500, 2));
    engine->play(ofTier("B", PlayTier::board, 500, 2));
    engine->play(ofTier("C", PlayTier::board, 500, 2));
    advance(100);
    logs.clear();
    engine->stop();
    ASSERT_EQ(logs.size(), 1u);
    // The time taken varies from run to run, so only its form is matched.
    EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(Playback stopped \(\d+\.\d ms\), 2 queued dropped)")))
        << logs[0];
    // Checked before the clock moves: all three endings are reported inside stop(), the current
    // request first, then the queue in its order.
    EXPECT_EQ(
        endings,
        (std::vector<Ending>{{"A", PlayOutcome::stopped}, {"B", PlayOutcome::stopped}, {"C", PlayOutcome::stopped}}));
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_FALSE(engine->playPosition().has_value());
    EXPECT_TRUE(engine->waiting().empty());
    advance(50);
    EXPECT_FALSE(engine->nowPlaying().has_value());
    output->clearRecorded();
    advance(200);
    EXPECT_LT(peak(recorded(0, 0, 0.2)), 1e-4f);
    EXPECT_EQ(endings.size(), 3u); // no late completion of A

    // With nothing to stop: no line, no callback.
    logs.clear();
    engine->stop();
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(endings.size(), 3u);
}

TEST_F(PlayPathTest, AStopIsHeardAtOnceThoughTheDeviceHoldsAFifthOfASecond)
{
    // Like a sound server, the device plays 200 ms after it renders: a stop that waited for
    // that buffer would let the stopped program run on in the room.
    output->setBufferedPeriods(20);
    struct Case {
        const char* what;
        bool stopAll;
    };
    for (const Case c : {Case{"Stop All", true}, Case{"stopping the play, the next one waits", false}}) {
        SCOPED_TRACE(c.what);
        auto a = ofTier("A", PlayTier::board, 500, 2);
        // A at 0.5 against B at 0.2 lets a threshold of 0.21 separate them: any louder sample must
        // come from A.
        a.buffer = tone(500, 0.5f, 2); // louder than B
        const auto b = ofTier("B", PlayTier::board, 1000, 0.5);
        engine->play(a);
        if (!c.stopAll)
            engine->play(b);
        advance(500);
        output->clearRecorded();
        if (c.stopAll)
            engine->stop();
        else
            engine->stopRequest(a.id);
        advance(700);
        // A plays on only through the fade (30 ms) and the period under way.
        EXPECT_NEAR(level(500, 0, 0.02), 0.5, 0.01);
        // B may already sound here, so the limit only shows that A is gone. After Stop All the
        // same stretch must be exactly zero.
        EXPECT_LT(peak(recorded(0, 0.05, 0.6)), 0.21f);
        if (c.stopAll) {
            EXPECT_EQ(peak(recorded(0, 0.05, 0.6)), 0.0f);
        } else {
            // B follows at once, whole: from its first sample to its last.
            const auto& left = output->recorded()[0];
            // Searching backwards finds A's last loud sample, and base() points just past it,
            // where the search for B begins.
            const auto lastOfA = std::find_if(left.rbegin(), left.rend(), [](float s) { return std::fabs(s) > 0.21f; });
            const auto first = std::find_if(lastOfA.base(), left.end(), [](float s) { return s != 0.0f; });
            const auto last = std::find_if(left.rbegin(), left.rend(), [](float s) { return s != 0.0f; });
            ASSERT_NE(first, left.end());
            // 2400 samples are 50 ms, far less than the 200 ms the device holds.
            EXPECT_LT(first - left.begin(), 2400);
            // First to last sounding sample, both counted: 0.5 s at 48 kHz is 24000, so a B cut
            // short at either end would show.
            EXPECT_NEAR(double(left.rend() - last - (first - left.begin())), 24000.0,
                        10.0); // with A's last quiet samples
            EXPECT_NEAR(level(1000, double(first - left.begin() + 480) / 48000, 0.2), 0.2, 0.01);
        }
        EXPECT_EQ(output->underruns(), 0u);
        EXPECT_FALSE(engine->isPlaying());
    }
}

TEST_F(PlayPathTest, StopAndRemoveByIdTouchOnlyTheirOwnKind)
{
    auto a = ofTier("A", PlayTier::board, 500, 2);
    a.quickBoardSlot = 3;
    auto b = ofTier("B", PlayTier::board, 500, 2);
    auto c = ofTier("C", PlayTier::board, 500, 2);
    engine->play(a);
    engine->play(b);
    engine->play(c);
    advance(50);
    logs.clear();

    // Ids of the wrong kind, or of nothing: nothing happens.
    engine->stopRequest(b.id);
    engine->removeFromQueue(a.id);
    engine->removeFromQueue(QUuid::createUuid());
    engine->stopRequest(QUuid::createUuid());
    advance(50);
    EXPECT_TRUE(endings.empty());
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(engine->waiting().size(), 2u);
    // Looks the playing request up by its quick board slot; a slot that isn't playing gives
    // nothing.
    EXPECT_EQ(engine->playingRequest(3)->title, "A");
    EXPECT_FALSE(engine->playingRequest(4).has_value());

    engine->removeFromQueue(b.id);
    EXPECT_EQ(logs, std::vector<std::string>{"Removed B from the queue"});
    EXPECT_EQ(endings, (std::vector<Ending>{{"B", PlayOutcome::stopped}}));

    engine->stopRequest(a.id);
    advance(50);
    EXPECT_TRUE(logged("Stopped A"));
    EXPECT_EQ(endings, (std::vector<Ending>{{"B", PlayOutcome::stopped}, {"A", PlayOutcome::stopped}}));
    EXPECT_EQ(engine->nowPlaying()->title, "C");
    // B was removed while waiting, so C follows A directly.
    EXPECT_EQ(started, (std::vector<std::string>{"A", "C"}));
}

TEST_F(PlayPathTest, StopAllDuringAnInterruptFadeStartsNothing)
{
    engine->play(ofTier("Sched", PlayTier::scheduled, 500, 2));
    advance(50);
    engine->play(ofTier("Board", PlayTier::board, 1000, 2));
    // 20 ms is well inside the fade, with Board accepted but not yet started.
    advance(20);
    engine->stop();
    advance(200);
    // Board is reported first, as it is dropped at once. Sched ends as interrupted, not stopped,
    // because its fade was already under way for that reason.
    EXPECT_EQ(endings, (std::vector<Ending>{{"Board", PlayOutcome::stopped}, {"Sched", PlayOutcome::interrupted}}));
    EXPECT_EQ(started, (std::vector<std::string>{"Sched"}));
    EXPECT_FALSE(engine->nowPlaying().has_value());
    EXPECT_FALSE(engine->isPlaying());
}

TEST_F(PlayPathTest, RefusalSaysWhyAndLeavesTheQueueAlone)
{
    engine->unpin();
    logs.clear();
    EXPECT_FALSE(engine->play(request("X", tone(500, 0.2f, 0.1))).has_value());
    EXPECT_EQ(engine->lastRefusal(), PAEngine::Refusal::engine);
    EXPECT_EQ(logs, std::vector<std::string>{"Play refused (engine not running): X"});
    // A refused request still gets an ending, so whoever asked for it hears the outcome.
    EXPECT_EQ(endings, (std::vector<Ending>{{"X", PlayOutcome::failedEngine}}));
    EXPECT_FALSE(engine->nowPlaying().has_value());

    pinUSB();
    EXPECT_TRUE(engine->play(request("Y", tone(500, 0.2f, 0.1))).has_value());
    // The earlier refusal must not linger once a request has been accepted.
    EXPECT_FALSE(engine->lastRefusal().has_value());
}

} // namespace
} // namespace orvane::test

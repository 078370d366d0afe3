// A random run of plays (main path, sequences and zone jobs, every tier), GO, NEXT, Stop All,
// stops and removals by id, time passing and output losses: every request taken in is started
// at most once, never after it ended, and ended exactly once; a collapsed one is neither
// started nor ended.

#include "engine/EngineFixture.h"

#include <map>
#include <random>

namespace orvane::test {
namespace {

using Zones = std::vector<ZoneChannels>;

// Drives the engine through seeded random runs and tallies, per request id, the reports that come
// back. SetUp counts starts and ends in the engine's two callbacks; the test picks actions, notes
// the ids it sends and which ones collapsed, then stops all and holds each id against its tally.
// One engine serves all the seeds, so a run has to leave it idle and clear both containers for the
// next.
class ReportingInvariantTest : public EngineFixture {
protected:
    struct Record {
        int starts = 0;
        int ends = 0;
        bool endedBeforeStart = false;
        bool collapsed = false;
    };

    void SetUp() override
    {
        engine->setAllZones(Zones{{0, 1}, {2, 3}});
        hardware.plug(device("four", "Four", 4));
        pinFour();
        engine->onPlaybackStarted = [this](const PlayRequest& r) {
            auto& record = records[r.id];
            ++record.starts;
            // Ends counted before this start mean the request came back after it was over; the
            // totals alone, 1 and 1, could not show the order.
            if (record.ends > 0)
                record.endedBeforeStart = true;
        };
        engine->onPlaybackEnded = [this](const PlayRequest& r, PlayOutcome) { ++records[r.id].ends; };
    }

    // ASSERT_TRUE needs a void function and returns only from this helper, so the caller goes on
    // after a failed pin.
    void pinFour() { ASSERT_TRUE(engine->pin(find("four")).has_value()); }

    std::map<QUuid, Record> records;
    std::vector<QUuid> ids;
};

TEST_F(ReportingInvariantTest, EveryRequestEndsExactlyOnce)
{
    const std::vector<std::shared_ptr<const AudioBuffer>> sounds{tone(500, 0.1f, 0.05), tone(600, 0.1f, 0.2),
                                                                 tone(700, 0.1f, 0.6)};
    const auto chime = tone(900, 0.1f, 0.05);
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must not be 0: hence the empty checks on ids below. Plain modulo
        // on mt19937, whose numbers the standard fixes, repeats a seed's choices with any standard
        // library.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        for (int step = 0; step < 80; ++step) {
            const int action = pick(20);
            if (action < 9) {
                PlayRequest r = request("R" + std::to_string(ids.size()), sounds[std::size_t(pick(3))]);
                r.tier = PlayTier(1 + pick(3));
                if (pick(3) == 0) {
                    r.chime = chime;
                    r.gapMilliseconds = 30;
                }
                if (pick(4) == 0)
                    r.collapseKey = "key" + std::to_string(pick(2));
                if (pick(5) == 0) {
                    SequenceMixer::Step a, b;
                    a.title = "a";
                    a.buffer = sounds[0];
                    b.title = "b";
                    b.buffer = sounds[1];
                    if (pick(2) == 0)
                        b.start.value = StepStart::WaitForGo{};
                    r.sequence =
                        std::make_shared<SequencePlayback>(QUuid::createUuid(), std::vector<SequenceMixer::Step>{a, b});
                }
                if (const int zone = pick(4); zone < 2)
                    r.route = ZoneRoute{{Zones{{0, 1}, {2, 3}}[std::size_t(zone)]}, {"Z"}};
                // Kept before the decision is known: a play that returns none still has to end
                // once.
                ids.push_back(r.id);
                const auto decision = engine->play(r);
                if (decision && *decision == PlayQueue::Decision::collapsed())
                    records[r.id].collapsed = true;
            } else if (action < 14) {
                // 10 to 300 ms against sounds of 50, 200 and 600 ms: a step may outlast a play or
                // leave it under way.
                advance(10 * (1 + pick(30)));
            } else if (action == 14) {
                engine->stop();
            } else if (action == 15 && !ids.empty()) {
                engine->stopRequest(ids[std::size_t(pick(int(ids.size())))]);
            } else if (action == 16 && !ids.empty()) {
                engine->removeFromQueue(ids[std::size_t(pick(int(ids.size())))]);
            } else if (action == 17) {
                const int which = pick(3);
                if (which == 0)
                    engine->stopCurrent();
                else if (which == 1)
                    engine->go();
                else
                    engine->nextStep();
            } else if (action == 18) {
                engine->outputLost();
            } else if (!engine->isRunning()) {
                pinFour();
            }
            // Checked after each step so that a second end fails where it happens, not at the end
            // of the run.
            for (const auto& [id, record] : records)
                ASSERT_LE(record.ends, 1) << "step " << step;
        }
        if (!engine->isRunning())
            pinFour();
        engine->stop();
        advance(1000);
        for (const auto& id : ids) {
            // operator[] makes a zero record for an id no callback named, so a lost request fails
            // on ends instead of passing unseen.
            const Record& record = records[id];
            if (record.collapsed) {
                EXPECT_EQ(record.starts, 0);
                EXPECT_EQ(record.ends, 0);
                continue;
            }
            EXPECT_EQ(record.ends, 1);
            EXPECT_LE(record.starts, 1);
            EXPECT_FALSE(record.endedBeforeStart);
        }
        EXPECT_FALSE(engine->isPlaying());
        EXPECT_TRUE(engine->zoneJobs().empty());
        EXPECT_TRUE(engine->waiting().empty());
        ids.clear();
        records.clear();
    }
}

} // namespace
} // namespace orvane::test

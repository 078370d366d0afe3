// The play log's rows on a fake clock over a real store file.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/PlaybackRows.h"
#include "Orvane/playlogic/PlayRequest.h"
#include "Orvane/playlogic/StepEvent.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// A buffer of the given length at a low rate, so lengths are cheap to make.
std::shared_ptr<const AudioBuffer> lasting(double seconds)
{
    // The cast drops any part of a frame: 42 s make 4200 frames, and anything under 10 ms is lost.
    // The samples stay zero because these tests read nothing but the length.
    const auto frames = static_cast<std::size_t>(seconds * 100);
    return std::make_shared<AudioBuffer>(100.0, std::vector<std::vector<float>>(2, std::vector<float>(frames)));
}

TEST(DurationText, MinutesAndSeconds)
{
    // Seconds are rounded to the nearest whole, halves up, before the split into minutes, so 59.5
    // gives "1:00" and not "0:60". Minutes never roll over into hours: 3725 s is 62 × 60 + 5,
    // shown as "62:05".
    const std::pair<double, const char*> cases[] = {
        {0.4, "0:00"}, {0.5, "0:01"}, {59.5, "1:00"}, {61, "1:01"}, {89.5, "1:30"}, {600, "10:00"}, {3725, "62:05"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatMinutesSeconds(seconds), text) << seconds;
}

TEST(LogDetail, PartsInOrder)
{
    // One request is changed bit by bit, so each expected text shows what the changed fields add
    // or take away. Parts that don't apply leave no stray separator behind.
    PlayRequest r;
    r.buffer = lasting(42);
    r.chime = lasting(1);
    // The name is stored with a capital and appears in lower case in the middle of the detail.
    r.chimeName = "Three-tone rising chime";
    r.loudnessLUFS = -17.94;
    EXPECT_EQ(logDetail(r), "0:42 · three-tone rising chime · -17.9 LUFS");
    r.route = ZoneRoute{{}, {"Stage", "Bar"}};
    EXPECT_EQ(logDetail(r), "Zones: Stage, Bar · 0:42 · three-tone rising chime · -17.9 LUFS");
    r.route.reset();
    // A loudness that is not a number drops the LUFS part instead of printing it.
    r.loudnessLUFS = std::numeric_limits<double>::quiet_NaN();
    r.isMusic = true;
    r.chime.reset();
    EXPECT_EQ(logDetail(r), "0:42 · music");

    PlayRequest live;
    live.trigger = PlayTrigger::liveMic;
    // A live request has a buffer too, but its length must not show up in the detail; a chime is
    // the one thing reported here.
    live.buffer = lasting(3);
    EXPECT_EQ(logDetail(live), "");
    live.chime = lasting(1);
    EXPECT_EQ(logDetail(live), "chime first");

    PlayRequest sequence;
    sequence.sequence = std::make_shared<SequencePlayback>(QUuid::createUuid(), std::vector<SequenceMixer::Step>(4));
    // The step count comes from the steps that remain and skippedSteps is added beside it, not
    // subtracted: 4 steps with 1 left out read "4 steps · 1 left out".
    sequence.skippedSteps = 1;
    EXPECT_EQ(logDetail(sequence), "Sequence · 4 steps · 1 left out: missing");
    sequence.sequence = std::make_shared<SequencePlayback>(QUuid::createUuid(), std::vector<SequenceMixer::Step>(1));
    sequence.skippedSteps = 0;
    EXPECT_EQ(logDetail(sequence), "Sequence · 1 step");
}

// Store and rows share one fake clock, so the times in stored rows can be compared exactly. Tests
// feed PlaybackRows by hand, with no engine, and read the results back from the store.
class PlaybackRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed open ends SetUp with a fatal failure, and the test body is then not run, so
        // tests may use store and rows without checking them.
        auto opened = LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", false, clock);
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        rows = std::make_unique<PlaybackRows>(*store, clock);
        rows->log = [this](const std::string& line) { lines.push_back(line); };
    }
    std::vector<PlaybackEvent> all()
    {
        const auto fetched = store->context().fetch<PlaybackEvent>();
        std::vector<PlaybackEvent> out;
        for (const auto& e : fetched.value())
            out.push_back(*e);
        // Rows often share a start time because the clock moves only when a test advances it. The
        // stable sort leaves such rows in the order the store returned them.
        std::ranges::stable_sort(out, [](const auto& a, const auto& b) { return a.at < b.at; });
        return out;
    }
    // No cache file or loudness is set, since nothing in these tests loads audio.
    Live<Announcement> addAnnouncement(std::string title)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        auto live = store->context().insert(std::move(a));
        store->save();
        return live;
    }

    // Members are destroyed in reverse order, so rows goes before the store and clock it was
    // given, and the folder is removed last.
    QTemporaryDir dir;
    FakeClock clock{TimePoint(std::chrono::seconds(1780300800))};
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<PlaybackRows> rows;
    std::vector<std::string> lines;
};

TEST_F(PlaybackRowsTest, ARequestRowOpensAtStartAndClosesAtItsEnd)
{
    const auto item = addAnnouncement("Gates");
    PlayRequest r;
    r.title = "Gates";
    r.announcementID = item->id;
    r.buffer = lasting(42);
    r.trigger = PlayTrigger::schedule;
    r.cueID = QUuid::createUuid();
    const TimePoint start = clock.now();
    rows->recordStart(r);
    // The row is already stored as "playing" while the item sounds; the end updates this row
    // rather than adding a second one.
    EXPECT_EQ(all().at(0).outcomeRaw, "playing");
    EXPECT_EQ(store->announcementWithID(item->id)->lastPlayedAt, start);
    clock.advance(42s);
    rows->recordEnd(r, PlayOutcome::played);
    const auto stored = all();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at, start);
    EXPECT_EQ(stored[0].endedAt, start + 42s);
    EXPECT_EQ(stored[0].outcomeRaw, "played");
    EXPECT_EQ(stored[0].triggerRaw, "schedule");
    EXPECT_EQ(stored[0].cueID, r.cueID);
    EXPECT_EQ(stored[0].detail, "0:42");

    // Refused or dequeued before it started: one end-only row, lastPlayedAt untouched.
    PlayRequest refused = r;
    // The copy keeps the title, cue and buffer. The new id alone tells it from the request that
    // was just closed, so recordEnd finds no open row for it.
    refused.id = QUuid::createUuid();
    clock.advance(1h);
    rows->recordEnd(refused, PlayOutcome::failedDeviceMissing);
    const auto after = all();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].at, clock.now());
    EXPECT_EQ(after[1].endedAt, clock.now());
    EXPECT_EQ(after[1].outcomeRaw, "failedDeviceMissing");
    EXPECT_EQ(store->announcementWithID(item->id)->lastPlayedAt, start);
}

TEST_F(PlaybackRowsTest, ASequenceLeavesStepWaitAndHoldRowsUnderItsRow)
{
    std::vector<SequenceMixer::Step> steps(3);
    for (int i = 0; i < 3; ++i) {
        steps[i].title = "Step title " + std::to_string(i + 1);
        steps[i].announcementID = QUuid::createUuid();
        // The steps last 10, 11 and 12 s, so a detail with the wrong step's length would show.
        steps[i].buffer = lasting(10 + i);
    }
    PlayRequest r;
    r.title = "Evening";
    r.sequence = std::make_shared<SequencePlayback>(QUuid::createUuid(), steps);
    rows->recordStep(r, 0, StepEvent::started()); // no request row yet: ignored
    EXPECT_TRUE(all().empty());

    rows->recordStart(r);
    rows->recordStep(r, 0, StepEvent::started());
    clock.advance(10s);
    rows->recordStep(r, 0, StepEvent::ended(PlayOutcome::played));
    // This opens the "Waiting for GO" row. The step's start 83 s later closes it as "played" with
    // the wait shown as 1:23, and opens the step's own row.
    rows->recordStep(r, 1, StepEvent::waiting(false));
    clock.advance(83s);
    rows->recordStep(r, 1, StepEvent::started());
    clock.advance(11s);
    rows->recordStep(r, 1, StepEvent::ended(PlayOutcome::played));
    // Passing true gives the hold row instead. No start follows, so recordEnd has to close it, and
    // it takes the sequence's outcome, "stopped".
    rows->recordStep(r, 2, StepEvent::waiting(true));
    rows->recordStep(r, 7, StepEvent::started()); // outside the steps: ignored
    clock.advance(5s);
    rows->recordEnd(r, PlayOutcome::stopped);

    const auto stored = all();
    // One row for the sequence and four below it; the two ignored step events leave nothing.
    ASSERT_EQ(stored.size(), 5u);
    const auto& parent = stored[0];
    EXPECT_EQ(parent.detail, "Sequence · 3 steps");
    EXPECT_EQ(parent.outcomeRaw, "stopped");
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"Step title 1", "Step 1 of 3 · 0:10", "played"},
        {"Waiting for GO · Step title 2", "Step 2 of 3 · waited · 1:23", "played"},
        {"Step title 2", "Step 2 of 3 · 0:11", "played"},
        {"On hold before Step title 3", "Hold", "stopped"},
    };
    // The rows below the parent start at 0, 10, 93 and 104 s, which fixes their order here.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = stored[i + 1];
        EXPECT_EQ(std::tie(row.announcementTitle, row.detail, row.outcomeRaw), expected[i]) << i;
        EXPECT_EQ(row.parentID, parent.id);
        EXPECT_TRUE(row.endedAt);
    }
    EXPECT_EQ(stored[1].announcementID, steps[0].announcementID);
    // The wait row names the step in its title but carries no announcement ID, unlike the row of a
    // step that sounded.
    EXPECT_FALSE(stored[2].announcementID);
}

TEST_F(PlaybackRowsTest, BlockedAndFailedItemsLeaveClosedRows)
{
    const auto item = addAnnouncement("Evacuate");
    // The reason depends on the trigger: the schedule is refused outright, while the remote play
    // below is told that the PIN is needed.
    rows->blockEmergency(LibraryItem{item}, PlayTrigger::schedule, QUuid::createUuid(), std::nullopt);
    rows->blockEmergency(LibraryItem{item}, PlayTrigger::remote, std::nullopt, 4);
    rows->recordBuildFailure(LibraryItem{item}, PlayTrigger::manual, std::nullopt, std::nullopt, true,
                             "The zones of this play are missing.");
    // The clock has not moved, so all three rows share one time and are told apart by the order in
    // which they were fetched.
    const auto stored = all();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].outcomeRaw, "blockedEmergency");
    EXPECT_EQ(stored[0].detail, "Emergency tone: never played from the schedule");
    EXPECT_EQ(stored[0].endedAt, stored[0].at);
    EXPECT_EQ(stored[1].detail, "Emergency tone: needs the Emergency PIN");
    EXPECT_EQ(stored[1].quickBoardSlot, 4);
    EXPECT_EQ(stored[2].outcomeRaw, "failedDeviceMissing");
    EXPECT_EQ(lines.at(0), "Not played: Evacuate (Emergency tone: never played from the schedule)");
}

} // namespace

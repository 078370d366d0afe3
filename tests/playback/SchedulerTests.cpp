// The schedule on a fake clock over a real store file: what plays, what is skipped and logged,
// and when the one timer is armed.

#include "Orvane/base/Json.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/playback/ScheduledPlayback.h"
#include "Orvane/playback/Scheduler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// A whole hour, so interval occurrences fall on round offsets: with a 30 minute rule the next one
// is kMorning + 30min.
const TimePoint kMorning = TimePoint(std::chrono::seconds(1780300800)); // 2026-06-01 08:00 UTC

// Stands in for the playback side and only records what the scheduler hands over. It writes
// nothing to the store, so a PlaybackEvent row found by a test came from the scheduler itself.
struct RecordingPlayback final : ScheduledPlayback {
    struct Play {
        QUuid item;
        QUuid cue;
        // Set to the cue's id as text for an interval rule and left empty for a daily one; the
        // tests check both.
        std::optional<std::string> collapseKey;
    };
    std::vector<Play> plays;
    std::vector<QUuid> blocked;
    void playScheduled(const LibraryItem& item, const QUuid& cue, const std::optional<std::string>& key) override
    {
        plays.push_back({item.id(), cue, key});
    }
    void blockEmergencyFromSchedule(const LibraryItem& item, const QUuid&) override { blocked.push_back(item.id()); }
};

// Wires a real store and a real scheduler to fake time, fake system notifications and a recording
// playback. There are two ways to move time: advance() lets due timers run, as on a waking
// machine, while clock.advance() moves the clock alone, which is how the tests act out sleep.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", false, clock);
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
        makeScheduler();
    }
    // Only builds the scheduler. It stays in Standby until a test calls start(), so cues can be
    // added first and time can pass without anything being played.
    void makeScheduler()
    {
        scheduler = std::make_unique<Scheduler>(*store, playback, clock, executor, notifications, calendar);
        scheduler->log = [this](const std::string& line) { lines.push_back(line); };
    }

    // Saves at once, so the store announces the change as it would for a user's edit. The chime is
    // the raw stored text; passing "builtin:attention3" is what turns the item into an emergency
    // one for the scheduler.
    Live<Announcement> addAnnouncement(std::string title, std::optional<std::string> chime = std::nullopt)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.chimeOverrideRaw = std::move(chime);
        a.createdAt = clock.now();
        auto live = store->context().insert(std::move(a));
        store->save();
        return live;
    }
    Live<Cue> addCue(const QUuid& item, const Recurrence& rule, std::optional<std::string> label = std::nullopt)
    {
        auto cue = store->context().insert(Cue::make(item, rule, std::move(label), clock.now()));
        // Moves the clock without running timers. Each added cue therefore shifts the test 1 ms
        // past the round time, and a later advance(31min) ends at 08:31:00.001, just beyond the
        // occurrence it is meant to cross.
        clock.advance(1ms); // creation order is distinct
        store->save();
        return cue;
    }
    // The window spans the whole day and the rule dates from the day before, so neither limits
    // what falls due around kMorning. With 10 minutes the occurrences are 08:10, 08:20 and so on.
    static Recurrence everyMinutes(std::int64_t minutes)
    {
        return Recurrence::interval(minutes, {0, 0}, {23, 59}, std::nullopt, kMorning - 24h);
    }
    // An empty outcome matches every row. The result is sorted by time because the tests read
    // front() as the earliest occurrence and do not rely on the order of the fetch.
    std::vector<Live<PlaybackEvent>> rows(std::string_view outcome = {})
    {
        auto all = store->context().fetch<PlaybackEvent>();
        std::vector<Live<PlaybackEvent>> out;
        for (auto& row : all.value())
            if (outcome.empty() || row->outcomeRaw == outcome)
                out.push_back(row);
        std::ranges::sort(out, [](const auto& a, const auto& b) { return a->at < b->at; });
        return out;
    }
    std::vector<std::string> eventTitles()
    {
        std::vector<std::string> out;
        const auto events = store->context().fetch<SystemEvent>();
        for (auto& e : events.value())
            out.push_back(e->title);
        return out;
    }
    // Compares whole lines, so a message with extra text around it is not counted.
    long count(const std::string& line) const { return std::ranges::count(lines, line); }
    // Moves time on while the executor runs what falls due (timers, debounced saves).
    void advance(std::chrono::milliseconds by) { executor.advance(by); }

    QTemporaryDir dir;
    FakeClock clock{kMorning};
    // Shares the clock above, so running the executor forward also moves the time that the store
    // and the scheduler read.
    FakeExecutor executor{clock};
    SimulatedSystemNotifications notifications;
    RecordingPlayback playback;
    // A fixed zone and locale keep the rule times in step with kMorning and the short time texts
    // the same on every machine.
    Calendar calendar{"UTC", "en_US"};
    std::unique_ptr<LibraryStore> store;
    // Declared after the store, playback, clock, executor, notifications and calendar it is built
    // from, so it is destroyed before them.
    std::unique_ptr<Scheduler> scheduler;
    std::vector<std::string> lines;
};

TEST(SchedulerText, Lateness)
{
    struct Case {
        double lateBy, tolerance;
        const char* text;
    };
    // Below 30 s the lateness is given in whole seconds, cut rather than rounded: 29.9 gives 29.
    // From 30 s on it is given in rounded minutes: 30 s is half a minute and gives 1, and 130 s is
    // 2.17 minutes and gives 2. The tolerance stays in seconds and is also cut, 90.7 to 90.
    const Case cases[] = {
        {130, 90, "2 min late (tolerance 90 s)"},     {20, 15, "20 s late (tolerance 15 s)"},
        {29.9, 15, "29 s late (tolerance 15 s)"},     {30, 15, "1 min late (tolerance 15 s)"},
        {3600, 90.7, "60 min late (tolerance 90 s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scheduler::latenessText(c.lateBy, c.tolerance), c.text);
}

TEST_F(SchedulerTest, StartsOnceArmsOnlyWhileLiveAndIgnoresWhatFellDueBefore)
{
    const auto item = addAnnouncement("Gates open");
    const auto cue = addCue(item->id, Recurrence::daily({8, 0}, kMorning - 48h), "Opening");
    advance(1min); // 08:01: today's 08:00 fell due in Standby
    // The next fire is known in Standby too; only playing waits for start(). Its title is the
    // cue's label, which wins over the announcement's "Gates open".
    ASSERT_TRUE(scheduler->nextFire());
    EXPECT_EQ(scheduler->nextFire()->at, kMorning + 24h);
    EXPECT_EQ(scheduler->nextFire()->title, "Opening");

    scheduler->start();
    scheduler->start();
    EXPECT_EQ(count("Schedule live"), 1);
    // From 08:01 to 08:01 the next day, which crosses exactly one 08:00.
    advance(24h);
    ASSERT_EQ(playback.plays.size(), 1u);
    EXPECT_EQ(playback.plays[0].cue, cue->id);
    EXPECT_FALSE(playback.plays[0].collapseKey); // not an interval rule
    EXPECT_EQ(store->allCues().front()->lastFiredAt, kMorning + 24h);

    scheduler->stop();
    scheduler->stop();
    EXPECT_EQ(count("Schedule stopped"), 1);
    // Crosses two more 08:00 occurrences, so an unchanged play count shows that the timer no
    // longer acts after stop().
    advance(48h);
    EXPECT_EQ(playback.plays.size(), 1u);
    EXPECT_TRUE(rows().empty()); // the playback service writes the play rows, not the schedule
}

TEST_F(SchedulerTest, HoldSkipsAndLogsAndChangesOnlyOnADifferentValue)
{
    const auto item = addAnnouncement("Raffle");
    addCue(item->id, everyMinutes(30));
    // The hold is set before start() and must survive it. The second call changes nothing, which
    // the single log line and the single event at the end confirm.
    scheduler->setHeld(true);
    scheduler->setHeld(true);
    scheduler->start();
    advance(31min);
    EXPECT_TRUE(playback.plays.empty());
    const auto held = rows("skippedHeld");
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]->detail, "Schedule on hold");
    EXPECT_EQ(held[0]->at, kMorning + 30min);
    EXPECT_EQ(held[0]->announcementID, item->id);
    EXPECT_EQ(count("Held: Raffle"), 1);
    // Occurrences skipped by a hold are deliberate, so they get a row and a log line but do not
    // join the missed list.
    EXPECT_TRUE(scheduler->missed().empty());

    scheduler->setHeld(false);
    advance(1min); // the held occurrence is not played after the hold ends
    EXPECT_TRUE(playback.plays.empty());
    // Runs from 08:32 to 09:02, so the one play is the 09:00 occurrence.
    advance(30min);
    ASSERT_EQ(playback.plays.size(), 1u);
    EXPECT_EQ(playback.plays[0].collapseKey, json::uuidText(store->allCues().front()->id));
    EXPECT_EQ(eventTitles(), (std::vector<std::string>{"Schedule held", "Schedule resumed"}));
    EXPECT_EQ(count("Schedule on hold"), 1);
    EXPECT_EQ(count("Schedule resumed"), 1);
}

TEST_F(SchedulerTest, WakeAfterTwoHoursSkipsTheOldAndPlaysTheRecent)
{
    const auto item = addAnnouncement("Lost child desk");
    addCue(item->id, everyMinutes(10));
    scheduler->start();
    advance(5min);
    clock.advance(2h); // asleep: no timer ran
    notifications.wake();
    EXPECT_EQ(count("Woke from sleep; checking the schedule"), 1);
    // 08:10 ... 10:00 fell due during the sleep; at 10:05 every one is more than 90 s old.
    EXPECT_TRUE(playback.plays.empty());
    const auto late = rows("skippedLate");
    ASSERT_EQ(late.size(), 12u);
    // The oldest occurrence, 08:10, is 115 minutes old at 10:05. The newest, 10:00, is 300 s old
    // and still beyond the 90 s tolerance, hence twelve rows and no play.
    EXPECT_EQ(late.front()->detail, "115 min late (tolerance 90 s)");
    EXPECT_EQ(scheduler->missed().size(), 12u);
    EXPECT_EQ(scheduler->missed().front(), calendar.shortTimeText(kMorning + 10min) + " Lost child desk");

    clock.advance(6min); // 10:11: asleep again briefly; 10:10 is 60 s old
    notifications.wake();
    // The twelve occurrences already decided are not looked at again: the second wake adds one
    // play and no new late row.
    EXPECT_EQ(playback.plays.size(), 1u);
    EXPECT_EQ(rows("skippedLate").size(), 12u);
}

TEST_F(SchedulerTest, ClockSetBackWritesItsEventAndDecidesNothingTwice)
{
    const auto item = addAnnouncement("Parade");
    addCue(item->id, everyMinutes(15));
    scheduler->start();
    advance(16min);
    ASSERT_EQ(playback.plays.size(), 1u);
    // Goes from 08:16 to 07:16, so the quarter hours up to 08:15 come round a second time.
    clock.set(clock.now() - 1h);
    notifications.setClock();
    EXPECT_EQ(count("System clock changed; re-resolving"), 1);
    EXPECT_EQ(eventTitles(), (std::vector<std::string>{"System clock changed"}));
    // Ends at 08:36. On the way 07:30, 07:45 and 08:00 pass as well as 08:15, and none of them
    // plays, because what was decided before the change stays decided.
    advance(80min); // back past 08:15: it is not played again; 08:30 plays once
    EXPECT_EQ(playback.plays.size(), 2u);

    // In Standby both notifications still log, but decide nothing.
    scheduler->stop();
    // Three hours would hold twelve occurrences, 08:45 to 11:30. The empty row list at the end
    // shows that none was even logged as late.
    clock.advance(3h);
    notifications.wake();
    notifications.setClock();
    EXPECT_EQ(playback.plays.size(), 2u);
    EXPECT_EQ(count("Woke from sleep; checking the schedule"), 1);
    EXPECT_TRUE(rows().empty());
}

TEST_F(SchedulerTest, DeletedItemsEmergencyItemsAndUndecodableRules)
{
    const auto gone = addAnnouncement("Gone");
    // Two cues on one deleted item: the unlabelled one must fall back to a general title in its
    // row, the other must keep its label.
    addCue(gone->id, Recurrence::once(kMorning + 5min));
    addCue(gone->id, Recurrence::once(kMorning + 5min), "Labelled");
    store->context().remove(gone);
    const auto siren = addAnnouncement("Evacuate", "builtin:attention3");
    addCue(siren->id, Recurrence::once(kMorning + 6min));
    // A sequence whose second step's announcement carries the tone, under a harmless step chime.
    const auto plain = addAnnouncement("Plain");
    std::vector<SequenceStep> steps(2);
    steps[0].announcementID = plain->id;
    steps[1].announcementID = siren->id;
    steps[1].chimeRaw = "builtin:twoTone";
    auto sequence = store->context().insert(
        PlaySequence::make(QUuid::createUuid(), "Drill", "", std::nullopt, steps, std::nullopt, clock.now()));
    addCue(sequence->id, Recurrence::once(kMorning + 7min));
    auto broken = addCue(plain->id, Recurrence::once(kMorning + 8min));
    // The cue stays in the store but its rule can no longer be read. It must yield no occurrence
    // and must not keep the other cues from running.
    store->context().modify(broken, [](Cue& c) { c.recurrenceData = QByteArray("{not json"); });
    store->save();

    scheduler->start();
    advance(10min);
    const auto missing = rows("failedFileMissing");
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0]->announcementTitle, "Missing announcement");
    EXPECT_EQ(missing[0]->detail, "Announcement deleted");
    EXPECT_FALSE(missing[0]->announcementID);
    EXPECT_EQ(missing[1]->announcementTitle, "Labelled");
    // The sequence is blocked under its own id, not under that of the announcement inside it that
    // carries the tone.
    EXPECT_EQ(playback.blocked, (std::vector<QUuid>{siren->id, sequence->id}));
    EXPECT_TRUE(playback.plays.empty());
    // Only the two blocked items count as missed; the deleted ones have their rows and are left
    // out here.
    ASSERT_EQ(scheduler->missed().size(), 2u);
    EXPECT_EQ(scheduler->missed()[0],
              calendar.shortTimeText(kMorning + 6min) + " Evacuate (emergency tone: not played from the schedule)");
    // All the one-time cues are spent, and the unreadable one offers no next time.
    EXPECT_FALSE(scheduler->nextFire());
}

TEST_F(SchedulerTest, ASaveBurstReArmsOnceAfterTheLastSave)
{
    scheduler->start();
    const auto item = addAnnouncement("Late addition");
    int changes = 0;
    QObject::connect(scheduler.get(), &Scheduler::nextFireChanged, [&] { ++changes; });
    addCue(item->id, Recurrence::once(kMorning + 2min));
    advance(50ms);
    store->save();
    advance(50ms);
    // It is now 100 ms since the first save but only 50 ms since the last. Each save restarts the
    // wait, so nothing is armed yet; 60 ms later it is.
    EXPECT_FALSE(scheduler->nextFire());
    advance(60ms);
    ASSERT_TRUE(scheduler->nextFire());
    // Checked before the cue fires, so it counts only the change caused by the two saves.
    EXPECT_EQ(changes, 1);
    advance(2min);
    EXPECT_EQ(playback.plays.size(), 1u);
}

TEST_F(SchedulerTest, OccurrencesPastTheBoundAreOneRowNotLost)
{
    const auto item = addAnnouncement("Tick");
    addCue(item->id, everyMinutes(1));
    scheduler->start();
    advance(30s);
    // From 08:00:30 to 08:00:30 the next day: 08:01 is the first occurrence inside and 08:00 the
    // last, which is 30 s old and still plays.
    clock.advance(24h); // 1440 occurrences fell due while asleep
    notifications.wake();
    EXPECT_EQ(playback.plays.size(), 1u); // the one due now
    const auto late = rows("skippedLate");
    // A row for a single occurrence has no end later than its start, so a later end marks the row
    // that stands for a whole run.
    const auto spans = std::ranges::count_if(late, [](const auto& r) { return r->endedAt && *r->endedAt > r->at; });
    EXPECT_EQ(spans, 1);
    // Every skipped occurrence is accounted for: single rows plus the one span.
    const auto spanRow = *std::ranges::find_if(late, [](const auto& r) { return *r->endedAt > r->at; });
    // A span includes both its ends: 08:01 to 08:10 is 9 minutes apart but 10 occurrences, hence
    // the extra 1. Together the rows must cover 1439, and the one play brings the total to 1440.
    const auto covered = (late.size() - 1) + 1 + (*spanRow->endedAt - spanRow->at) / 1min;
    EXPECT_EQ(covered + 1, 1440u);
    // The span also gets one log line for its whole range instead of a line for each occurrence.
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& l) { return l.find(" to ") != std::string::npos; }),
              1);
}

} // namespace

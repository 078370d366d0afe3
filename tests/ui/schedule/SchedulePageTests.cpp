// The Schedule page's flows with the real scheduler and volunteer lock on a fake clock: the
// setup-code gate and its pending action, deleting, the inspector column, days, holding, and
// a schedule added through the new-schedule sheet that plays when Live. Also the day preview
// on a simulated audition output.

#include "ui/schedule/SchedulePageFixture.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/playback/ScheduledPlayback.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/schedule/CueInspectorModel.h"
#include "Orvane/ui/schedule/DayPreview.h"
#include "Orvane/ui/schedule/NewScheduleSheetModel.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/SchedulePageModel.h"

using namespace orvane;
using namespace orvane::testing;
using ScheduleTimeline::StatusKind;

namespace {

// Builds on the page fixture, so every test starts unlocked with its own store, scheduler and
// page, and locks only by calling the helper.
class SchedulePageTest : public SchedulePageFixture {
protected:
    // The code has to be set and the lock armed before the page asks for anything. The ASSERT
    // macros return from this helper alone, not from the test that called it.
    void lockSetup()
    {
        ASSERT_TRUE(lock->setCode("4321"));
        lock->setArmed(true);
        ASSERT_TRUE(lock->isLocked());
    }
};

// The gate works in two steps. A guarded call sets askingCode and remembers what was wanted, and
// codeSheetClosed then runs or drops it depending on whether the lock was opened in the meantime.
TEST_F(SchedulePageTest, LockedPageAsksForTheCodeBeforeAddingAndDeleting)
{
    const auto a = addAnnouncement("Doors");
    const auto cue = addDaily(a->id, 9);
    lockSetup();
    EXPECT_EQ(page->scheduleButtonHelp(), "Needs the setup code");

    // Cancelled: nothing follows.
    page->scheduleAnnouncement();
    EXPECT_TRUE(page->askingCode);
    EXPECT_FALSE(page->scheduling);
    // Closing with the lock still on drops the pending action, so the next close has nothing left
    // to run.
    page->codeSheetClosed();
    EXPECT_FALSE(page->askingCode);
    EXPECT_FALSE(page->scheduling);
    EXPECT_FALSE(lock->unlock("0000"));
    page->codeSheetClosed(); // a stale close runs nothing either
    EXPECT_FALSE(page->scheduling);

    // The right code: the sheet follows.
    page->scheduleAnnouncement();
    // Unlocking happens while the code sheet is up; the pending action is looked for only after
    // the sheet has closed.
    EXPECT_TRUE(lock->unlock("4321"));
    page->codeSheetClosed();
    EXPECT_TRUE(page->scheduling);

    // Delete after the lock comes back.
    lock->setArmed(false);
    // Disarming and arming again locks once more and keeps the code: 4321 opens it again below.
    lock->setArmed(true);
    ASSERT_TRUE(lock->isLocked());
    // Deleting passes two gates, first the code and then the confirmation, so confirmDelete must
    // stay false until the code sheet has closed.
    page->requestDelete({cue->id});
    EXPECT_TRUE(page->askingCode);
    EXPECT_FALSE(page->confirmDelete);
    ASSERT_TRUE(lock->unlock("4321"));
    page->codeSheetClosed();
    ASSERT_TRUE(page->confirmDelete);
    // One identifier gives the singular title; several give a count, as in the deletion test
    // below.
    EXPECT_EQ(page->confirmTitle(), "Delete this schedule?");

    // Navigating, switching views, holding and the inspector need no code.
    lock->setArmed(false);
    lock->setArmed(true);
    const auto today = page->day;
    page->nextDay();
    page->previousDay();
    EXPECT_EQ(page->day, today);
    page->showRules = true;
    page->toggleInspector();
    EXPECT_FALSE(page->showInspector);
    // The page passes holding on to the scheduler, so both must report the same state.
    page->setHeld(true);
    EXPECT_TRUE(scheduler->isHeld());
    EXPECT_TRUE(page->isHeld());
    // Checked once, after all the actions above and with the lock armed again: had one of them
    // asked for the code, the flag would still be set.
    EXPECT_FALSE(page->askingCode);
}

// Under the lock the inspector may still play and skip, but may not change or delete the schedule.
TEST_F(SchedulePageTest, LockedInspectorStillPreviewsPlaysAndSkips)
{
    const auto a = addAnnouncement("Doors");
    const auto cue = addDaily(a->id, 9);
    lockSetup();
    CueInspectorModel inspector(*store, app, audition, calendar, clock, cue->id);
    // The inspector is not given the lock itself. It is told the state through setLocked, here
    // from what the page reports.
    inspector.setLocked(page->codeNeeded());
    inspector.previewOnThisMac();
    inspector.playNowOnPA();
    inspector.skipRestOfToday();
    EXPECT_EQ(app.previewed, std::vector{a->id});
    EXPECT_EQ(app.played, std::vector{a->id});
    // Skipping the rest of the day leaves its trace in the store, as a lastFiredAt on the cue.
    EXPECT_TRUE(storedCue(cue->id)->lastFiredAt);
    // Edits are refused by returning false, which is the caller's only sign here that nothing was
    // changed.
    EXPECT_FALSE(inspector.setEnabled(false));
    EXPECT_FALSE(inspector.deleteCue());
}

// Walks through three library states: empty, a sequence only, and a sequence with an announcement.
TEST_F(SchedulePageTest, EmptyLibraryAlertAndHelpTexts)
{
    page->scheduleAnnouncement();
    EXPECT_TRUE(page->libraryEmpty);
    EXPECT_FALSE(page->scheduling);
    page->goToLibrary();
    // The page changes the sidebar by writing this stored default, so the key and the value must
    // match what the sidebar uses.
    EXPECT_EQ(defaults->stringValue("sidebarSelection"), "library");

    // Cleared by hand so that the check after the second call speaks for that call alone.
    page->libraryEmpty = false;
    addSequence("Opening");
    // The help text looks for announcements only, while the sheet already opens when the library
    // holds nothing but a sequence.
    EXPECT_EQ(page->scheduleButtonHelp(), "Add an announcement to the Library first");
    page->scheduleAnnouncement();
    EXPECT_TRUE(page->scheduling);
    EXPECT_FALSE(page->libraryEmpty);
    addAnnouncement("Doors");
    EXPECT_EQ(page->scheduleButtonHelp(), "Choose an announcement and when it plays");
}

// The inspector column follows from two fields: selectedCue for the main selection and moreCues
// for the rest. bulkIDs joins them.
TEST_F(SchedulePageTest, DeletingClearsTheSelectionAndKeepsTheLibraryAndLog)
{
    const auto a = addAnnouncement("Doors");
    const auto one = addDaily(a->id, 9);
    const auto two = addDaily(a->id, 10);
    const auto three = addDaily(a->id, 11);
    // A logged play of a schedule that is deleted below; the count at the end shows that the log
    // entry outlives its cue.
    logPlay(one->id, todayAt(7, 0), "played");
    page->selectedCue = one->id;
    EXPECT_EQ(page->inspector(), SchedulePageModel::Inspector::single);
    page->moreCues = {two->id, three->id};
    EXPECT_EQ(page->inspector(), SchedulePageModel::Inspector::bulk);
    EXPECT_EQ(page->bulkIDs(), (std::set<QUuid>{one->id, two->id, three->id}));
    // Without a main selection, bulkIDs is just moreCues.
    page->selectedCue.reset();
    EXPECT_EQ(page->bulkIDs(), (std::set<QUuid>{two->id, three->id}));

    // The random identifier is in no stored cue. The title still counts it, giving 3, and the
    // deletion passes over it.
    page->requestDelete({one->id, two->id, QUuid::createUuid()});
    EXPECT_EQ(page->confirmTitle(), "Delete 3 schedules?");
    page->cancelDelete();
    EXPECT_FALSE(page->confirmDelete);
    // Cancelling ended the first request, so it has to be made again before it can be confirmed.
    page->requestDelete({one->id, two->id, QUuid::createUuid()});
    page->confirmDeleteNow();
    EXPECT_FALSE(page->selectedCue);
    // The selection is emptied as a whole: cue three was in moreCues and is gone from it, although
    // it is not deleted.
    EXPECT_TRUE(page->moreCues.empty());
    EXPECT_FALSE(page->confirmDelete);
    EXPECT_EQ(page->inspector(), SchedulePageModel::Inspector::nothing);
    // No pending changes means the deletion has been saved, not merely made in memory.
    EXPECT_FALSE(store->context().hasChanges());
    ASSERT_EQ(store->allCues().size(), 1u);
    EXPECT_EQ(store->allCues()[0]->id, three->id);
    EXPECT_EQ(store->allAnnouncements().size(), 1u);
    EXPECT_EQ(store->context().fetch<PlaybackEvent>()->size(), 1u);
}

TEST_F(SchedulePageTest, DaysMoveByCalendarDaysAcrossClockChanges)
{
    // 2026-03-07, the day before the spring change in New York.
    clock.set(TimePoint(std::chrono::seconds(1772899200)) + 12h);
    // The clock now reads 23:00 on Saturday in New York: the number is 11:00 there, and 12 hours
    // are added. Being so late, the day would come out wrong if it were taken in UTC, where it is
    // already Sunday.
    page->backToToday();
    const auto saturday = page->day;
    EXPECT_EQ(page->dayButtonText(), "Sat, Mar 7");
    page->nextDay();
    page->nextDay();
    // Saturday's midnight to Sunday's is 24 hours and Sunday's to Monday's is 23. Stepping by a
    // fixed 24 hours would give 48 and land at 01:00 on Monday.
    EXPECT_EQ(page->day - saturday, 47h); // the 23-hour day in between
    EXPECT_EQ(page->dayButtonText(), "Mon, Mar 9");
    page->backToToday();
    EXPECT_EQ(page->day, saturday);
    page->created(QUuid::createUuid());
    EXPECT_TRUE(page->showInspector);
    EXPECT_EQ(page->inspector(), SchedulePageModel::Inspector::nothing); // no such schedule
}

// Follows one schedule from the button through the sheet, the store, the scheduler and the day's
// rows to the playback call.
TEST_F(SchedulePageTest, ScheduleAddedInTheSheetPlaysWhenLive)
{
    const auto a = addAnnouncement("Doors");
    clock.set(todayAt(8, 20));
    page->scheduleAnnouncement();
    ASSERT_TRUE(page->scheduling);
    NewScheduleSheetModel sheet(*store, calendar, clock, store->allAnnouncements(), {}, page->day);
    // The sheet knows nothing of the page; this callback is what makes the page select the new
    // schedule.
    sheet.onCreate = [&](const QUuid& id) { page->created(id); };
    sheet.appear();
    ASSERT_TRUE(sheet.save()); // weekly on Monday at 09:00
    ASSERT_TRUE(page->selectedCue);
    EXPECT_EQ(page->inspector(), SchedulePageModel::Inspector::single);

    scheduler->start();
    // Time moves only through the executor, so the scheduler's work needs this step before its
    // next fire is read.
    executor.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(scheduler->nextFire());
    EXPECT_EQ(scheduler->nextFire()->at, todayAt(9, 0));
    ScheduleDayModel day(*store, app, calendar, page->day);
    const auto rows = day.rows(clock.now(), ScheduleDayModel::nextFireOf(scheduler->nextFire()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status.kind, StatusKind::next); // the exact time the scheduler holds

    // From 08:20, the 200 ms and these 41 minutes reach just past 09:01, a minute beyond the fire
    // time, and exactly one play is expected.
    executor.advance(std::chrono::minutes(41));
    ASSERT_EQ(playback.plays.size(), 1u);
    EXPECT_EQ(playback.plays[0], std::make_pair(a->id, *page->selectedCue));
    scheduler->stop();
}

class DayPreviewTest : public ScheduleFixture {
protected:
    // Builds the rows afresh from the store on each call and passes no next fire, so that no row
    // gets the next status.
    std::vector<ScheduleTimeline::Row> rowsAt(TimePoint now)
    {
        return ScheduleDayModel(*store, app, calendar, kToday).rows(now, std::nullopt);
    }
};

TEST_F(DayPreviewTest, OneItemPerComingScheduleWithoutEmergencyOrMissingItems)
{
    const auto doors = addAnnouncement("Doors");
    const auto loud = addAnnouncement("Evacuate", "builtin:attention3");
    const auto broken = addAnnouncement("Broken file");
    const auto opening = addSequence("Opening");
    const auto siren = addSequence("Siren", "builtin:attention8");
    // Makes the simulated audition output fail for this announcement, which must then drop out of
    // the queue without stopping the others.
    audition.failures[broken->id] = "The audio file is missing.";
    addDaily(doors->id, 8); // past at 12:00: left out while others are coming
    // Every 30 minutes from 13:00 to 18:00 is 11 rows, yet the schedule is queued once, at 1:00
    // PM.
    addCue(doors->id, Recurrence::interval(30, {13, 0}, {18, 0}, std::nullopt, kToday));
    addDaily(loud->id, 14);
    addDaily(broken->id, 14);
    addDaily(opening->id, 15);
    addDaily(siren->id, 16);
    // A schedule whose item is not in the library; the preview has to pass over it.
    addDaily(QUuid::createUuid(), 17);
    const auto cues = store->allCues();

    const auto rows = rowsAt(todayAt(12, 0));
    EXPECT_TRUE(startDayPreview(rows, cues, *store, audition, app, calendar));
    std::vector<std::string> titles;
    for (const auto& item : audition.queue)
        titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"1:00 PM Doors", "3:00 PM Opening"}));
    EXPECT_EQ(audition.queue[0].audio->channel(0)[0], 5.0f); // the announcement's own preview
    EXPECT_EQ(audition.queue[1].audio->channel(0)[0], -1.0f);
    EXPECT_NE(audition.queue[0].id, doors->id); // a fresh identifier
    EXPECT_EQ(previewDayKey(rows, audition), (PreviewDayKey{"Stop Preview", true, true}));
    // Items left out cause no message as long as something else could be queued.
    EXPECT_TRUE(app.toasts.empty());

    // A day that is over previews every schedule once, at its first row.
    const auto over = rowsAt(todayAt(23, 30));
    // At 23:30 no row is still to come, so the whole day is taken. Doors appears twice because it
    // has two schedules: entries are single per schedule, not per item.
    ASSERT_TRUE(startDayPreview(over, cues, *store, audition, app, calendar));
    titles.clear();
    for (const auto& item : audition.queue)
        titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"8:00 AM Doors", "1:00 PM Doors", "3:00 PM Opening"}));
}

TEST_F(DayPreviewTest, RefusesWhenTheSystemOutputIsOrMayBeThePA)
{
    const auto doors = addAnnouncement("Doors");
    addDaily(doors->id, 13);
    const auto cues = store->allCues();
    const auto rows = rowsAt(todayAt(12, 0));
    const std::string refusal = AuditionPlayer::kSystemOutputIsPAText;
    // Here pinned is the PA's device and output is the system's current one; an empty output means
    // it could not be read.
    struct Case {
        const char* name;
        std::optional<std::string> pinned;
        std::optional<std::string> output;
        bool plays;
    };
    // An unknown output is refused only when a PA device is pinned. With none pinned there is
    // nothing it could clash with.
    const Case cases[] = {
        {"no pinned device", std::nullopt, std::nullopt, true},
        {"other output", "pa-usb", "built-in", true},
        {"output is the PA", "pa-usb", "pa-usb", false},
        {"output unreadable", "pa-usb", std::nullopt, false},
    };
    for (const auto& c : cases) {
        audition.pinned = c.pinned;
        audition.defaultOutput = c.output;
        // An earlier preview is put in place so that a refusal can be seen to clear it too,
        // leaving the queue at 0.
        audition.queue = {{QUuid::createUuid(), "earlier", nullptr}};
        app.toasts.clear();
        const int stops = audition.stops;
        EXPECT_EQ(startDayPreview(rows, cues, *store, audition, app, calendar), c.plays) << c.name;
        EXPECT_EQ(audition.stops, stops + 1) << c.name; // the earlier preview stops first
        EXPECT_EQ(audition.queue.size(), c.plays ? 1u : 0u) << c.name;
        EXPECT_EQ(app.toasts, c.plays ? std::vector<std::string>{} : std::vector{refusal}) << c.name;
    }
    // A single item plays without the key turning into "Stop Preview"; no rows: disabled.
    EXPECT_EQ(previewDayKey(rows, audition), (PreviewDayKey{"Preview Day on This Computer", false, true}));
    EXPECT_EQ(previewDayKey({}, audition), (PreviewDayKey{"Preview Day on This Computer", false, false}));
}

} // namespace

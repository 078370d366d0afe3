// The inspector of one schedule over a real store: what is written and when, the locked
// inspector, the chime text, the actions, and skipping the rest of today with the real
// scheduler core.

#include "ScheduleFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/playlogic/SchedulerCore.h"
#include "Orvane/ui/schedule/CueInspectorModel.h"
#include "Orvane/ui/schedule/SchedulePickers.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Runs the inspector model of one cue against a store on disk, with the fakes standing in for the
// app and the audition player. The tests watch what each call returns, how far `saves` moves, and
// what the cue holds once the store has been opened again. Edits to the draft need load() first
// and pass through validation before they reach the store, while the actions for playing,
// previewing and skipping work from the cue directly. Reopening replaces the store object, so a
// test that goes on editing after it makes a new inspector.
class CueInspectorTest : public ScheduleFixture {
protected:
    CueInspectorModel inspector(const Live<Cue>& cue)
    {
        return CueInspectorModel(*store, app, audition, calendar, clock, cue->id);
    }
    // Reopens before reading, so the bytes come from the file and not from objects still in
    // memory. The cue must exist, because storedCue() gives null otherwise.
    QByteArray storedRule(const QUuid& id)
    {
        reopen();
        return storedCue(id)->recurrenceData;
    }
};

TEST_F(CueInspectorTest, OpeningWritesNothingAndOnlyValidChangedRulesAreSaved)
{
    const auto a = addAnnouncement("Doors");
    // Weekdays count from Sunday as 1, so {2, 4} means Monday and Wednesday.
    const auto cue = addCue(a->id, Recurrence::weekly({2, 4}, {9, 30}, kToday - 24h * 3));
    const auto original = cue->recurrenceData;
    auto model = inspector(cue);
    // Adding the announcement and the cue has already saved, so the count is compared with this
    // value and not with zero.
    const int before = saves;
    model.load();
    EXPECT_EQ(model.draft().weekdays, (std::set<std::int64_t>{2, 4}));
    // The same rule again: nothing written.
    EXPECT_FALSE(model.setDraft(model.draft()));
    auto draft = model.draft();
    draft.weekdays.clear(); // invalid: never saved
    EXPECT_FALSE(model.setDraft(draft));
    EXPECT_EQ(model.draft(), draft); // the editor still shows it
    EXPECT_EQ(saves, before);
    // A refused draft must not leave a pending change either, or the next unrelated save would
    // write it.
    EXPECT_FALSE(store->context().hasChanges());
    draft.weekdays = {6};
    draft.time = {18, 0};
    EXPECT_TRUE(model.setDraft(draft));
    EXPECT_EQ(saves, before + 1);
    EXPECT_NE(storedRule(cue->id), original);
    // The start is still three days back: the edit replaces days and time and carries the rest of
    // the loaded rule over.
    EXPECT_EQ(recurrence(*storedCue(cue->id)), Recurrence::weekly({6}, {18, 0}, kToday - 24h * 3));
    EXPECT_FALSE(storedCue(cue->id)->lastFiredAt);
}

TEST_F(CueInspectorTest, UndecodableRuleLoadsDefaultDraftAndIsReplacedByTheFirstValidEdit)
{
    const auto a = addAnnouncement("Doors");
    const auto cue = addDaily(a->id, 9);
    // Written past the model, straight into the entity, since a Recurrence could not produce such
    // bytes.
    store->context().modify(cue, [](Cue& c) { c.recurrenceData = QByteArray("not json"); });
    store->save();
    // Before loading, an edit writes nothing.
    auto early = CueDraft::makeDefault(clock.now());
    // A daily draft needs no weekday, so it is valid and the refusal below comes from the missing
    // load() alone.
    early.kind = CueDraft::Kind::daily;
    EXPECT_FALSE(inspector(cue).setDraft(early));
    auto model = inspector(cue);
    model.load();
    EXPECT_EQ(model.draft(), CueDraft::makeDefault(clock.now()));
    EXPECT_EQ(model.draft().validationMessage(), "Pick at least one day.");
    auto draft = model.draft();
    draft.time = {7, 0};
    EXPECT_FALSE(model.setDraft(draft)); // still no day
    // The unreadable bytes survive loading and refused edits, so merely looking at a broken cue
    // does not destroy its rule.
    EXPECT_EQ(storedRule(cue->id), QByteArray("not json"));
    // The refused draft stayed in the editor, so this one still has 07:00 and gains Monday.
    auto valid = model.draft();
    valid.weekdays = {2};
    auto reopened = inspector(storedCue(cue->id));
    reopened.load();
    EXPECT_TRUE(reopened.setDraft(valid));
    // The store keeps instants as seconds in a double: compare the stored text.
    EXPECT_EQ(recurrence(*storedCue(cue->id))->toJsonText(), valid.recurrence().toJsonText());
}

TEST_F(CueInspectorTest, LockedInspectorRefusesEditsAndDeleteButKeepsTheActions)
{
    const auto a = addAnnouncement("Doors");
    const auto b = addAnnouncement("Other");
    const auto cue = addDaily(a->id, 9);
    auto model = inspector(cue);
    model.load();
    // Locking comes after load(), so the refusals below are due to the lock and not to an unloaded
    // draft.
    model.setLocked(true);
    const int before = saves;
    auto draft = model.draft();
    draft.time = {11, 0};
    EXPECT_FALSE(model.setDraft(draft));
    EXPECT_FALSE(model.setPlays(b->id));
    EXPECT_FALSE(model.setEnabled(false));
    EXPECT_FALSE(model.canDelete());
    EXPECT_FALSE(model.deleteCue());
    EXPECT_EQ(saves, before);
    EXPECT_EQ(model.deleteHelp(), "Needs the setup code");
    EXPECT_EQ(model.footer(),
              "View only while the setup is locked. Click Setup\u2026 and enter the code to change schedules.");

    model.playNowOnPA();
    model.previewOnThisMac();
    EXPECT_EQ(app.played, std::vector{a->id});
    EXPECT_EQ(audition.playing->id, a->id);
    // Skipping writes to the cue and is still allowed under the lock: one save, where the refused
    // edits above made none.
    model.skipRestOfToday();
    EXPECT_EQ(saves, before + 1);

    // Playing depends on the engine, not on the lock: the same locked model could play a moment
    // ago.
    app.engineRunning = false;
    EXPECT_FALSE(model.canPlayNow());
    model.setLocked(false);
    EXPECT_FALSE(model.footer());
    EXPECT_EQ(model.deleteHelp(), "");
    bool told = false;
    model.onDelete = [&] { told = true; };
    EXPECT_TRUE(model.deleteCue());
    EXPECT_TRUE(told);
    reopen();
    EXPECT_TRUE(store->allCues().empty());
    // Deleting the cue leaves the announcement it played, and the other one, in the library.
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
}

TEST_F(CueInspectorTest, MissingItemShowsInThePickerAndChoosingARealOneSaves)
{
    const auto a = addAnnouncement("Doors");
    // An id that no announcement or sequence has, as when the item was deleted after the cue was
    // made.
    const auto gone = QUuid::createUuid();
    const auto cue = addDaily(gone, 9);
    auto model = inspector(cue);
    const std::vector announcements{a};
    auto picker = model.playsPicker(announcements, {});
    ASSERT_TRUE(picker.missing);
    EXPECT_EQ(*picker.missing, (PlayableItem{gone, "Missing announcement"}));
    EXPECT_EQ(model.chimeText(announcements, {}), "Default (Two-tone chime)");
    model.previewOnThisMac();
    model.playNowOnPA();
    // The fake records a preview before it runs or holds it, so an empty list shows that the model
    // stopped before asking the app.
    EXPECT_TRUE(app.played.empty());
    EXPECT_TRUE(app.previewed.empty());

    // Works without load(), unlike setDraft(): the choice of item does not go through the draft.
    EXPECT_TRUE(model.setPlays(a->id));
    reopen();
    EXPECT_EQ(storedCue(cue->id)->announcementID, a->id);
    EXPECT_FALSE(inspector(storedCue(cue->id)).playsPicker(store->allAnnouncements(), {}).missing);
}

TEST_F(CueInspectorTest, ChimeTextOwnOrDefault)
{
    const auto own = addAnnouncement("Own", "builtin:singleBell");
    const auto plain = addAnnouncement("Plain");
    const auto sequence = addSequence("Seq", "builtin:twoTone");
    const auto bare = addSequence("Bare");
    const std::vector announcements{own, plain};
    const std::vector sequences{sequence, bare};
    // A chime set on the item is named as its own, for announcements and sequences alike; without
    // one the text shows the app's default label in brackets.
    const std::pair<QUuid, std::string> cases[] = {
        {own->id, "Its own: " + ChimeChoice::parse("builtin:singleBell").displayName()},
        {plain->id, "Default (Two-tone chime)"},
        {sequence->id, "Its own: " + ChimeChoice::parse("builtin:twoTone").displayName()},
        {bare->id, "Default (Two-tone chime)"},
    };
    for (const auto& [item, text] : cases)
        EXPECT_EQ(inspector(addDaily(item, 9)).chimeText(announcements, sequences), text);
}

TEST_F(CueInspectorTest, APreviewConfirmedAfterItsInspectorWentDoesNothing)
{
    const auto a = addAnnouncement("Evacuate");
    app.confirmFirst = true;
    {
        // The block ends the model's life while the app still holds the work it handed over.
        auto model = inspector(addDaily(a->id, 9));
        model.previewOnThisMac();
    }
    ASSERT_TRUE(app.confirming);
    // The held work has to notice that its model is gone. It must neither touch the model nor
    // start the item, and it reports no error.
    app.confirming();
    EXPECT_FALSE(audition.playing);
    EXPECT_TRUE(app.toasts.empty());

    auto model = inspector(addDaily(a->id, 10));
    model.previewOnThisMac();
    // The second preview replaced the held work, so this runs the one whose model is still alive.
    app.confirming();
    ASSERT_TRUE(audition.playing) << "confirmed while the inspector shows, it plays";
    EXPECT_EQ(audition.playing->title, "Evacuate");
}

TEST_F(CueInspectorTest, PreviewTogglesAndFailuresBecomeToasts)
{
    const auto a = addAnnouncement("Doors");
    const auto s = addSequence("Opening");
    auto model = inspector(addDaily(a->id, 9));
    model.previewOnThisMac();
    ASSERT_TRUE(audition.playing);
    EXPECT_EQ(audition.playing->title, "Doors");
    model.previewOnThisMac(); // the same item again stops it
    EXPECT_FALSE(audition.playing);

    audition.failures[s->id] = "The sequence \"Opening\" has no steps that can play.";
    // The temporary model lives until the end of this statement, and the fake runs the work inside
    // the call, so the failure can still become a toast.
    inspector(addDaily(s->id, 9)).previewOnThisMac();
    EXPECT_EQ(app.toasts, std::vector<std::string>{"The sequence \"Opening\" has no steps that can play."});
    EXPECT_FALSE(audition.playing);
}

TEST_F(CueInspectorTest, SkipRestOfTodayPlaysNothingMoreTodayAndTomorrowAsUsual)
{
    const auto a = addAnnouncement("Doors");
    const auto cue = addDaily(a->id, 9);
    // Adding the cue moved the clock on by a millisecond; this puts it back to exactly 08:00.
    clock.set(todayAt(8, 0));
    auto model = inspector(cue);
    model.skipRestOfToday();
    model.skipRestOfToday(); // twice the same day: the same value
    reopen();
    const auto stored = storedCue(cue->id);
    ASSERT_TRUE(stored->lastFiredAt);
    // The skip is stored as a fire at the day's last second: today's 09:00 lies before it and
    // counts as done, tomorrow's 09:00 lies after it. Rule and enabled flag stay as they were.
    EXPECT_EQ(*stored->lastFiredAt, todayAt(23, 59, 59));
    EXPECT_EQ(recurrence(*stored), Recurrence::daily({9, 0}, kToday - 24h * 10));
    EXPECT_TRUE(stored->isEnabled);

    const SchedulerCore core;
    const std::vector<SchedulerCore::CueState> states{
        {stored->id, *recurrence(*stored), stored->isEnabled, stored->lastFiredAt}};
    // Live from 08:00 through tomorrow 09:00: nothing today, neither played nor skipped.
    const auto decisions = core.decisions(states, todayAt(8, 0), todayAt(33, 0), false, calendar);
    ASSERT_EQ(decisions.size(), 1u);
    // Hour 33 is 24 + 9, tomorrow 09:00. The play at the very end of the window is included.
    EXPECT_EQ(decisions[0], (SchedulerCore::Decision{SchedulerCore::Decision::Play{stored->id, todayAt(33, 0)}}));
    EXPECT_EQ(core.nextFire(states, todayAt(8, 0), calendar), (SchedulerCore::NextFire{todayAt(33, 0), stored->id}));

    // Just after midnight it skips the whole new day.
    clock.set(kToday + 24h + 1min);
    inspector(stored).skipRestOfToday();
    reopen();
    // Hour 47 is 24 + 23, so the mark moves from today's last second to tomorrow's.
    EXPECT_EQ(storedCue(cue->id)->lastFiredAt, todayAt(47, 59, 59));
}

} // namespace

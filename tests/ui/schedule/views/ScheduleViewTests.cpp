// The Schedule page's widgets offscreen on a real store, the real scheduler and volunteer lock
// and a fake clock, driven with QTest, with a PNG of each state under <build>/screenshots/schedule/.

#include "ui/WidgetApplication.h"
#include "ui/schedule/SchedulePageFixture.h"
#include "ui/schedule/views/ScheduleShots.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/playback/ScheduledPlayback.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/views/SequenceInspector.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"
#include "Orvane/ui/schedule/CueInspectorModel.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/SchedulePageModel.h"
#include "Orvane/ui/schedule/views/BulkScheduleInspector.h"
#include "Orvane/ui/schedule/views/CueInspector.h"
#include "Orvane/ui/schedule/views/ScheduleDay.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"
#include "Orvane/ui/schedule/views/ScheduleView.h"
#include "Orvane/ui/schedule/views/TimelineRowView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Checks the widgets of the Schedule page, and of the sequence inspector further down, by what
// they show and what they write to the store. A test fills the fixture's store, calls makeView(),
// works the widgets and compares the stored cues, with the fixture's count of saves showing
// whether an edit was written. The view asks for the lock and the next play through callbacks, so
// it sees changes a test makes after the view exists. Some results need the event loop to run
// before they can be read.
class ScheduleViewTest : public SchedulePageFixture {
protected:
    void TearDown() override
    {
        // The view goes before the fixture takes down the store, clock and lock it was built over.
        // Left to the member's destructor, it would go only after TearDown().
        view.reset();
        SchedulePageFixture::TearDown();
    }
    ScheduleView& makeView()
    {
        // The two lambdas read the lock and the next play each time they are called, not once
        // here. A second call replaces the view, so references from the first one must not be used
        // any more.
        view = std::make_unique<ScheduleView>(ScheduleView::Parts{*store, app, audition, *page, calendar, clock,
                                                                  [this] { return lock->isLocked(); },
                                                                  [this] { return next; }, lock.get()});
        return *view;
    }
    void selectRow(int index)
    {
        auto* list = view->day()->list();
        list->clickRow(list->items()[std::size_t(index)], {});
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(view->inspector(), nullptr);
    }
    QString badge(int index)
    {
        // Shows the view and processes events first, so that the row widgets are there to ask. A
        // row without a widget gives an empty text, which then fails the caller's check.
        view->show();
        QApplication::processEvents();
        auto* row = view->day()->timelineRow(std::size_t(index));
        return row ? row->badgeText() : QString();
    }

    // What the view is told is the next play; nothing until a test sets it.
    std::optional<ScheduleTimeline::NextFire> next;
    std::unique_ptr<ScheduleView> view;
};

TEST_F(ScheduleViewTest, LiveDayShowsPlayedNextAndUpcomingRowsAndTheSummary)
{
    const auto early = addDaily(addAnnouncement("Doors open")->id, 7);
    const auto nine = addDaily(addAnnouncement("Warm-up")->id, 9);
    addDaily(addAnnouncement("Lunch break")->id, 12, 30);
    // Logged one second after the hour, as a real play would be; it still has to count for the
    // 7:00 row.
    logPlay(early->id, todayAt(7, 0, 1), "played");
    // Set by hand, so the test and not a scheduler decides that the 9:00 row is next.
    next = ScheduleTimeline::NextFire{todayAt(9, 0), nine->id};

    auto& v = makeView();
    ASSERT_EQ(int(v.day()->list()->items().size()), 3);
    EXPECT_TRUE(badge(0).contains(QStringLiteral("PLAYED"))) << badge(0).toStdString();
    EXPECT_TRUE(badge(1).contains(QStringLiteral("NEXT"))) << badge(1).toStdString();
    EXPECT_TRUE(v.day()->summaryText().contains(QStringLiteral("NEXT IN"))) << v.day()->summaryText().toStdString();
    shot(v, QStringLiteral("day-live"));

    // The day preview: the coming rows on this computer's output, then the key stops it.
    QTest::mouseClick(v.previewDayButton(), Qt::LeftButton);
    EXPECT_EQ(audition.queue.size(), 2u); // the two schedules still to come
    EXPECT_EQ(v.previewDayButton()->text(), QStringLiteral("Stop Preview"));
    QTest::mouseClick(v.previewDayButton(), Qt::LeftButton);
    EXPECT_TRUE(audition.queue.empty());

    // A second later only the countdown moves.
    clock.advance(1s);
    // The refresh after the clock moves must keep the three rows, neither dropping nor doubling
    // any.
    v.refresh();
    EXPECT_EQ(int(v.day()->list()->items().size()), 3);
}

TEST_F(ScheduleViewTest, EmptyDayAndSchedulesList)
{
    auto& v = makeView();
    EXPECT_TRUE(v.day()->list()->items().empty());
    EXPECT_TRUE(v.day()->emptyText()->text().startsWith(QStringLiteral("Nothing is scheduled")));
    EXPECT_FALSE(v.previewDayButton()->isEnabled());
    shot(v, QStringLiteral("day-empty"));

    // Added after the view was made, so the schedules list has to read the store when it opens.
    addDaily(addAnnouncement("Doors open")->id, 7);
    // This schedule has a title of its own, "Raffle draw", besides its announcement's "Raffle".
    // The list has to show the schedule's own title.
    addCue(addAnnouncement("Raffle")->id, Recurrence::daily({18, 0}, kToday), "Raffle draw");
    QTest::mouseClick(v.showRulesButton(), Qt::LeftButton);
    ASSERT_EQ(v.scheduleList()->items().size(), 2u);
    shot(v, QStringLiteral("schedules-list"));
    auto* title = v.scheduleList()->rowWidget(1)->findChild<ClippedText*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Raffle draw"));
}

TEST_F(ScheduleViewTest, InspectorEditsTheRuleAndSavesOnlyValidChanges)
{
    const auto cue = addDaily(addAnnouncement("Doors open")->id, 9);
    auto& v = makeView();
    // The save count before anything is opened. The checks below compare with it, so an edit that
    // saved twice fails as much as one that did not save.
    const int before = saves;
    selectRow(0);
    EXPECT_EQ(saves, before); // opening writes nothing
    shot(v, QStringLiteral("inspector-daily"));

    auto* editor = v.inspector()->ruleEditor();
    editor->timeEdit()->setTime(QTime(10, 15));
    EXPECT_EQ(saves, before + 1);
    // Parsed from the stored text rather than read from the editor, so it shows what was really
    // written.
    const auto stored = Recurrence::fromJsonText(storedCue(cue->id)->recurrenceData.toStdString());
    ASSERT_TRUE(stored);
    // Only the time changes, from 9:00 to 10:15; the start ten days back has to stay as it was.
    EXPECT_EQ(*stored, Recurrence::daily({10, 15}, kToday - 24h * 10));

    // Weekly with no day is invalid: the message shows and nothing is written.
    editor->kindBox()->setCurrentIndex(2);
    // Still one save: the incomplete weekly rule stays in the editor and the store keeps the daily
    // one.
    EXPECT_EQ(saves, before + 1);
    EXPECT_FALSE(editor->messageText().isEmpty());
    shot(v, QStringLiteral("inspector-weekly-invalid"));

    editor->kindBox()->setCurrentIndex(3);
    // The interval is complete as soon as it is chosen, so leaving the invalid weekly rule brings
    // exactly one more save.
    EXPECT_EQ(saves, before + 2);
    QApplication::processEvents(); // the save redraws the day: every 30 minutes from 10:00
    // Half-hourly plays from 10:00 pass ten rows at 15:00, the eleventh, so the check does not
    // need the exact end.
    EXPECT_GT(int(v.day()->list()->items().size()), 10);
    shot(v, QStringLiteral("inspector-interval"));
}

TEST_F(ScheduleViewTest, DeleteKeyAsksThenRemovesTheSchedule)
{
    const auto cue = addDaily(addAnnouncement("Doors open")->id, 9);
    auto& v = makeView();
    selectRow(0);
    // The key goes to the list, which has the selected row, not to the page around it.
    QTest::keyClick(v.day()->list(), Qt::Key_Delete);
    // isVisibleTo() asks whether the panel would show if the page did, so the answer does not
    // depend on the page being shown at that moment.
    ASSERT_TRUE(v.confirmPanel()->isVisibleTo(&v));
    shot(v, QStringLiteral("delete-confirm"));
    shot(*v.confirmPanel(), QStringLiteral("delete-confirm-sheet"), {420, 140});
    QTest::keyClick(v.confirmPanel(), Qt::Key_Escape);
    EXPECT_FALSE(v.confirmPanel()->isVisibleTo(&v));
    EXPECT_NE(storedCue(cue->id), nullptr) << "Escape keeps the schedule";
    QTest::keyClick(v.day()->list(), Qt::Key_Delete);
    ASSERT_TRUE(v.confirmPanel()->isVisibleTo(&v));
    QTest::keyClick(v.confirmPanel(), Qt::Key_Return);
    EXPECT_EQ(storedCue(cue->id), nullptr);
    EXPECT_FALSE(v.confirmPanel()->isVisibleTo(&v));
}

TEST_F(ScheduleViewTest, LockedPageKeepsSkipButAsksForTheCodeToDelete)
{
    const auto cue = addDaily(addAnnouncement("Doors open")->id, 9);
    // The code is stored before the lock is armed; the assertion below confirms that the page
    // really starts locked.
    ASSERT_TRUE(lock->setCode("4321"));
    lock->setArmed(true);
    ASSERT_TRUE(lock->isLocked());
    auto& v = makeView();
    selectRow(0);
    EXPECT_FALSE(v.inspector()->deleteButton()->isEnabled());
    EXPECT_FALSE(v.inspector()->ruleEditor()->kindBox()->isEnabled());

    QTest::mouseClick(v.inspector()->skipButton(), Qt::LeftButton);
    // Skipping marks the schedule as already fired, and this is allowed while locked since it
    // removes nothing.
    EXPECT_TRUE(storedCue(cue->id)->lastFiredAt.has_value());

    QTest::keyClick(v.day()->list(), Qt::Key_Delete);
    // The same key that asks for confirmation on an unlocked page leads to the code first. The
    // confirmation must not appear beside it.
    EXPECT_TRUE(v.codePrompt()->isVisibleTo(&v));
    EXPECT_FALSE(v.confirmPanel()->isVisibleTo(&v));
    shot(v, QStringLiteral("locked"));

    // The zones' "Plays in" row sits after the rule editor and is inert while locked.
    auto* zoneRow = new QLabel(QStringLiteral("Plays in: Main field"));
    v.inspector()->setZonePickerRow(zoneRow);
    // The cast is unchecked: it needs the inspector's layout to be a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(v.inspector()->layout());
    EXPECT_EQ(column->indexOf(zoneRow), column->indexOf(v.inspector()->ruleEditor()) + 1);
    // Nobody disables the label here. It was enabled when made, so it takes the locked state from
    // the inspector it was put into.
    EXPECT_FALSE(zoneRow->isEnabled());

    // The window's setup-code sheet asks; the right code brings the confirmation.
    ASSERT_NE(v.codeSheet(), nullptr);
    auto* codeSheet = qobject_cast<CodeEntrySheet*>(v.codeSheet());
    ASSERT_NE(codeSheet, nullptr);
    shot(*codeSheet, QStringLiteral("locked-code-sheet"), {360, 180});
    // No Return follows: the last digit of the right code is enough.
    QTest::keyClicks(codeSheet->field(), "4321");
    QApplication::processEvents();
    EXPECT_FALSE(lock->isLocked());
    // The delete asked for earlier goes on by itself once the lock opens, but only as far as the
    // question; the schedule is not removed yet.
    EXPECT_TRUE(v.confirmPanel()->isVisibleTo(&v));
}

TEST_F(ScheduleViewTest, NewScheduleSheetSavesOnReturnAndCancelsOnEscape)
{
    addAnnouncement("Doors open");
    const auto raffle = addAnnouncement("Raffle");
    auto& v = makeView();

    QTest::mouseClick(v.scheduleButton(), Qt::LeftButton);
    ASSERT_NE(v.newSheet(), nullptr);
    shot(v, QStringLiteral("new-sheet"));
    QTest::keyClick(v.newSheet(), Qt::Key_Escape);
    // The sheet is looked for only after events have run, so it may close itself with a delay.
    QApplication::processEvents();
    EXPECT_EQ(v.newSheet(), nullptr);
    EXPECT_TRUE(store->allCues().empty());

    QTest::mouseClick(v.scheduleButton(), Qt::LeftButton);
    ASSERT_NE(v.newSheet(), nullptr);
    // The second announcement is picked on purpose, so a sheet that ignored the box could not pass
    // by its first entry.
    v.newSheet()->playsBox()->setCurrentIndex(v.newSheet()->playsBox()->findText(QStringLiteral("Raffle")));
    v.newSheet()->ruleEditor()->kindBox()->setCurrentIndex(1); // every day
    // The time is set after the kind, since a schedule that plays once has no "At" row for it.
    v.newSheet()->ruleEditor()->timeEdit()->setTime(QTime(18, 0));
    QTest::keyClick(v.newSheet(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(v.newSheet(), nullptr);
    const auto cues = store->allCues();
    // Exactly one, though the sheet was opened twice: the cancelled one left nothing behind.
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0]->announcementID, raffle->id);
    ASSERT_NE(v.inspector(), nullptr); // the new schedule is selected
    EXPECT_EQ(int(v.day()->list()->items().size()), 1);
}

} // namespace

namespace {

// Needs only the store and its save count, since the inspector is built directly and not through
// the page.
class SequenceViewTest : public ScheduleFixture { };

TEST_F(SequenceViewTest, InspectorEditsAddsAndRemovesStepsWithEverySave)
{
    const auto doors = addAnnouncement("Doors open");
    const auto raffle = addAnnouncement("Raffle");
    SequenceStep first;
    first.announcementID = doors->id;
    SequenceStep second;
    second.announcementID = raffle->id;
    const auto sequence = store->context().insert(PlaySequence::make(QUuid::createUuid(), "Opening", "", std::nullopt,
                                                                     {first, second}, std::nullopt, clock.now()));
    store->save();

    SequenceInspector inspector(*store, sequence->id);
    // These pointers serve until steps are added or removed; after that the test asks for the
    // editors again.
    auto editors = inspector.stepEditors();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_NE(editors[0]->waitBox(), nullptr); // the first step only waits or not
    ASSERT_NE(editors[1]->ruleBox(), nullptr);
    shot(inspector, QStringLiteral("sequence-inspector"));

    const int before = saves;
    editors[1]->ruleBox()->setCurrentIndex(2); // wait for GO
    EXPECT_EQ(saves, before + 1);
    // Read from the sequence, not the box. Step 1 is the second one, the only one whose rule was
    // changed.
    EXPECT_TRUE(std::holds_alternative<StepStart::WaitForGo>(steps(*sequence)[1].start.value));

    // The menu is never popped up here, so the signal that would come just before it opens is sent
    // by hand.
    emit inspector.addButton()->menu()->aboutToShow();
    inspector.addButton()->menu()->actions().front()->trigger(); // the first announcement by title
    QApplication::processEvents();
    ASSERT_EQ(inspector.stepEditors().size(), 3u);
    EXPECT_EQ(steps(*sequence).size(), 3u);

    // The steps are now doors, raffle and the added one. Removing the first moves raffle to
    // position 0 and leaves two.
    QTest::mouseClick(inspector.stepEditors()[0]->removeButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(inspector.stepEditors().size(), 2u);
    EXPECT_EQ(steps(*sequence)[0].announcementID, raffle->id);
    shot(inspector, QStringLiteral("sequence-inspector-edited"));
}

} // namespace

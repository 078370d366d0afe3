// The Schedule page inside the main window, as the operator uses it: the empty library's alert,
// several rows selected for the bulk inspector, the inspector changing what a schedule plays,
// the schedules list's on/off boxes and the delete confirmation. PNGs at 1300 × 760 and
// 1600 × 1000 go to <build>/screenshots/schedule/.

#include "ui/library/views/OperatorWindow.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/schedule/views/BulkScheduleInspector.h"
#include "Orvane/ui/schedule/views/CueInspector.h"
#include "Orvane/ui/schedule/views/ScheduleDay.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"
#include "Orvane/ui/schedule/views/ScheduleView.h"
#include "Orvane/ui/schedule/views/TimelineRowView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <map>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Drives the Schedule page inside the main window by mouse and keyboard, then checks both the
// widgets and the cues in the store. The helpers insert announcements and cues straight into the
// store and save them, and schedule() opens the page and returns its view. Input is followed by
// settle() before a result is read, so that saves and redraws have run. The helpers hand out ids
// rather than objects; cueWithID() looks the cue up again, so a check sees what the store holds at
// that moment.
struct ScheduleWindow : OperatorWindow {
    QUuid addAnnouncement(const std::string& title)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = title;
        a.createdAt = scene.clock.now();
        // The id is copied out before the insert, because the announcement is moved from on the
        // next line.
        const QUuid id = a.id;
        store().context().insert(std::move(a));
        store().save();
        return id;
    }
    // A schedule every day at the hour, from two days ago.
    QUuid addDaily(const QUuid& item, int hour)
    {
        // The start lies 48 hours before the scene's clock, so the rule already covers yesterday.
        // The day navigation test depends on this: it goes to the day before today and expects one
        // row there.
        const auto cue = store().context().insert(
            Cue::make(item, Recurrence::daily({hour, 0}, scene.clock.now() - std::chrono::hours(48)), std::nullopt,
                      scene.clock.now()));
        store().save();
        return cue->id;
    }
    ScheduleView& schedule() { return open<SchedulePage>(SidebarItem::schedule).view(); }
    Live<Cue> cueWithID(const QUuid& id)
    {
        // Searches the store afresh on each call and gives nullptr once the cue is deleted. The
        // tests dereference the result at once, so ask only for ids that are still stored.
        for (const auto& cue : store().allCues())
            if (cue->id == id)
                return cue;
        return nullptr;
    }
};

TEST(ScheduleInWindow, ScheduleAnnouncementOnAnEmptyLibraryAlertsAndLeadsToTheLibrary)
{
    ScheduleWindow w;
    ScheduleView& view = w.schedule();
    // The button is not disabled while the library is empty: its tooltip gives the reason, and the
    // click below still has to open the alert.
    EXPECT_EQ(view.scheduleButton()->toolTip(), QStringLiteral("Add an announcement to the Library first"));
    ASSERT_NE(view.nothingSelected(), nullptr);
    QTest::mouseClick(view.scheduleButton(), Qt::LeftButton);
    w.settle();
    QDialog* alert = view.emptyLibraryAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("heading"))->text(), QStringLiteral("The Library is empty"));
    // The alert takes the place of the new-schedule sheet; one click must not open both.
    EXPECT_EQ(view.newSheet(), nullptr);
    QTest::mouseClick(buttonNamed<QPushButton>(*alert, QStringLiteral("Go to Library")), Qt::LeftButton);
    w.settle();
    EXPECT_EQ(w.view->pageItem(), SidebarItem::library);
}

TEST(ScheduleInWindow, TwoRowsSelectedOpenTheBulkInspectorThatTurnsBothOff)
{
    ScheduleWindow w;
    const QUuid doors = w.addAnnouncement("Doors open");
    const QUuid raffle = w.addAnnouncement("Raffle");
    // The hours fix the order of the rows: 9:00 is row 0 and 14:00 is row 1. The checks by index
    // further down rely on it.
    const QUuid first = w.addDaily(doors, 9);
    const QUuid second = w.addDaily(raffle, 14);
    ScheduleView& view = w.schedule();
    SelectableRows* rows = view.day()->list();
    ASSERT_EQ(rows->items().size(), 2u);
    EXPECT_EQ(view.day()->timelineRow(0)->titleText(), QStringLiteral("Doors open"));
    w.shots("schedule", QStringLiteral("day"));

    // A plain click selects this row alone, which brings the inspector for a single schedule.
    rows->clickRow(rows->items()[0], {});
    w.settle();
    ASSERT_NE(view.inspector(), nullptr);
    // Control adds the second row to the selection instead of replacing it, and the bulk inspector
    // takes over.
    rows->clickRow(rows->items()[1], Qt::ControlModifier);
    w.settle();
    BulkScheduleInspector* bulk = view.bulkInspector();
    ASSERT_NE(bulk, nullptr) << "two rows selected show the bulk inspector";
    EXPECT_EQ(bulk->headerLabel()->text(), QStringLiteral("2 schedules selected"));
    w.shots("schedule", QStringLiteral("bulk"));
    QTest::mouseClick(bulk->offButton(), Qt::LeftButton);
    w.settle();
    // Read from the store by id, so a button that changed only the rows on screen would fail here.
    for (const QUuid& id : {first, second})
        EXPECT_FALSE(w.cueWithID(id)->isEnabled);
    // A schedule that is off keeps its row in the day; only the badge tells. Row 1 is the 14:00
    // one.
    EXPECT_EQ(view.day()->timelineRow(1)->badgeText(), QStringLiteral("DISABLED"));

    // The schedules list turns one on again from its ON box.
    QTest::mouseClick(view.showRulesButton(), Qt::LeftButton);
    w.settle();
    ASSERT_EQ(view.scheduleList()->items().size(), 2u);
    // The schedules list has the same order as the day here, so box 0 belongs to the 9:00
    // schedule, the one looked up below.
    QCheckBox* on = view.day()->onBox(0);
    ASSERT_NE(on, nullptr);
    EXPECT_FALSE(on->isChecked());
    // click() toggles the box and emits clicked() as a mouse would; setChecked() would not emit
    // clicked().
    on->click();
    w.settle();
    EXPECT_TRUE(w.cueWithID(first)->isEnabled);
    w.shots("schedule", QStringLiteral("schedules"));

    // Deleting both asks first, saying what goes.
    ASSERT_NE(view.bulkInspector(), nullptr) << "the selection outlives the switch of lists";
    QTest::mouseClick(view.bulkInspector()->deleteButton(), Qt::LeftButton);
    w.settle();
    ASSERT_TRUE(view.confirmPanel()->isVisible());
    // The button's text carries the number of selected schedules, so the operator sees that both
    // rows are meant.
    EXPECT_EQ(view.confirmButton()->text(), QStringLiteral("Delete 2 schedules?"));
    EXPECT_EQ(view.confirmMessage()->text(),
              QStringLiteral("Every time they play goes, not just today's. The announcements stay in the Library."));
    QTest::mouseClick(view.confirmButton(), Qt::LeftButton);
    w.settle();
    EXPECT_TRUE(w.store().allCues().empty());
    // With both cues gone the selection is empty too, and the page falls back to its state with
    // nothing selected.
    EXPECT_NE(view.nothingSelected(), nullptr);
}

TEST(ScheduleInWindow, TheInspectorChangesWhatASchedulePlaysAndItsTimeCanBeTyped)
{
    ScheduleWindow w;
    const QUuid doors = w.addAnnouncement("Doors open");
    const QUuid raffle = w.addAnnouncement("Raffle");
    const QUuid cue = w.addDaily(doors, 9);
    ScheduleView& view = w.schedule();
    view.day()->list()->clickRow(view.day()->list()->items()[0], {});
    w.settle();
    // This pointer is used after the saves below, so the inspector has to stay the same object
    // while the day is redrawn. If a save rebuilt it, the later lines would touch a deleted
    // widget.
    CueInspector* inspector = view.inspector();
    ASSERT_NE(inspector, nullptr);
    QComboBox* plays = inspector->playsBox();
    EXPECT_EQ(plays->currentText(), QStringLiteral("Doors open"));
    // findText() gives -1 when there is no such entry, which would clear the box; the check of the
    // stored announcement would then fail.
    plays->setCurrentIndex(plays->findText(QStringLiteral("Raffle")));
    w.settle();
    // The cue is found under its old id: the schedule is changed in place, not replaced by a new
    // one.
    EXPECT_EQ(w.cueWithID(cue)->announcementID, raffle);
    EXPECT_EQ(view.day()->timelineRow(0)->titleText(), QStringLiteral("Raffle"));

    // The time is typed into, minute by minute, through the redraws the saves cause.
    QTimeEdit* time = inspector->ruleEditor()->timeEdit();
    time->setFocus();
    // With the minute section selected the keys replace only the minutes, so 9:00 becomes 9:30. A
    // redraw between the 3 and the 0 that reset the field would lose the first digit or the
    // section.
    time->setSelectedSection(QDateTimeEdit::MinuteSection);
    QTest::keyClicks(time, QStringLiteral("30"));
    w.settle();
    EXPECT_EQ(time->time(), QTime(9, 30));
    w.shots("schedule", QStringLiteral("inspector"));
}

// The toolbar's button with the help text.
QPushButton* buttonWithHelp(QWidget& widget, const QString& help)
{
    // The search goes through all descendants and takes the first button whose tooltip matches
    // exactly, so rewording a tooltip breaks the tests that use it.
    for (auto* b : widget.findChildren<QPushButton*>())
        if (b->toolTip() == help)
            return b;
    // ADD_FAILURE records the failure but does not stop the test, hence the nullptr after it; the
    // navigation test asserts its three buttons before using them.
    ADD_FAILURE() << "no button " << help.toStdString();
    return nullptr;
}

TEST(ScheduleInWindow, TheDayButtonsAndKeysMoveTheDayAndTheDayViewIsMadeAfresh)
{
    ScheduleWindow w;
    const QUuid doors = w.addAnnouncement("Doors open");
    w.addDaily(doors, 9);
    // Once tomorrow at noon, so tomorrow has two rows and the other days one.
    const auto tomorrowNoon =
        w.calendar.instantOf(Calendar::addingDays(*w.calendar.dayOf(w.scene.clock.now()), 1), 12, 0);
    // Tomorrow is counted in calendar days rather than by adding 24 hours, so it stays noon even
    // when the clocks change in between. The result is optional and is checked before it is
    // dereferenced.
    ASSERT_TRUE(tomorrowNoon);
    w.store().context().insert(Cue::make(doors, Recurrence::once(*tomorrowNoon), std::nullopt, w.scene.clock.now()));
    w.store().save();
    ScheduleView& view = w.schedule();
    // The three buttons are looked up once and used for the whole walk, so they have to outlive
    // the day views that each move replaces.
    QPushButton* previous = buttonWithHelp(view, QStringLiteral("Previous day"));
    QPushButton* next = buttonWithHelp(view, QStringLiteral("Next day"));
    QPushButton* today = buttonWithHelp(view, QStringLiteral("Back to today"));
    ASSERT_TRUE(previous && next && today);

    struct Step {
        const char* name;
        QPushButton* button;
        bool key; // Space on the focused button rather than a click
        int day;  // from today
        std::size_t rows;
    };
    // The day is where the step ends, counted from today, not how far it moves. The walk goes 1,
    // 2, 1, 0, -1, 0, 1, 0, and only day 1 has two rows: the daily one and the one at noon.
    const std::vector<Step> steps{
        {"next", next, false, 1, 2},          {"next again", next, false, 2, 1},
        {"previous", previous, false, 1, 2},  {"the date button", today, false, 0, 1},
        {"previous", previous, false, -1, 1}, {"next by key", next, true, 0, 1},
        {"next by key", next, true, 1, 2},    {"the date button by key", today, true, 0, 1},
    };
    // Both maps start with today's texts, so the first return to day 0 is already compared with
    // how the page looked when it opened.
    std::map<int, QString> dates{{0, view.day()->dateText()}};
    std::map<int, QString> buttonTexts{{0, today->text()}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key) {
            // Space presses a button only while it has the focus; keyClick sends both the press
            // and the release.
            step.button->setFocus();
            QTest::keyClick(step.button, Qt::Key_Space);
        } else {
            QTest::mouseClick(step.button, Qt::LeftButton);
        }
        w.settle();
        // Asked for again after each step, since the day view is made afresh and a pointer from
        // before the move may be gone.
        ScheduleDay* day = view.day();
        ASSERT_NE(day, nullptr);
        // Each day has a date of its own, the same whenever the day comes back.
        const auto [date, firstVisit] = dates.try_emplace(step.day, day->dateText());
        // try_emplace leaves an existing entry alone. On a first visit this compares the text with
        // itself; on a later one, with the text recorded then. Day 1 is recorded at the first step
        // and checked again at the third and seventh.
        EXPECT_EQ(day->dateText(), date->second);
        const auto [text, firstText] = buttonTexts.try_emplace(step.day, today->text());
        EXPECT_EQ(today->text(), text->second);
        if (firstVisit)
            for (const auto& [other, otherDate] : dates)
                if (other != step.day) {
                    // A new day must differ from those recorded so far: day 2, for example, is
                    // compared with days 0 and 1. A date label that did not follow the move would
                    // fail here.
                    EXPECT_NE(otherDate, day->dateText());
                }
        EXPECT_EQ(day->rows().size(), step.rows);
        // The day-preview key moved into the new day view, alive and labelled.
        QPushButton* preview = view.previewDayButton();
        EXPECT_TRUE(day->isAncestorOf(preview));
        EXPECT_FALSE(preview->text().isEmpty());
    }
    EXPECT_TRUE(view.previewDayButton()->isVisible());
    w.shots("schedule", QStringLiteral("day-navigation"));
}

// The widget is inside every ancestor's rectangle up to the window: none cuts it.
::testing::AssertionResult shownWhole(const QWidget& widget, const QWidget& window)
{
    // Climbs from the direct parent to the window and tests the widget's rectangle in each
    // ancestor's own coordinates. A key 40 wide at x 380 in a parent 400 wide ends at 420, so it
    // is reported as cut.
    for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        const QRect inParent(widget.mapTo(parent, QPoint(0, 0)), widget.size());
        if (!parent->rect().contains(inParent))
            return ::testing::AssertionFailure()
                << "cut by a " << parent->metaObject()->className() << " " << parent->width() << " wide at x "
                << inParent.x() << "+" << inParent.width();
        // The window itself has been tested by now; the walk ends after it, not before.
        if (parent == &window)
            break;
    }
    return ::testing::AssertionSuccess();
}

TEST(ScheduleInWindow, ARuleBeingEditedStaysInTheInspectorWhileTheOperatorLooksAtAnotherDay)
{
    ScheduleWindow w;
    const QUuid doors = w.addAnnouncement("Doors open");
    const QUuid cue = w.addDaily(doors, 9);
    ScheduleView& view = w.schedule();
    view.day()->list()->clickRow(view.day()->list()->items()[0], {});
    w.settle();
    CueInspector* inspector = view.inspector();
    ASSERT_NE(inspector, nullptr);
    ScheduleRuleEditor* rule = inspector->ruleEditor();
    // Certain days, none chosen yet: nothing can be saved until a day is picked.
    rule->kindBox()->setCurrentIndex(rule->kindBox()->findText(QStringLiteral("On certain days")));
    w.settle();
    ASSERT_EQ(rule->messageText(), QStringLiteral("Pick at least one day."));
    EXPECT_TRUE(shownWhole(*rule->dayKeys().back(), *w.view)) << "the seventh day key";
    EXPECT_TRUE(shownWhole(*inspector->deleteButton(), *w.view));
    // The stored rule while the editor's own is incomplete. It is the baseline for the loop, where
    // it must not change, and for the picked day, where it must.
    const auto stored = recurrence(*w.cueWithID(cue));

    // Tomorrow and back, with the buttons: the same inspector, the rule as left.
    for (const auto& help : {QStringLiteral("Next day"), QStringLiteral("Back to today")}) {
        SCOPED_TRACE(help.toStdString());
        QTest::mouseClick(buttonWithHelp(view, help), Qt::LeftButton);
        w.settle();
        // The same object is required, not just an equal one: the unfinished choice is not in the
        // store, so a new inspector could not read it back from there.
        EXPECT_EQ(view.inspector(), inspector);
        EXPECT_EQ(view.inspector()->ruleEditor()->kindBox()->currentText(), QStringLiteral("On certain days"));
        EXPECT_EQ(view.inspector()->ruleEditor()->messageText(), QStringLiteral("Pick at least one day."));
        EXPECT_EQ(recurrence(*w.cueWithID(cue)), stored) << "nothing is saved meanwhile";
    }
    // The day picked: the rule is saved, and the day list shows it.
    QTest::mouseClick(rule->dayKeys().front(), Qt::LeftButton);
    w.settle();
    // One day is enough to make the rule valid, and it is then saved without any further step.
    EXPECT_NE(recurrence(*w.cueWithID(cue)), stored);
    // The line under the rule may also hold a plain note, so only a text marked as an error fails.
    EXPECT_TRUE(rule->messageText().isEmpty() || !rule->messageIsError()) << rule->messageText().toStdString();
    w.shots("schedule", QStringLiteral("rule-kept-across-days"));

    // Another schedule selected still gets an inspector of its own.
    w.addDaily(doors, 11);
    w.settle();
    // The first schedule now plays on one day of the week, which may not be today, so the list has
    // one or two rows. That is why the test takes the last row instead of a fixed index.
    ASSERT_FALSE(view.day()->list()->items().empty());
    view.day()->list()->clickRow(view.day()->list()->items().back(), {}); // the 11:00, last of the day
    w.settle();
    ASSERT_NE(view.inspector(), nullptr);
    // The new selection shows its own stored rule; the day choice kept for the other schedule does
    // not carry over.
    EXPECT_EQ(view.inspector()->ruleEditor()->kindBox()->currentText(), QStringLiteral("Every day"));
}

} // namespace

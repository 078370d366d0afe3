// The operator's pages and sheets inside the main window at its two sizes, as a new operator
// meets them: the assign sheet's cells on the right of each row, the log's times in the
// calendar's style, the timeline's times shown whole, the new schedule sheet's "What" and
// "When", the Emergency PIN typed as soon as its sheet opens, the sequence inspector shown again
// after another selection, and the mouse wheel over value fields that have no focus. PNGs go to
// <build>/screenshots/<view>/ at 1300 × 760 and 1600 × 1000.

#include "ui/SymbolGlyphs.h"
#include "ui/library/views/OperatorWindow.h"

#include "app/ShellTestSupport.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/playback/EmergencyPIN.h"
#include "Orvane/ui/kit/AnnouncementSymbol.h"
#include "Orvane/ui/kit/ColumnLayout.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/kit/WheelGuard.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"
#include "Orvane/ui/library/views/SequenceInspector.h"
#include "Orvane/ui/library/views/StepEditor.h"
#include "Orvane/ui/main/LogPageModel.h"
#include "Orvane/ui/main/SettingsPane.h"
#include "Orvane/ui/main/SidebarItem.h"
#include "Orvane/ui/main/WindowPresentations.h"
#include "Orvane/ui/main/views/AssignSheet.h"
#include "Orvane/ui/main/views/LogView.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/schedule/views/BulkScheduleInspector.h"
#include "Orvane/ui/schedule/views/CueInspector.h"
#include "Orvane/ui/schedule/views/ScheduleDay.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"
#include "Orvane/ui/schedule/views/ScheduleView.h"
#include "Orvane/ui/schedule/views/TimelineRowView.h"
#include "Orvane/ui/settings/views/SettingsServices.h"
#include "Orvane/ui/settings/views/SettingsView.h"
#include "Orvane/ui/shell/EmergencySheet.h"
#include "Orvane/ui/shell/WindowPresenter.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Drives a whole operator window with clicks, keys and wheel turns, then checks the geometry, text
// and stored data that result. PagesWindow registers page factories and seeds the store; each test
// inserts its data first and then calls reopen, so the page is built from that data. After an
// input or a resize, settle lets layout and queued events finish before anything is measured. The
// free helpers map widgets into a common ancestor's coordinates, deliver wheel turns through the
// native window and select sequences, and the tests share them.
struct NoExportDialogs final : LogExportDialogs {
    // Answers with no path, as a cancelled dialog would, and opens no window, so no test can hang
    // waiting for an answer.
    std::optional<std::filesystem::path> askSaveFile(const QString&) override { return std::nullopt; }
    void showAlert(const QString&, const QString&) override { }
};

// The base supplies the scene, the store and the page registry. The factories registered here
// capture this, so the object has to stay at one address for as long as pages may be opened.
struct PagesWindow : OperatorWindow {
    PagesWindow()
    {
        // A factory runs when its page is opened, not here, so data added after construction still
        // reaches the page.
        pages.add(SidebarItem::quickBoard,
                  [this](QWidget* parent) -> QWidget* { return new QuickBoardView(app(), &app().playback(), parent); });
        pages.add(SidebarItem::log, [this](QWidget* parent) -> QWidget* {
            // The view takes the model by reference, so the model comes first. It has no parent
            // until the view exists and then becomes its child, so each opened log page has a
            // model of its own that goes when the view goes.
            auto* page = new LogPageModel(store(), calendar, scene.clock);
            auto* view = new LogView(*page, logDialogs, &app().log(), parent);
            page->setParent(view);
            return view;
        });
        pages.add(SidebarItem::settings, [this](QWidget* parent) -> QWidget* {
            return new SettingsView(SettingsServices{app(), scene.runner, processes}, parent);
        });
    }
    // Stores one announcement and saves at once. With the defaults it lasts 42 seconds, sits on no
    // quick board slot and has no chime override. The result is the new id, which cues and steps
    // use to refer to it.
    QUuid addAnnouncement(const std::string& title, double seconds = 42, std::optional<std::int64_t> slot = {},
                          std::optional<std::string> chime = {})
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = title;
        a.duration = seconds;
        a.quickBoardSlot = slot;
        a.chimeOverrideRaw = std::move(chime);
        a.createdAt = scene.clock.now();
        // The id is copied out before the announcement is moved into the store, since a moved-from
        // object should not be read.
        const QUuid id = a.id;
        store().context().insert(std::move(a));
        store().save();
        return id;
    }
    // Takes the steps by value and moves them into the sequence. An empty list is accepted, as the
    // symbols test uses it.
    QUuid addSequence(const std::string& title, std::vector<SequenceStep> steps)
    {
        const auto made = store().context().insert(PlaySequence::make(
            QUuid::createUuid(), title, "", std::nullopt, std::move(steps), std::nullopt, scene.clock.now()));
        store().save();
        return made->id;
    }
    // Adds a cue that plays the item every day on the hour. Its rule is dated 48 hours before the
    // scene's clock, so today lies inside it even when the hour has already passed.
    QUuid addDaily(const QUuid& item, int hour)
    {
        const auto cue = store().context().insert(
            Cue::make(item, Recurrence::daily({hour, 0}, scene.clock.now() - std::chrono::hours(48)), std::nullopt,
                      scene.clock.now()));
        store().save();
        return cue->id;
    }
    // The page of the item made afresh, even when it is the one shown.
    template <typename Page> Page& reopen(SidebarItem item)
    {
        // Leaves for another page first: the schedule when the library is wanted, the library in
        // every other case. A page reference obtained before this call is no longer the page
        // shown, so use the returned one.
        open<QWidget>(item == SidebarItem::library ? SidebarItem::schedule : SidebarItem::library);
        return open<Page>(item);
    }
    // The window at both sizes with the sheet drawn over its middle, as the operator sees a
    // sheet that is a window of its own.
    void shotsWithSheet(const char* folder, const QString& name, QWidget& sheet)
    {
        // The directory macro is a string literal, joined to the slash at compile time; it must
        // stay a literal for this to build.
        const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/") + QString::fromUtf8(folder);
        QDir().mkpath(dir);
        // The small size comes last, so the window is left at kMinimum when this returns.
        for (const QSize size : {kLarge, kMinimum}) {
            view->resize(size);
            settle();
            QPixmap window = view->grab();
            const QPixmap over = sheet.grab();
            {
                // The inner block ends the painter before the pixmap is saved; a pixmap should not
                // be written out while a painter is still active on it.
                QPainter p(&window);
                // Black at alpha 90 of 255 dims the window by about a third, so the sheet stands
                // out.
                p.fillRect(window.rect(), QColor(0, 0, 0, 90));
                // Centred across and a fixed 60 down: a sheet 500 wide over a window 1300 wide
                // starts at x = (1300 - 500) / 2 = 400.
                p.drawPixmap((window.width() - over.width()) / 2, 60, over);
            }
            // For the assign sheet at the small size this gives assign-sheet-1300x760.png.
            const QString file = QStringLiteral("%1/%2-%3x%4.png").arg(dir, name).arg(size.width()).arg(size.height());
            EXPECT_TRUE(window.save(file)) << file.toStdString();
        }
    }
    NoExportDialogs logDialogs;
    QtProcessRunner processes;
};

// Builds a step that starts the given gap after the one before it. Fields not set here keep the
// defaults of SequenceStep.
SequenceStep stepAfter(const QUuid& announcement, double gap, double gain = 0)
{
    SequenceStep s;
    s.announcementID = announcement;
    s.start = StepStart::afterPrevious(gap);
    s.gainDB = gain;
    return s;
}

// The rectangle of the widget in the ancestor's coordinates.
QRect placeIn(const QWidget& widget, const QWidget& ancestor)
{
    // The ancestor must really contain the widget, as mapTo requires. QRect::right() is inclusive:
    // a widget 100 wide at x = 20 has its right edge at 119, which is why later checks compare
    // with width() - 1.
    return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

// Turns the wheel over the middle of the widget as the window system delivers it: to the window,
// which hands it to the widget under the pointer (negative steps scroll down).
void turnWheel(QWidget& window, QWidget& over, int steps)
{
    // The point is worked out anew on each call, so it stays right after an earlier turn has
    // scrolled the pane and moved the widget.
    const QPoint at = over.mapTo(&window, over.rect().center());
    // One notch of a mouse wheel is 120 units of angle, so steps = -1 sends -120, a turn
    // downwards. No scroll phase is given, as with a plain wheel.
    QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Marks the event as coming from the window system, so Qt handles it, focus by wheel included,
    // as it would a real turn.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // The event goes to the native window, which picks the widget by position. windowHandle() is
    // null until that window has been created, so the window must have been shown.
    QApplication::instance()->notify(window.windowHandle(), &event);
    QApplication::processEvents();
}

// Reads a field as comparable text: what a spin box or combo box displays, or a slider's number. A
// widget of another kind gives an empty string.
std::string valueOf(const QWidget* field)
{
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(field))
        return spin->text().toStdString();
    if (const auto* combo = qobject_cast<const QComboBox*>(field))
        return combo->currentText().toStdString();
    if (const auto* slider = qobject_cast<const QAbstractSlider*>(field))
        return std::to_string(slider->value());
    return {};
}

// Every value field the pointer can reach in the window now: shown, and the widget under its
// middle is the field or a part of it.
std::vector<QWidget*> reachableFields(QWidget& window)
{
    std::vector<QWidget*> out;
    for (QWidget* field : window.findChildren<QWidget*>()) {
        if (!WheelGuard::guards(field) || !field->isVisible() || !field->isEnabled())
            continue;
        // childAt returns the deepest widget at the point, often the line edit inside a spin box,
        // hence the ancestor test below. A field scrolled out of its pane is left out, because the
        // point then hits something else or nothing.
        QWidget* under = window.childAt(field->mapTo(&window, field->rect().center()));
        if (under && (under == field || field->isAncestorOf(under)))
            out.push_back(field);
    }
    return out;
}

// Turns the wheel over every reachable field without focus: none changes, none takes focus, and
// the store is not saved. Returns how many fields were tried.
std::size_t wheelOverEveryField(PagesWindow& w)
{
    // The observer counts into this local by reference, so it is removed again before the function
    // returns.
    int saves = 0;
    const auto observer = w.store().addSaveObserver([&saves] { ++saves; });
    // The list is taken once, before any turn, so the scrolling the turns cause does not change
    // which fields are tried.
    const auto fields = reachableFields(*w.view);
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->metaObject()->className() + std::string(" ") + field->accessibleName().toStdString());
        EXPECT_FALSE(field->hasFocus());
        const std::string before = valueOf(field);
        // One turn down and two up. A stepper away from its limits that wrongly took them would
        // end one step higher, where a single turn each way would cancel out and hide the change.
        for (const int steps : {-1, 1, 1})
            turnWheel(*w.view, *field, steps);
        // Gives deferred work a chance to run, so a late change or a late save is seen too.
        w.settle();
        EXPECT_EQ(valueOf(field), before);
        EXPECT_FALSE(field->hasFocus()) << "a turn of the wheel gave the field focus";
    }
    EXPECT_EQ(saves, 0);
    w.store().removeSaveObserver(observer);
    // Callers compare the count with a minimum, so a page on which no field was reachable cannot
    // pass unnoticed.
    return fields.size();
}

TEST(OperatorPagesInWindow, TheAssignSheetShowsTheButtonAndTheLengthInCellsOnTheRight)
{
    PagesWindow w;
    // The slots 8 and 2 feed the "on" column; neither is the pad clicked below, so the sheet opens
    // for a pad with nothing on it.
    w.addAnnouncement("Closing time", 5, 8);
    w.addAnnouncement("Doors open for the evening concert on the main stage", 42);
    w.addAnnouncement("Raffle", 83, 2);
    // The inner call adds a fourth announcement, "Welcome", before the sequence that plays it, so
    // it has a row of its own in the list.
    w.addSequence("Opening", {stepAfter(w.addAnnouncement("Welcome", 12), 0)});
    auto& board = w.reopen<QuickBoardView>(SidebarItem::quickBoard);
    QTest::mouseClick(board.pad(4), Qt::LeftButton);
    w.settle();
    AssignSheet* sheet = board.sheet();
    ASSERT_NE(sheet, nullptr);
    sheet->resize(sheet->sizeHint());
    w.settle();

    // What one row should show. The index counts the heading as a row: four announcements take 0
    // to 3, "Sequences" is 4 and the sequence is 5. An empty "on" means the item sits on no
    // button.
    struct Row {
        int index;
        const char* title;
        const char* on;
        const char* detail;
    };
    // The library sorted by title, then "Sequences" and the sequence with its step count.
    const Row rows[] = {{0, "Closing time", "on 8", "0:05"},
                        {1, "Doors open for the evening concert on the main stage", "", "0:42"},
                        {2, "Raffle", "on 2", "1:23"},
                        {3, "Welcome", "", "0:12"},
                        {5, "Opening", "", "1 steps"}};
    EXPECT_EQ(sheet->list()->item(4)->text(), QStringLiteral("Sequences"));
    const int right = sheet->list()->viewport()->width();
    // Holds the right edge of the row before; it is empty for the first row, which has nothing to
    // line up with.
    std::optional<int> detailRight;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const AssignSheet::Cells cells = sheet->cells(row.index);
        // The cells are dereferenced from here on, so a row without them ends the test instead of
        // crashing it.
        ASSERT_TRUE(cells.title && cells.onSlot && cells.detail);
        EXPECT_EQ(cells.title->text(), QString::fromUtf8(row.title));
        EXPECT_EQ(cells.onSlot->text(), QString::fromUtf8(row.on));
        EXPECT_EQ(cells.detail->text(), QString::fromUtf8(row.detail));
        QWidget* viewport = sheet->list()->viewport();
        const QRect title = placeIn(*cells.title, *viewport);
        const QRect on = placeIn(*cells.onSlot, *viewport);
        const QRect detail = placeIn(*cells.detail, *viewport);
        // Three cells side by side, the last two at the right-hand edge, lined up down the list.
        EXPECT_LE(title.right(), on.left());
        EXPECT_LE(on.right(), detail.left());
        EXPECT_LE(detail.right(), right);
        // The length may stop at most 12 pixels short of the list's edge, which leaves room for a
        // margin but not for a cell that drifts to the middle.
        EXPECT_GE(detail.right(), right - 12);
        // A label's size hint is the room its full text needs, so a narrower cell would cut the
        // text.
        EXPECT_GE(detail.width(), cells.detail->sizeHint().width()) << "the length is cut";
        if (detailRight) {
            EXPECT_EQ(detail.right(), *detailRight);
        }
        detailRight = detail.right();
    }
    EXPECT_TRUE(sheet->cells(1).title->isCut()) << "a long title is cut inside its own cell";
    w.shotsWithSheet("quick-board", QStringLiteral("assign-sheet"), *sheet);
    // Closes the sheet through its own cancel path while the board and the window still exist.
    sheet->reject();
    w.settle();
}

TEST(OperatorPagesInWindow, TheLogWritesItsTimesInTheCalendarsStyle)
{
    PagesWindow w;
    const CalendarDay today = *w.calendar.dayOf(w.scene.clock.now());
    struct Case {
        int hour, minute, second;
        const char* shown;
    };
    // Covers a morning hour, an afternoon hour that must become 2 and the hour after midnight that
    // must read 12. Seconds are added to the instant: 14:05 plus 9 seconds is 2:05:09 PM.
    const Case cases[] = {{9, 0, 4, "9:00:04 AM"}, {14, 5, 9, "2:05:09 PM"}, {0, 30, 0, "12:30:00 AM"}};
    for (const Case& c : cases) {
        PlaybackEvent e;
        e.id = QUuid::createUuid();
        e.at = *w.calendar.instantOf(today, c.hour, c.minute) + std::chrono::seconds(c.second);
        e.announcementTitle = "Doors open";
        e.triggerRaw = "schedule";
        e.outcomeRaw = "played";
        w.store().context().insert(e);
    }
    w.store().save();
    auto& log = w.reopen<LogView>(SidebarItem::log);
    // Narrows the log to announcement events, so the count of three below is the three events
    // stored above.
    log.filterMenu()->setCurrentIndex(log.filterMenu()->findText(QStringLiteral("Announcements")));
    w.settle();
    SelectableRows* list = log.list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items().size(), 3u);
    for (const QSize size : {OperatorWindow::kMinimum, OperatorWindow::kLarge}) {
        w.view->resize(size);
        w.settle();
        QStringList shown;
        // Works on the rows that have a widget. The comparison after the loop needs all three
        // times, so it also fails if a row was not built at one of the sizes.
        for (const std::size_t i : list->builtRows()) {
            auto* time = list->rowWidget(i)->findChild<QLabel*>(QStringLiteral("time"));
            ASSERT_NE(time, nullptr);
            shown << time->text();
            EXPECT_GE(time->width(), time->sizeHint().width()) << "the time is cut: " << time->text().toStdString();
        }
        // Both lists are sorted as text, so the check is about how times are written and not about
        // the order the log shows them in.
        shown.sort();
        QStringList expected;
        for (const Case& c : cases)
            expected << QString::fromUtf8(c.shown);
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
    w.shots("log", QStringLiteral("log-page"));
}

TEST(OperatorPagesInWindow, TheTimelineShowsEveryTimeWholeBesideTheInspector)
{
    PagesWindow w;
    const QUuid doors = w.addAnnouncement("Doors open for the evening concert on the main stage");
    // The last two hours are wide ones, "12:00 PM" and "11:00 PM" having four digits like "10:00
    // AM", so each row tests a long time.
    for (const int hour : {10, 12, 23})
        w.addDaily(doors, hour);
    ScheduleView& view = w.reopen<SchedulePage>(SidebarItem::schedule).view();
    // Selecting the first row opens the inspector, which takes width from the day column; that
    // narrower column is what the times have to fit.
    view.day()->list()->clickRow(view.day()->list()->items()[0], {});
    w.settle();
    ASSERT_NE(view.inspector(), nullptr);
    for (const QSize size : {OperatorWindow::kMinimum, OperatorWindow::kLarge}) {
        w.view->resize(size);
        w.settle();
        for (std::size_t i = 0; i < 3; ++i) {
            TimelineRowView* row = view.day()->timelineRow(i);
            ASSERT_NE(row, nullptr);
            Readout* time = row->timeReadout();
            SCOPED_TRACE(time->text().toStdString() + " at " + std::to_string(size.width()));
            // readoutSize gives the space the text needs when drawn whole, so it is compared with
            // the width the layout really gave.
            EXPECT_GE(time->width(), readoutSize(time->text()).width()) << "the time is cut";
        }
    }
    EXPECT_EQ(view.day()->timelineRow(0)->timeReadout()->text(), QStringLiteral("10:00 AM"));
    w.shots("schedule", QStringLiteral("day-with-inspector"));
}

TEST(OperatorPagesInWindow, TheNewScheduleSheetSaysWhatPlaysAndWhenUnderTheirHeadings)
{
    PagesWindow w;
    w.addAnnouncement("Doors open");
    ScheduleView& view = w.reopen<SchedulePage>(SidebarItem::schedule).view();
    QTest::mouseClick(view.scheduleButton(), Qt::LeftButton);
    w.settle();
    NewScheduleSheet* sheet = view.newSheet();
    ASSERT_NE(sheet, nullptr);
    auto* what = sheet->findChild<QGroupBox*>(QStringLiteral("what"));
    auto* when = sheet->findChild<QGroupBox*>(QStringLiteral("when"));
    ASSERT_TRUE(what && when);
    EXPECT_EQ(what->title(), QStringLiteral("What"));
    EXPECT_EQ(when->title(), QStringLiteral("When"));
    EXPECT_TRUE(what->isVisible() && when->isVisible());
    // The item picker is labelled and sits in "What"; the rule's own rows sit in "When", below.
    EXPECT_TRUE(what->isAncestorOf(sheet->playsBox()));
    // The label is looked up through the form's row for the picker, so a "Plays" text elsewhere in
    // the group would not satisfy the check.
    auto* form = qobject_cast<QFormLayout*>(what->layout());
    ASSERT_NE(form, nullptr);
    auto* label = qobject_cast<QLabel*>(form->labelForField(sheet->playsBox()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Plays"));
    // The one announcement in the store is already chosen when the sheet opens.
    EXPECT_EQ(sheet->playsBox()->currentText(), QStringLiteral("Doors open"));
    EXPECT_TRUE(when->isAncestorOf(sheet->ruleEditor()));
    // Both boxes are mapped into the sheet first, because their own coordinates share no origin.
    EXPECT_LT(placeIn(*what, *sheet).bottom(), placeIn(*when, *sheet).top());
    w.shots("schedule", QStringLiteral("new-schedule-sheet"));
}

TEST(OperatorPagesInWindow, TheEmergencyPINIsTypedAsSoonAsItsSheetOpens)
{
    PagesWindow w;
    w.addAnnouncement("Evacuate", 12, 2, "builtin:attention8");
    ASSERT_TRUE(w.app().emergencyPIN().set("2580"));
    w.reopen<QuickBoardView>(SidebarItem::quickBoard);
    // The presenter is built from the presentations and the dialogs and is declared after them, so
    // it is destroyed before they are.
    WindowPresentations presentations(w.app(), *w.root);
    shelltest::ScriptedDialogs dialogs;
    WindowPresenter presenter(presentations, w.app(), dialogs, w.calendar, w.view.get(), {});
    // A focus widget exists only in an active window; without this the keys further down would
    // have no target.
    w.view->activateWindow();
    w.settle();
    ASSERT_TRUE(w.scene.hotKeys && w.scene.hotKeys->onBoard);

    struct Case {
        const char* typed;
        bool closes;
        const char* problem;
    };
    // The order matters: the wrong PIN must leave the same sheet open and usable for the right one
    // that follows.
    const Case cases[] = {{"1111", false, "That isn't the Emergency PIN."}, {"2580", true, ""}};
    // Stands in for the hot key of slot 2, where the announcement was put above.
    w.scene.hotKeys->onBoard(2);
    w.settle();
    auto* sheet = qobject_cast<EmergencySheet*>(presenter.sheet());
    ASSERT_NE(sheet, nullptr);
    w.shotsWithSheet("emergency", QStringLiteral("emergency-sheet"), *sheet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // No click first: the keys go where the focus is.
        QWidget* focus = QApplication::focusWidget();
        // Read again on each round, so the second round also proves that a refused PIN leaves the
        // focus in the field.
        ASSERT_EQ(focus, sheet->pinField());
        QTest::keyClicks(focus, QString::fromUtf8(c.typed));
        QTest::keyClick(focus, Qt::Key_Return);
        w.settle();
        if (c.closes) {
            // Closed may mean destroyed or just hidden; both are accepted.
            EXPECT_TRUE(!presenter.sheet() || !presenter.sheet()->isVisible());
        } else {
            ASSERT_EQ(presenter.sheet(), sheet);
            EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("problem"))->text(), QString::fromUtf8(c.problem));
            // The refused digits must be gone, or the next try would be typed behind them as
            // 11112580.
            EXPECT_TRUE(sheet->pinField()->text().isEmpty());
        }
    }
}

// Borrowed pointers into the library page, good only until the selection or the page changes. Both
// are null when the selection did not bring up a sequence inspector, so callers assert before
// using them.
struct SequencePane {
    SequenceInspector* inspector = nullptr;
    QScrollArea* pane = nullptr;
};

// The library's sequence list with the sequence selected.
SequencePane selectSequence(PagesWindow& w, LibraryPage& page, const QUuid& id)
{
    // Rows are keyed by the id's text without braces; with braces the key would match no row.
    page.view().rows()->clickRow(id.toString(QUuid::WithoutBraces), {});
    w.settle();
    SequencePane out;
    out.inspector = qobject_cast<SequenceInspector*>(page.workspace().inspector());
    // A scroll area parents its content to its viewport, so the area is two levels above the
    // inspector.
    if (out.inspector)
        out.pane = qobject_cast<QScrollArea*>(out.inspector->parentWidget()->parentWidget());
    return out;
}

TEST(OperatorPagesInWindow, TheSequenceInspectorFitsItsColumnWhenSelectedAgain)
{
    PagesWindow w;
    const QUuid doors = w.addAnnouncement("Doors open for the evening concert on the main stage");
    const QUuid anthem = w.addAnnouncement("Anthem");
    // The long title is used in two of the four steps, to push the rows towards being wider than
    // the column.
    const QUuid opening = w.addSequence(
        "Opening", {stepAfter(doors, 0), stepAfter(anthem, 3, -6), stepAfter(doors, 1.5), stepAfter(anthem, 2)});
    const QUuid closing = w.addSequence("Closing", {stepAfter(anthem, 0)});
    auto& page = w.reopen<LibraryPage>(SidebarItem::library);
    QTest::mouseClick(buttonNamed<QPushButton>(page, QStringLiteral("Sequences")), Qt::LeftButton);
    w.settle();

    // The steps' buttons and steppers inside the column, whichever way the sequence came back.
    const auto expectInside = [](const SequencePane& shown, const std::string& how) {
        // A failed ASSERT returns from this lambda only, and the test goes on with the next way of
        // selecting.
        ASSERT_TRUE(shown.inspector && shown.pane) << how;
        QWidget* viewport = shown.pane->viewport();
        const auto editors = shown.inspector->stepEditors();
        // Four is the step count of "Opening", so only a pane showing that sequence may be passed
        // in.
        ASSERT_EQ(editors.size(), 4u);
        QWidget* list = shown.inspector->stepList()->viewport();
        for (StepEditor* editor : editors) {
            SCOPED_TRACE(how + ", step " + editor->numberLabel()->text().toStdString());
            // Each row is as wide as the list shows it, and the list as the column.
            EXPECT_LE(placeIn(*editor, *list).right(), list->width() - 1);
            // The last pixel inside is width() - 1: in a viewport 300 wide a right edge of 299
            // fits and 300 does not.
            EXPECT_LE(placeIn(*list, *viewport).right(), viewport->width() - 1);
            // The element type is written out because the parts are pointers to different widget
            // classes, from which no common type would be deduced.
            for (QWidget* part : std::initializer_list<QWidget*>{editor->removeButton(), editor->previewButton(),
                                                                 editor->trimBox(), editor->playsBox()}) {
                // A hidden part takes no room in the layout, so its position says nothing about
                // fit.
                if (!part->isVisible())
                    continue;
                EXPECT_LE(placeIn(*part, *viewport).right(), viewport->width() - 1)
                    << part->metaObject()->className() << " runs past the column";
            }
        }
    };
    for (const QSize size : {OperatorWindow::kMinimum, OperatorWindow::kLarge}) {
        // The size is set before the selection, so the inspector is created at the width it is
        // checked against.
        w.view->resize(size);
        w.settle();
        const std::string at = " at " + std::to_string(size.width());
        SequencePane shown;
        // Going through "Closing", which has one step, makes the inspector change between two
        // sequences before the checked one returns.
        for (const QUuid& id : {opening, closing, opening}) // the last is the selection made again
            shown = selectSequence(w, page, id);
        expectInside(shown, "selected again" + at);
        // Announcements and back.
        QTest::mouseClick(buttonNamed<QPushButton>(page, QStringLiteral("Announcements")), Qt::LeftButton);
        w.settle();
        QTest::mouseClick(buttonNamed<QPushButton>(page, QStringLiteral("Sequences")), Qt::LeftButton);
        w.settle();
        shown = selectSequence(w, page, opening);
        expectInside(shown, "after the announcements" + at);
    }
    // Another page and back: the library is made afresh with the sequence still selected.
    auto& again = w.reopen<LibraryPage>(SidebarItem::library);
    // The page is new, so the list is switched to sequences again, and from here on the new page
    // is used instead of the old reference.
    QTest::mouseClick(buttonNamed<QPushButton>(again, QStringLiteral("Sequences")), Qt::LeftButton);
    w.settle();
    SequencePane back = selectSequence(w, again, opening);
    expectInside(back, "after another page");
    for (const QUuid& id : {closing, opening})
        back = selectSequence(w, again, id);
    expectInside(back, "after another page, selected again");
    w.shots("library", QStringLiteral("sequence-reselected"));
}

TEST(OperatorPagesInWindow, TheWheelChangesNoFieldWithoutFocusAndScrollsThePane)
{
    PagesWindow w;
    const QUuid doors = w.addAnnouncement("Doors open");
    const QUuid anthem = w.addAnnouncement("Anthem");
    std::vector<SequenceStep> list;
    // Even positions play "Doors open" and odd ones "Anthem", each 3 after the step before at -6
    // dB. Six of them make the inspector taller than its pane, which the scrolling check needs.
    for (int i = 0; i < 6; ++i)
        list.push_back(stepAfter(i % 2 ? anthem : doors, 3, -6));
    const QUuid opening = w.addSequence("Opening", list);
    w.addDaily(doors, 10);

    // The schedule page with its inspector: the item, the rule and its time.
    ScheduleView& schedule = w.reopen<SchedulePage>(SidebarItem::schedule).view();
    schedule.day()->list()->clickRow(schedule.day()->list()->items()[0], {});
    w.settle();
    ASSERT_NE(schedule.inspector(), nullptr);
    EXPECT_GE(wheelOverEveryField(w), 2u);

    // The sequence inspector: its steps' pickers and steppers, under the pointer while the pane
    // scrolls.
    auto& page = w.reopen<LibraryPage>(SidebarItem::library);
    QTest::mouseClick(buttonNamed<QPushButton>(page, QStringLiteral("Sequences")), Qt::LeftButton);
    w.settle();
    const SequencePane shown = selectSequence(w, page, opening);
    ASSERT_TRUE(shown.inspector && shown.pane);
    // The stored bytes are compared as well as the saves counted, so a change made to the sequence
    // without a save would also show.
    const QByteArray stored = w.store().sequenceWithID(opening)->stepsData;
    EXPECT_GE(wheelOverEveryField(w), 6u);
    EXPECT_EQ(w.store().sequenceWithID(opening)->stepsData, stored);

    // Index 1 is the second step; the later reads of the stored steps use the same index.
    StepEditor* second = shown.inspector->stepEditors()[1];
    QDoubleSpinBox* gap = second->gapBox();
    // The gap field has to be in view, or the turn would land on whatever covers that point.
    shown.pane->ensureWidgetVisible(gap);
    w.settle();
    QScrollBar* bar = shown.pane->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the steps are taller than the pane";
    // Read after ensureWidgetVisible, which may itself move the bar, so the difference comes from
    // the turn alone.
    const int before = bar->value();
    turnWheel(*w.view, *gap, -1);
    EXPECT_GT(bar->value(), before) << "the turn over a field without focus scrolls the pane";
    // The gap keeps the value it was created with, so the turn went to the pane alone.
    EXPECT_EQ(steps(*w.store().sequenceWithID(opening))[1].start, StepStart::afterPrevious(3));

    // With focus, the field takes the wheel and the step is stored.
    QDoubleSpinBox* trim = second->trimBox();
    shown.pane->ensureWidgetVisible(trim);
    // setFocus takes effect at once only in the active window, so the window is made active first.
    QApplication::setActiveWindow(w.view.get());
    trim->setFocus(Qt::MouseFocusReason);
    w.settle();
    ASSERT_TRUE(trim->hasFocus());
    turnWheel(*w.view, *trim, 1);
    w.settle();
    // One notch up is one step of the field: -6 becomes -5, and the value is read from the store
    // to prove it was written.
    EXPECT_EQ(steps(*w.store().sequenceWithID(opening))[1].gainDB, -5);
}

// Every symbol the sidebar, the settings list, the pads and the sheets draw is an icon the program
// carries, never the mark of an unknown name; the sidebar and the settings list as they show.
TEST(OperatorPagesInWindow, EverySymbolDrawnHasItsIcon)
{
    PagesWindow w;
    QStringList names;
    // A string_view need not end in a zero, so its length is passed along.
    const auto add = [&names](std::string_view name) {
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    };
    for (const SidebarItem item : kAllSidebarItems)
        add(sidebarSymbol(item));
    for (const SettingsPane pane : kAllSettingsPanes)
        add(icon(pane));
    // Symbols for announcements are chosen from the title, so sample titles go in and the names
    // that come out are checked like the others.
    for (const char* title :
         {"Lost child", "Lost and found", "Storm shelter", "Parking", "Parade", "Welcome", "Pancake breakfast",
          "First aid", "Thanks to our sponsors", "Fireworks", "Raffle", "Closing time", "Doors open"})
        add(announcementSymbol(title));
    for (const char* symbol : {"exclamationmark.triangle.fill",
                               "lock",
                               "lock.open",
                               "play.fill",
                               "stop.fill",
                               "headphones",
                               "trash",
                               "plus",
                               "arrow.turn.down.right",
                               "chevron.left",
                               "chevron.right",
                               "arrow.left",
                               "magnifyingglass",
                               "xmark",
                               "slider.horizontal.3",
                               "list.bullet",
                               "chevron.up",
                               "chevron.down",
                               "hand.point.up",
                               "info.circle",
                               "checkmark",
                               "circle",
                               "largecircle.fill.circle",
                               "arrow.uturn.backward",
                               "arrow.uturn.forward",
                               "plus.square.on.square"})
        add(symbol);
    // What an unknown name resolves to serves as the reference: a name whose resource equals it
    // has no icon of its own.
    const QString unknown = symbolResource(QStringLiteral("no such symbol"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(symbolResource(name), unknown);
        EXPECT_TRUE(QSvgRenderer(symbolResource(name)).isValid());
        // Drawn in the colour asked for, on a clear ground.
        const QColor amber(242, 177, 52);
        const QImage drawn = symbolPixmap(name, amber, 32, 1).toImage();
        int inked = 0;
        int offColour = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (const QColor c = drawn.pixelColor(x, y); c.alpha() > 128) {
                    // Only pixels more than half opaque are counted, since at faint edges rounding
                    // can shift the colour.
                    ++inked;
                    // The largest difference over the three channels. A pixel of (240, 177, 52) is
                    // 2 off and passes; (242, 173, 52) is 4 off and counts as wrong.
                    const int off = std::max({std::abs(c.red() - amber.red()), std::abs(c.green() - amber.green()),
                                              std::abs(c.blue() - amber.blue())});
                    offColour += off > 3;
                }
        // A minimum of solid pixels catches an icon that loads but draws next to nothing, which
        // would pass the colour check with no pixel to judge.
        EXPECT_GT(inked, 20);
        EXPECT_EQ(offColour, 0);
    }
    // The library's rows and column titles: a sequence's mark and the sort arrow are icons.
    w.addSequence("Opening", {});
    auto& library = w.reopen<LibraryPage>(SidebarItem::library);
    QTest::mouseClick(buttonNamed<QPushButton>(library, QStringLiteral("Sequences")), Qt::LeftButton);
    w.settle();
    // The label carries its symbol's name as object name, so it can be found without knowing where
    // it sits in the row.
    auto* mark = library.findChild<QLabel*>(QStringLiteral("list.bullet"));
    ASSERT_TRUE(mark && mark->isVisibleTo(&library));
    EXPECT_FALSE(mark->pixmap().isNull());
    auto* title = library.findChild<ClippedText*>(QStringLiteral("title"));
    ASSERT_TRUE(title);
    // The store holds just this one sequence, so the first title found has to be its own.
    EXPECT_EQ(title->text(), QStringLiteral("Opening"));
    EXPECT_EQ(symbolGlyphsShown(library), QStringList());
    w.shots("library", QStringLiteral("sequence-symbols"));
    // The last two pages are opened for their pictures only; nothing on them is asserted here.
    w.reopen<QWidget>(SidebarItem::settings);
    w.shots("settings", QStringLiteral("settings-list"));
    w.reopen<QuickBoardView>(SidebarItem::quickBoard);
    w.shots("quick-board", QStringLiteral("sidebar"));
}

} // namespace

// The coverage planner's widgets offscreen over a real store file: the empty state and its lit
// key, the New Venue Map sheet making a map with its progress shown, and a venue's page with
// the inspector, the settings popover and the pole card. A PNG of each state under
// <build>/screenshots/coverage/.

#include "coverage/ui/PanelScript.h"
#include "coverage/ui/PlannerFixture.h"
#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/coverage/ui/views/CoverageView.h"
#include "Orvane/coverage/ui/views/HornWidgets.h"
#include "Orvane/coverage/ui/views/InspectorPanel.h"
#include "Orvane/coverage/ui/views/NewSiteSheet.h"
#include "Orvane/coverage/ui/views/PlannerOverlayViews.h"
#include "Orvane/coverage/ui/views/PoleCard.h"
#include "Orvane/coverage/ui/views/SettingsPanel.h"
#include "Orvane/coverage/ui/views/WireRunRow.h"
#include "Orvane/platform/sim/RecordingFileOpener.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/workorder/CoverageTransfers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

// Drives CoverageView and its pages with synthetic clicks, keys and direct model calls, then
// checks the widgets, the stored entities and the undo stack against each other. The fixture's
// host scripts the downloads and holds background work until host.settle() or
// host.fakeExecutor.runPending() lets it through, so a test can look at a progress state before
// the work ends. A venue has to be stored before the picker is made for the view to open on a
// page; without one it shows the empty state. Rows and cards are remade after changes, so the
// tests let the event loop run before they look widgets up again.
const QString kView = QStringLiteral("coverage");

// Adds pickers and views to the planner fixture. Tests that need a special order of set-up make
// their own picker and view; the rest call shownVenue() and use the two members.
class CoverageViewTest : public PlannerTest {
protected:
    std::unique_ptr<CoveragePickerModel> makePicker()
    {
        // Place search goes through NoPlaceSearch on the fake executor, so the tests type
        // coordinates instead of looking up place names.
        return std::make_unique<CoveragePickerModel>(host, std::make_unique<NoPlaceSearch>(host.fakeExecutor));
    }
    // Lets rebuilt rows replace the old ones.
    static void settleRows()
    {
        // The order matters: the first call lets a waiting rebuild run and mark old rows for
        // deletion, the second deletes them. processEvents() alone leaves deferred deletions
        // waiting, and findChildren() would go on finding the old rows.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The fixture venue's page, shown at `size`.
    CoveragePage& shownVenue(QSize size)
    {
        // The venue goes in before the picker is made, so page() is not null when it is
        // dereferenced below. Call this once in a test: a second call would replace picker_ while
        // the old view_ still refers to it.
        venue();
        picker_ = makePicker();
        view_ = std::make_unique<CoverageView>(*picker_, &undo);
        view_->resize(size);
        view_->show();
        return *view_->page();
    }
    // Declared before view_, which is built on a reference to it: members are destroyed in reverse
    // order, so the view goes first.
    std::unique_ptr<CoveragePickerModel> picker_;
    std::unique_ptr<CoverageView> view_;

    // Finds the first W at any depth under root whose text matches exactly, or null. Hidden
    // widgets are found too, so callers check visibility for themselves.
    template <typename W> W* child(QWidget& root, const QString& text)
    {
        for (W* w : root.findChildren<W*>())
            if (w->text() == text)
                return w;
        return nullptr;
    }
};

// Goes the whole way from no maps to a finished one: lit key, sheet, typed place, download, page.
TEST_F(CoverageViewTest, EmptyStateOpensTheSheetThatMakesAMap)
{
    auto picker = makePicker();
    CoverageView view(*picker, &undo);
    view.resize(900, 600);
    EXPECT_EQ(view.page(), nullptr);
    shot(view, kView, QStringLiteral("empty-state"));
    auto* key = view.emptyState()->findChild<ConsoleKey*>();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->text(), QStringLiteral("New Venue Map…"));
    EXPECT_TRUE(key->keyStyle().lit);
    QTest::mouseClick(key, Qt::LeftButton);
    ASSERT_TRUE(view.sheet());
    NewSiteSheet& sheet = *view.sheet();
    // Create stays off while the place field is empty and comes on once the field holds a usable
    // place, here a coordinate pair.
    EXPECT_FALSE(sheet.createButton()->isEnabled());
    QTest::keyClicks(sheet.placeField(), QStringLiteral("40, -75"));
    EXPECT_TRUE(sheet.createButton()->isEnabled());
    // The answer is queued before Return starts the creation, so the download finds it when it
    // asks.
    host.transport.script.push_back({.body = mapDataAnswer()});
    QTest::keyClick(sheet.placeField(), Qt::Key_Return); // Create is the default button
    // The download has not been let through yet, so the locked field and the progress bar can be
    // checked here.
    EXPECT_FALSE(sheet.placeField()->isEnabled());
    EXPECT_TRUE(sheet.findChild<QProgressBar*>()->isVisible());
    shot(sheet, kView, QStringLiteral("new-venue-map-progress"));

    // settle() carries the creation to its end, and the event loop then brings the view up to
    // date. The new map is named with the text that was typed.
    host.settle();
    QApplication::processEvents();
    ASSERT_TRUE(view.page());
    EXPECT_EQ(view.page()->model().site()->name, "40, -75");
    shot(view, kView, QStringLiteral("new-map-page"));
}

TEST_F(CoverageViewTest, AFailedDownloadKeepsTheSheetOpenWithTheMessage)
{
    auto picker = makePicker();
    CoverageView view(*picker, &undo);
    // Opens the sheet through the picker's flag, without a click on the empty state's key.
    picker->setCreating(true);
    ASSERT_TRUE(view.sheet());
    QTest::keyClicks(view.sheet()->placeField(), QStringLiteral("40, -75"));
    // Three 503 answers are queued, so a download that tries again meets the same failure up to
    // three times.
    host.transport.script.assign(3, {.status = 503});
    QTest::mouseClick(view.sheet()->createButton(), Qt::LeftButton);
    host.settle();
    QApplication::processEvents();
    // The failure must not close the sheet, though the map itself was already made.
    ASSERT_TRUE(view.sheet());
    EXPECT_TRUE(view.sheet()->isVisible());
    EXPECT_TRUE(view.page()); // the new map is shown behind it
    shot(*view.sheet(), kView, QStringLiteral("new-venue-map-failed"));
}

TEST_F(CoverageViewTest, PageWithInspectorSettingsAndPoleCard)
{
    const Live<Site> site = venue();
    // Set before the picker and the view are made, so that the page opens with its inspector
    // showing. Without this the inspector starts closed.
    host.userDefaults.set(kShowPanelKey, true);
    auto picker = makePicker();
    CoverageView view(*picker, &undo);
    view.resize(1200, 760);
    ASSERT_TRUE(view.page());
    CoveragePage& page = *view.page();
    ASSERT_TRUE(host.files);
    // The view has not been shown yet, so isVisible() would be false; isVisibleTo() tells whether
    // the inspector would show along with the page.
    EXPECT_TRUE(page.inspector()->isVisibleTo(&page));
    shot(view, kView, QStringLiteral("page-inspector"));

    // A pole picked on the map opens its card; its first horn is selected.
    page.model().onSelectPole(poleA->id);
    QApplication::processEvents();
    ASSERT_TRUE(page.poleCard());
    EXPECT_EQ(page.poleCard()->pole(), poleA);
    shot(view, kView, QStringLiteral("page-pole-card"));

    // A typed aim in the card's row is one undo step; a word puts the aim back.
    QApplication::processEvents();
    auto* row = page.poleCard()->findChild<PoleHornRow*>();
    ASSERT_TRUE(row);
    row->aimField()->setText(QStringLiteral("nan"));
    QTest::keyClick(row->aimField(), Qt::Key_Return);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(row->aimField()->text(), QStringLiteral("0"));
    // Aims are kept within the circle, so -30 is stored as 360 - 30 = 330.
    row->aimField()->setText(QStringLiteral("-30"));
    QTest::keyClick(row->aimField(), Qt::Key_Return);
    EXPECT_EQ(hornA1->aimDeg, 330);
    EXPECT_EQ(undo.undoActionName(), "Aim Horn");

    // The close button clears the selection.
    QPushButton* close = nullptr;
    // child() matches on text; this key is told apart by its accessible name instead.
    for (auto* button : page.poleCard()->findChildren<QPushButton*>())
        if (button->accessibleName() == QStringLiteral("Close"))
            close = button;
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    // Both sides are checked: the model's selection is back to its default value, and the page has
    // dropped the card rather than hidden it.
    EXPECT_EQ(page.model().selection(), CoverageSelection{});
    EXPECT_EQ(page.poleCard(), nullptr);

    // The settings panel, shown on its own, moves the crowd noise as one step.
    SettingsPanel settings(page.model());
    shot(settings, kView, QStringLiteral("settings-popover"));
    // Takes the panel's first slider to be the crowd noise one, so a slider added before it would
    // break this test. The undo name below confirms which one moved.
    auto* crowd = settings.findChildren<QSlider*>().front();
    crowd->setValue(crowd->value() + 3);
    EXPECT_EQ(site->ambientDB, 75);
    EXPECT_EQ(undo.undoActionName(), "Change Crowd Noise");

    // Leaving the page withdraws its file actions.
    view.hide();
    picker.reset();
}

TEST_F(CoverageViewTest, OverlaysFollowThePage)
{
    CoveragePage& page = shownVenue({1000, 700});
    CoverageView& view = *view_;
    CanvasToolbarView& toolbar = *page.toolbar();
    using K = ToolbarItem::Kind;

    // The stats strip and the legend show the site; the tool strip needs a pole to duplicate.
    QApplication::processEvents();
    // Looked up by its exact text, so this checks the wattage as well as the label.
    EXPECT_NE(child<QLabel>(*page.stats(), QStringLiteral("30 W")), nullptr);
    EXPECT_FALSE(toolbar.item(K::duplicate)->isEnabled());
    page.model().onSelectPole(poleB->id);
    EXPECT_TRUE(toolbar.item(K::duplicate)->isEnabled());
    view.activateWindow();
    // Qt runs window shortcuts only in the active window, so the key presses below would do
    // nothing before this wait is over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    page.map()->setFocus();
    QTest::keyClick(page.map(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(undo.undoActionName(), "Duplicate Pole");
    // Sent to the stats strip, which is not the focused widget, to show that the key works from
    // outside the map.
    QTest::keyClick(page.stats(), Qt::Key_M); // the Add menu's key, wherever the focus is
    EXPECT_EQ(page.model().tool(), MapTool::measure);
    page.model().setTool(MapTool::select);
    // The duplicate was the only step so far, so one undo empties the history.
    toolbar.item(K::undo)->click();
    EXPECT_FALSE(undo.canUndo());

    // The hover tip follows the pointer over the map.
    page.model().onHover(GeoPoint{40.0001, -75.00005}, QPointF(300, 200));
    ASSERT_TRUE(page.model().hover());
    EXPECT_TRUE(page.hoverTip()->isVisible());
    // The tip sits 12 points right of and below the pointer: (300, 200) gives (312, 212).
    EXPECT_EQ(page.hoverTip()->tipRect().topLeft(), QPoint(312, 212));
    shot(view, kView, QStringLiteral("page-hover"));
    page.model().onHover(std::nullopt, std::nullopt);
    EXPECT_FALSE(page.hoverTip()->isVisible());

    // Settings opens its popover of the settings panel and closes it again.
    QMenu* popover = toolbar.item(K::settings)->menu();
    ASSERT_TRUE(popover);
    // popup() returns at once, where exec() would block the test until the menu closed.
    popover->popup(toolbar.item(K::settings)->mapToGlobal(QPoint(0, 30)));
    EXPECT_TRUE(page.model().showSettings());
    EXPECT_TRUE(toolbar.item(K::settings)->isChecked());
    ASSERT_TRUE(page.settingsPanel());
    EXPECT_TRUE(page.settingsPanel()->isVisible());
    shot(*popover, kView, QStringLiteral("page-settings-popover"));
    // Closing the menu itself must clear the model's flag too, or the two would disagree about
    // whether the settings are open.
    popover->hide();
    EXPECT_FALSE(page.model().showSettings());

    // "Horns & Files" opens the inspector and keeps its check in step. Closed, the inspector
    // makes no rows (a drag changes the page many times a second); it catches up when shown.
    addRun(page.model().site(), "Zone 3", {{40, -75}, {40, -74.9995}});
    page.model().onDeselect();
    settleRows();
    // The store now holds two runs, but the closed inspector still has the single row it made for
    // the fixture's run.
    EXPECT_EQ(page.inspector()->findChildren<WireRunRow*>().size(), 1u);
    toolbar.item(K::panel)->click();
    EXPECT_TRUE(page.model().showInspector());
    EXPECT_TRUE(page.inspector()->isVisible());
    settleRows();
    EXPECT_EQ(page.inspector()->findChildren<WireRunRow*>().size(), 2u);

    // A pole move's steps leave the open inspector's rows alone; its drop remakes them.
    const WireRunRow* row = page.inspector()->findChild<WireRunRow*>();
    page.model().onMovePole(poleB->id, {40.0001, -74.9994}, false);
    EXPECT_TRUE(page.model().dragging());
    settleRows();
    // The same pointer means the row was kept, not remade with the same content. That matters
    // because a remade row would lose its state in the middle of a drag.
    EXPECT_EQ(page.inspector()->findChild<WireRunRow*>(), row);
    // The same position with true as the last argument is the drop, which ends the drag and lets
    // the rows be remade.
    page.model().onMovePole(poleB->id, {40.0001, -74.9994}, true);
    EXPECT_FALSE(page.model().dragging());
    settleRows();
    // Only the addresses are compared; the old row has been deleted by now and must not be read.
    EXPECT_NE(page.inspector()->findChild<WireRunRow*>(), row);
    page.model().setShowInspector(false);
    EXPECT_FALSE(toolbar.item(K::panel)->isChecked());

    // A pole far outside the map shows the notice that grows the map.
    addPole(page.model().site(), "Far", 40.01, -75);
    // The far pole is 0.01° north of latitude 40, about 1.1 km away.
    page.model().onDeselect();
    QPushButton* grow = child<QPushButton>(page, QStringLiteral("Grow Map to Fit"));
    ASSERT_TRUE(grow);
    EXPECT_TRUE(grow->isVisible());
    shot(view, kView, QStringLiteral("page-outside-notice"));
}

// The two kinds of edit in a row differ: a gauge change saves at once and leaves no undo step,
// while a deletion can be undone.
TEST_F(CoverageViewTest, WireRunRowsWriteDirectlyAndDeleteAsAStep)
{
    venue();
    host.userDefaults.set(kShowPanelKey, true);
    auto picker = makePicker();
    CoverageView view(*picker, &undo);
    view.resize(1200, 900);
    view.show();
    QApplication::processEvents();
    auto* row = view.page()->inspector()->findChild<WireRunRow*>();
    ASSERT_TRUE(row);
    auto* gauge = row->findChild<QComboBox*>();
    ASSERT_TRUE(gauge);
    // Kept as a starting count, so the check below finds exactly one save for the change whatever
    // the set-up saved.
    const int saves = host.saves;
    gauge->setCurrentIndex(gauge->findText(QStringLiteral("12 AWG")));
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex(), so
    // the test sends it by hand.
    emit gauge->activated(gauge->currentIndex());
    EXPECT_EQ(runA->gaugeAWG, 12);
    EXPECT_EQ(host.saves, saves + 1);
    EXPECT_FALSE(undo.canUndo());

    settleRows(); // the rows are made afresh
    // The old pointer is dead after settleRows(), so the row is looked up again before it is used.
    row = view.page()->inspector()->findChild<WireRunRow*>();
    ASSERT_TRUE(row);
    QTest::mouseClick(child<QPushButton>(*row, QStringLiteral("Delete Wire Run")), Qt::LeftButton);
    EXPECT_EQ(undo.undoActionName(), "Delete Wire Run");
    settleRows();
    EXPECT_EQ(view.page()->inspector()->findChild<WireRunRow*>(), nullptr);
}

TEST_F(CoverageViewTest, AddMenuPicksAToolAndThePlacingBarEndsIt)
{
    CoveragePage& page = shownVenue({1000, 700});
    CoverageView& view = *view_;
    QToolButton* add = child<QToolButton>(page, QStringLiteral("Add"));
    ASSERT_TRUE(add);
    QAction* wire = nullptr;
    for (QAction* a : add->menu()->actions())
        if (a->text() == QStringLiteral("Wire Run"))
            wire = a;
    ASSERT_TRUE(wire);
    wire->trigger();
    EXPECT_EQ(page.model().tool(), MapTool::wire);
    page.model().onClickMap({40.0002, -75.0002}, false);
    QApplication::processEvents();
    QPushButton* finish = child<QPushButton>(page, QStringLiteral("Finish"));
    ASSERT_TRUE(finish);
    EXPECT_TRUE(finish->isVisible());
    shot(view, kView, QStringLiteral("placing-wire-run"));
    // A disabled button ignores this click, so the checks below also show that Finish was enabled
    // after the one click on the map.
    QTest::mouseClick(finish, Qt::LeftButton);
    EXPECT_EQ(page.model().tool(), MapTool::select);
    EXPECT_EQ(undo.undoActionName(), "Add Wire Run");
    // The bar is hidden, not deleted, when placing ends, so the pointer can still be used.
    EXPECT_FALSE(finish->isVisible());
}

TEST_F(CoverageViewTest, ChoosingAnotherMapMakesAFreshPage)
{
    venue();
    const Live<Site> other = addSite("Zoo");
    auto picker = makePicker();
    CoverageView view(*picker, &undo);
    CoveragePage* first = view.page();
    ASSERT_TRUE(first);
    // Marks the old page: if the view kept its model, the tool would still be measure at the end.
    first->model().setTool(MapTool::measure);
    QMenu* menu = first->venueMapsButton()->menu();
    QAction* zoo = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Zoo"))
            zoo = a;
    ASSERT_TRUE(zoo);
    zoo->trigger();
    ASSERT_TRUE(view.page());
    // The chosen action belongs to the old page's own menu, so that page is deleted later, not
    // during the click. Its address cannot have been reused yet, which makes this comparison
    // sound.
    EXPECT_NE(view.page(), first);
    EXPECT_EQ(view.page()->model().site(), other);
    EXPECT_EQ(view.page()->model().tool(), MapTool::select);
}

TEST_F(CoverageViewTest, WorkOrderFromTheMenuShowsItsProgressThenOpens)
{
    venue();
    auto picker = makePicker();
    CoverageView view(*picker, &undo);
    PanelScript panels;
    RecordingFileOpener opener;
    // Gives the page file operations built on scripted dialogs and a recording opener, so no real
    // panel or document viewer appears. It takes effect on the page that is already open.
    view.setFileSetUp([&](CoveragePageModel& page) {
        page.setFileOperations(coverageTransfers(page, {.dialogs = panels, .opener = opener, .snapshotter = {}}));
    });
    view.resize(1000, 700);
    view.show();
    const std::filesystem::path pdf = std::filesystem::path(host.folder.path().toStdString()) / "order.pdf";
    // The save panel's answer has to be waiting before the action is triggered.
    panels.answers.push_back(pdf);
    QAction* exportOrder = nullptr;
    for (QAction* a : view.page()->venueMapsButton()->menu()->actions())
        if (a->text() == QStringLiteral("Export Work Order…"))
            exportOrder = a;
    ASSERT_TRUE(exportOrder);
    exportOrder->trigger();
    // The export is still waiting in the fake executor, so its progress label can be seen here.
    QLabel* progress = child<QLabel>(*view.page(), QStringLiteral("Preparing the work order…"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    shot(view, kView, QStringLiteral("work-order-progress"));

    host.fakeExecutor.runPending();
    EXPECT_FALSE(progress->isVisible());
    // The finished file is opened exactly once, at the path the panel gave.
    EXPECT_EQ(opener.opened, std::vector<std::filesystem::path>{pdf});
    EXPECT_TRUE(readWholeFile(pdf).has_value());
}

} // namespace

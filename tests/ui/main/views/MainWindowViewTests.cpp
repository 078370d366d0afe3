// The main window's frame on widgets, offscreen, over a real application object: the sidebar
// and the page in Standby, Live and locked; the setup-lock button; Escape as STOP; the code
// sheet; the banners. A PNG of each state goes to <build>/screenshots/main-window/.

#include "app/AppFixture.h"
#include "ui/Screenshots.h"

#include "Orvane/ui/main/CodeEntryModel.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/Banners.h"
#include "Orvane/ui/main/views/CodeEntrySheet.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/main/views/RootView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace orvane;
using namespace orvane::test;

namespace {

// Each test builds its own widgets, drives them with synthetic clicks and keys, and reads the
// result back from the widgets and models. Window joins an application scene, a page registry, the
// selection model and the view; queued application work there runs when settle() pumps it, which
// goLive() does before checking that isolation is armed. The page in view changes through a
// sidebar click, through storeSidebarSelection() writing the scene's defaults, or because the
// setup lock takes the page away. Shortcut tests count what reaches a callback, so a key that was
// kept elsewhere shows as an unchanged count.
void save(QWidget& widget, const QString& name)
{
    // The widget stays shown after the picture, and the sidebar test relies on that: its row
    // clicks need a list that has been laid out.
    widget.show();
    QApplication::processEvents();
    orvane::viewtest::saveScreenshot(widget, QStringLiteral("main-window"), name);
}

QStringList rowTitles(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

void clickRow(QListWidget& list, const QString& title)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text() == title) {
            // visualItemRect() answers in viewport coordinates, and an item view takes its mouse
            // events on the viewport, so the click goes there and not to the list itself.
            const QRect r = list.visualItemRect(list.item(i));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
    // Reached when no row has the title, for instance a page that the lock has taken out. The
    // failure is not fatal, so the test goes on with the old page.
    ADD_FAILURE() << "no row " << title.toStdString();
}

struct Window {
    Window()
    {
        scene.hw.plug(simBox("usb-pa", "USB PA", 2));
        AppModel& model = scene.make();
        model.selectPADevice(std::string("usb-pa"));
        settle();
        // A page of each kind that has a field, to see Escape left to it.
        pages.add(SidebarItem::log, [](QWidget* parent) {
            auto* page = new QWidget(parent);
            auto* field = new QLineEdit(page);
            field->setObjectName(QStringLiteral("search"));
            return page;
        });
        root = std::make_unique<RootPageModel>(scene.defaults, model.volunteer(), false);
        // The last part is the stop action, which here only counts. It captures this, so a Window
        // has to stay where it was built.
        view = std::make_unique<RootView>(
            RootView::Parts{*root, pages, false, {}, &model.scheduler(), nullptr, [this] { ++stops; }});
        view->resize(1300, 760);
        root->appear();
    }
    // One pass: the runner's jobs first, then the executor, so that work the jobs hand to the
    // executor is done in the same call.
    void settle()
    {
        scene.runner.runAll();
        scene.executor.runPending();
    }
    void goLive()
    {
        scene.app->toggleLive("Operator");
        settle();
        // A failed ASSERT returns from goLive() only; the calling test still runs on.
        ASSERT_TRUE(scene.app->isolation().isArmed());
    }
    // Members are destroyed in reverse order, so the view goes first, then the root model, the
    // registry and the scene it was built on.
    AppScene scene;
    PageRegistry pages;
    std::unique_ptr<RootPageModel> root;
    std::unique_ptr<RootView> view;
    int stops = 0;
};

TEST(MainWindowView, StandbyLiveAndLockedSidebarWithTheSetupLockButton)
{
    Window w;
    // Set in Standby, a code locks nothing yet: all seven rows are still listed below.
    w.scene.app->volunteer().setCode("2468");
    QListWidget& list = *w.view->sidebar();
    EXPECT_EQ(rowTitles(list),
              (QStringList{"Quick Board", "Schedule", "Library", "Log", "Pre-Show Check", "Coverage", "Settings"}));
    EXPECT_EQ(w.view->pageItem(), SidebarItem::quickBoard);
    save(*w.view, QStringLiteral("standby"));
    EXPECT_FALSE(w.view->setupButton()->isVisibleTo(w.view.get()));

    clickRow(list, QStringLiteral("Library"));
    EXPECT_EQ(w.view->pageItem(), SidebarItem::library);
    // Window registers a factory for the Log only, so the Library falls back to the placeholder
    // label.
    EXPECT_EQ(w.view->page()->findChild<QLabel*>(QStringLiteral("placeholder"))->text(), "Library is not built yet");

    // Going Live with a code set locks: the Library gives way to the Quick Board.
    w.goLive();
    EXPECT_EQ(rowTitles(list), (QStringList{"Quick Board", "Schedule", "Log", "Pre-Show Check"}));
    EXPECT_EQ(w.view->pageItem(), SidebarItem::quickBoard);
    ASSERT_TRUE(w.view->setupButton()->isVisibleTo(w.view.get()));
    EXPECT_EQ(w.view->setupButton()->text(), QStringLiteral("Setup\u2026"));
    save(*w.view, QStringLiteral("locked"));
    // While locked, a click asks for the code and does not unlock. The test then unlocks on the
    // volunteer model directly, since the sheet has a test of its own.
    QTest::mouseClick(w.view->setupButton(), Qt::LeftButton);
    EXPECT_TRUE(w.root->askingCode());

    ASSERT_TRUE(w.scene.app->volunteer().unlock("2468"));
    EXPECT_EQ(list.count(), 7);
    EXPECT_EQ(w.view->setupButton()->text(), QStringLiteral("Lock Setup"));
    // Settings is one of the three rows that the lock removes, so locking again from here must
    // also bring the window back to the Quick Board.
    clickRow(list, QStringLiteral("Settings"));
    EXPECT_EQ(w.view->pageItem(), SidebarItem::settings);
    save(*w.view, QStringLiteral("live"));
    QTest::mouseClick(w.view->setupButton(), Qt::LeftButton);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(w.view->pageItem(), SidebarItem::quickBoard);
}

TEST(MainWindowView, EscapeIsStopButNotInATextField)
{
    Window w;
    w.view->show();
    w.view->activateWindow();
    w.view->setFocus();
    QTest::keyClick(w.view.get(), Qt::Key_Escape);
    EXPECT_EQ(w.stops, 1);
    QTest::keyClick(w.view->sidebar(), Qt::Key_Escape);
    EXPECT_EQ(w.stops, 2);

    // Writing the stored selection switches the page without a click, which builds the Log page
    // with its search field.
    storeSidebarSelection(w.scene.defaults, SidebarItem::log);
    auto* field = w.view->page()->findChild<QLineEdit*>(QStringLiteral("search"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(w.stops, 2);
}

TEST(MainWindowView, CtrlDigitPressesAPadFromAnywhereInTheWindowOncePerPress)
{
    Window w;
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = "Doors open";
    a.duration = 42;
    // Ties the announcement to the pad that Ctrl+3 is meant to press.
    a.quickBoardSlot = 3;
    a.createdAt = w.scene.clock.now();
    w.scene.app->store().context().insert(a);
    w.scene.app->store().save();
    std::vector<std::int64_t> presses;
    w.pages.add(SidebarItem::quickBoard, [&](QWidget* parent) -> QWidget* {
        auto ports = QuickBoardModel::portsFor(*w.scene.app, nullptr, [](std::string_view) { return std::string(); });
        // Replaces the real press, so the slot is recorded and nothing has to play.
        ports.pressBoardButton = [&](std::int64_t slot) {
            presses.push_back(slot);
            return BoardPressResult::playing;
        };
        return new QuickBoardView(*w.scene.app, ports, parent);
    });
    // A header with a text field of its own, to see the keys left to it.
    auto* header = new QWidget;
    auto* field = new QLineEdit(header);
    w.view->setStatusHeader(header);
    // The page in view was made before the factory above was added. Going to Schedule and back
    // makes the window build the board anew, from that factory.
    storeSidebarSelection(w.scene.defaults, SidebarItem::schedule);
    storeSidebarSelection(w.scene.defaults, SidebarItem::quickBoard);
    ASSERT_NE(qobject_cast<QuickBoardView*>(w.view->page()), nullptr);
    w.view->show();

    auto send = [](QWidget* to, bool repeat) {
        // Built by hand because keyClick() cannot mark a press as a repeat. sendEvent() delivers
        // before it returns, so the event can live on the stack.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"), repeat);
        QApplication::sendEvent(to, &key);
    };
    // From the sidebar: one press for the key going down, none for its repeats.
    w.view->sidebar()->setFocus();
    send(w.view->sidebar(), false);
    for (int i = 0; i < 4; ++i)
        send(w.view->sidebar(), true);
    EXPECT_EQ(presses, std::vector<std::int64_t>{3});

    // A text field and a dialog keep the key.
    field->setFocus();
    send(field, false);
    // The dialog is a child of the window and still has to keep its keys.
    QDialog dialog(w.view.get());
    auto* dialogButton = new QPushButton(&dialog);
    dialog.show();
    send(dialogButton, false);
    EXPECT_EQ(presses.size(), 1u);

    // Another page: no pad to press.
    storeSidebarSelection(w.scene.defaults, SidebarItem::schedule);
    w.view->sidebar()->setFocus();
    send(w.view->sidebar(), false);
    EXPECT_EQ(presses.size(), 1u);
}

TEST(MainWindowView, CodeSheetRefusesAWrongCodeAndClosesOnTheRightOne)
{
    AppScene scene;
    AppModel& model = scene.make();
    model.volunteer().setCode("2468");
    model.volunteer().setArmed(true);
    int unlocked = 0;
    CodeEntrySheet sheet(model.volunteer(), [&] { ++unlocked; });
    sheet.show();
    QTest::keyClicks(sheet.field(), QStringLiteral("12a3"));
    // The letter is dropped as it is typed, so 12a3 leaves 123, one digit short of the code, and
    // nothing is tried yet.
    EXPECT_EQ(sheet.field()->text(), QStringLiteral("123"));
    // The fourth digit submits without Enter: 1234 is not 2468, so the refusal appears and the
    // field is emptied for the next try.
    QTest::keyClick(sheet.field(), Qt::Key_4);
    EXPECT_TRUE(sheet.refusal()->isVisible());
    EXPECT_TRUE(sheet.field()->text().isEmpty());
    save(sheet, QStringLiteral("code-sheet-wrong"));
    QTest::keyClicks(sheet.field(), QStringLiteral("2468"));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(unlocked, 1);
    EXPECT_TRUE(model.volunteer().isUnlocked());

    CodeEntrySheet cancelled(model.volunteer(), [&] { ++unlocked; });
    cancelled.show();
    save(cancelled, QStringLiteral("code-sheet"));
    // The count stays at 1 below because Escape closes the sheet without running the callback.
    QTest::keyClick(cancelled.field(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    EXPECT_TRUE(cancelled.model().isClosed());
    EXPECT_EQ(unlocked, 1);
}

TEST(MainWindowView, Banners)
{
    QWidget frame;
    frame.resize(900, 200);
    auto* layout = new QVBoxLayout(&frame);
    bool left = false;
    auto* demo = new DemoBanner([&] { left = true; }, &frame);
    auto* missed = new MissedBanner(nullptr, &frame);
    auto* preview = new PreviewBanner(nullptr, &frame);
    layout->addWidget(demo);
    layout->addWidget(missed);
    layout->addWidget(preview);
    // The stretch takes the spare height, so the banners are not pulled apart to fill the frame.
    layout->addStretch(1);
    frame.show();
    // Showing the frame does not show these two: each stays hidden until it is given something to
    // tell.
    EXPECT_FALSE(missed->isVisible());
    EXPECT_FALSE(preview->isVisible());
    missed->showTitles({"Doors open", "Raffle", "Last orders", "Lost child", "Fireworks", "Closing"});
    preview->showPreview(true, AuditionPlayer::SequencePosition{2, 5, "Welcome"});
    EXPECT_EQ(missed->title()->text(), QStringLiteral("Missed 6 announcements (too late to play)"));
    // The position is printed as given, not shifted from a zero-based index: {2, 5, "Welcome"}
    // reads as 2 of 5.
    EXPECT_EQ(preview->title()->text(), QStringLiteral("Previewing on this computer \u00B7 2 of 5 \u00B7 Welcome"));
    save(frame, QStringLiteral("banners"));
    QTest::mouseClick(demo->leaveButton(), Qt::LeftButton);
    EXPECT_TRUE(left);
    preview->showPreview(false, std::nullopt);
    EXPECT_FALSE(preview->isVisible());
}

} // namespace

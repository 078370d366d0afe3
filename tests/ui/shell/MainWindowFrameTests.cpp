// The shell's side of the main window's frame, offscreen over a real application object: the
// presenter answering the window-wide alerts, the tray menu's Go Live and Standby, and the
// shortcut names in texts. PNGs go to <build>/screenshots/main-window/.

#include "app/AppFixture.h"
#include "app/ShellTestSupport.h"

#include "Orvane/platform/sim/SimulatedHostSleepSettings.h"
#include "Orvane/platform/sim/SimulatedPowerSources.h"
#include "Orvane/platform/sim/SimulatedSystemSettings.h"
#include "Orvane/ui/kit/ShortcutText.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/main/views/FirstRunView.h"
#include "Orvane/ui/shell/ShellPalette.h"
#include "Orvane/ui/shell/TrayMenuController.h"
#include "Orvane/ui/shell/WindowPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace orvane;
using namespace orvane::test;
using orvane::shelltest::ScriptedDialogs;

namespace {

// Each scene-based test here has the same shape: a Scene brings up the application object, a
// simulated output and the model, the test then changes the model or triggers a menu action, and
// settle() lets the queued work reach the dialogs, sheet or menu before anything is checked.
// Questions to the operator are answered by scripted replies or a timer, so no test waits for a
// person. State that must outlast a window, such as the finished-setup flag, lives in the Scene's
// defaults. The shortcut test needs no Scene.
QApplication& widgetApp()
{
    // QApplication keeps references to argc and argv for its whole life, so all three must be
    // static.
    static int argc = 1;
    static char name[] = "orvane_ui_shell_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so one created by another test is reused.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static QApplication* a = new QApplication(argc, argv);
    applyDarkPalette(*a);
    return *a;
}

struct Scene : AppScene {
    Scene()
    {
        // Must run before any QWidget is constructed, which is why tests declare their Scene ahead
        // of their windows and menus.
        widgetApp();
        hw.plug(simBox("usb-pa", "USB PA", 2));
        make().selectPADevice(std::string("usb-pa"));
        settle();
    }
    Calendar calendar{"UTC", "en_US"};
    // This is a single pass in a fixed order: work that the executor or a Qt event hands back to
    // the runner waits for the next call.
    void settle()
    {
        runner.runAll();
        executor.runPending();
        QApplication::processEvents();
    }
};

// Compares the raw text exactly, including any "&" mark, and does not look inside submenus.
// Returns null when nothing matches.
QAction* action(QMenu& menu, const QString& text)
{
    for (QAction* a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST(MainWindowFrame, PresenterAnswersTheAlertsThroughTheDialogsAndTheRearmAlert)
{
    Scene scene;
    AppModel& model = *scene.app;
    RootPageModel root(scene.defaults, model.volunteer(), true);
    WindowPresentations presentations(model, root);
    ScriptedDialogs dialogs;
    // The answer is an index into the alert's buttons: 0 would be "Preview on This Computer", 1 is
    // the second one.
    dialogs.alertAnswers = {1}; // "Cancel"
    QWidget window;
    WindowPresenter presenter(presentations, model, dialogs, scene.calendar, &window, {});

    bool ran = false;
    model.setEmergencyPreview(PendingPreview{QUuid::createUuid(), "Evacuate", [&] { ran = true; }});
    scene.settle();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Preview the emergency tone?");
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Preview on This Computer", "Cancel"}));
    // Cancelling has to leave the closure unrun and also clear the pending preview.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(model.emergencyPreview());

    // The re-arm alert: "Go Live Again" goes Live.
    bool seen = false;
    // Queued before the alert is raised, because a box running its own event loop would hold
    // settle() until something clicks it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Leaves seen false, so a missing box fails the check below instead of crashing here.
        if (!box)
            return;
        seen = true;
        const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR "/main-window");
        QDir().mkpath(dir);
        box->grab().save(dir + QStringLiteral("/rearm-alert.png"));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Go Live Again")) {
                // click() does nothing on a disabled button, so this check tells that case apart.
                EXPECT_TRUE(b->isEnabled());
                b->click();
            }
    });
    model.setOfferRearm(true);
    scene.settle();
    // The second pass picks up work the click may have queued after the runner was drained.
    scene.settle();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(model.offerRearm());
    EXPECT_TRUE(model.isolation().isArmed());
}

// The first-run sheet over the window: raised when setup never finished, deaf to Escape and to
// the window's close, and gone for good once finished.
TEST(MainWindowFrame, FirstRunSheetShowsUntilSetupFinishesAndNotAfterwards)
{
    Scene scene;
    AppModel& model = *scene.app;
    SimulatedPowerSources power;
    SimulatedHostSleepSettings sleepSettings;
    SimulatedSystemSettings settings;
    // The lambda runs its work at once on the calling thread, so there is no background result to
    // wait for.
    const FirstRunSheetServices services{{power, sleepSettings, [](std::function<void()> work) { work(); }},
                                         {},
                                         systemSettingsOpener(model, settings),
                                         {}};
    WindowPresenter::Sheets sheets;
    sheets.firstRun = [&](QWidget* parent, std::function<void()> done) -> QDialog* {
        return makeFirstRunSheet(model, services, std::move(done), parent);
    };
    // Each call builds a new window and presenter over the shared model and defaults, and returns
    // whether a sheet appeared. If one did, it is finished through Skip before returning.
    auto open = [&](RootPageModel& root) {
        WindowPresentations presentations(model, root);
        ScriptedDialogs dialogs;
        QWidget window;
        WindowPresenter presenter(presentations, model, dialogs, scene.calendar, &window, sheets);
        root.appear();
        scene.settle();
        auto* sheet = qobject_cast<FirstRunView*>(presenter.sheet());
        if (sheet) {
            QTest::keyClick(sheet, Qt::Key_Escape);
            static_cast<QDialog*>(sheet)->reject();
            sheet->close();
            scene.settle();
            // Comparing pointers shows that the same sheet survived, not that a new one replaced
            // it.
            EXPECT_EQ(presenter.sheet(), sheet);
            EXPECT_TRUE(sheet->isVisible());
            QTest::mouseClick(sheet->skipButton(), Qt::LeftButton);
            scene.settle();
            EXPECT_EQ(presenter.sheet(), nullptr);
        }
        return sheet != nullptr;
    };

    // In the demo library the sheet waits for the own library.
    RootPageModel demo(scene.defaults, model.volunteer(), true);
    EXPECT_FALSE(open(demo));
    RootPageModel own(scene.defaults, model.volunteer(), false);
    EXPECT_TRUE(open(own));
    EXPECT_EQ(scene.defaults.boolValue(RootPageModel::kFirstRunCompleteKey), true);
    // Exactly one event: the Escape, reject() and close() attempts before Skip must not count as
    // finishing.
    EXPECT_EQ(scene.events("First-run setup finished").size(), 1u);
    // Built after Skip over the same defaults, so it finds the stored flag, as a later launch
    // would.
    RootPageModel later(scene.defaults, model.volunteer(), false);
    EXPECT_FALSE(open(later));
}

TEST(MainWindowFrame, TrayMenuGoesLiveAndToStandbyWithTheSetupCode)
{
    Scene scene;
    AppModel& model = *scene.app;
    model.volunteer().setCode("2468");
    ScriptedDialogs dialogs;
    QMenu menu;
    TrayMenuController tray(model, scene.calendar, dialogs, menu, nullptr, {});
    // Consumed from the front, one per question: first the wrong code, then the right one. A
    // further question would need a further entry.
    std::vector<std::string> typed{"1357", "2468"};
    tray.ask = [&](const StandbyQuestion& q) {
        EXPECT_TRUE(q.codeField);
        std::string code = typed.front();
        typed.erase(typed.begin());
        return StandbyAnswer{true, code};
    };
    tray.rebuild();
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("STANDBY"));
    QAction* goLive = action(menu, QStringLiteral("Go Live"));
    ASSERT_NE(goLive, nullptr);
    ASSERT_TRUE(goLive->isEnabled());
    goLive->trigger();
    scene.settle();
    ASSERT_TRUE(model.isolation().isArmed());

    // The menu is never shown here, so it is rebuilt by hand, and actions are looked up again
    // because earlier pointers may be stale.
    tray.rebuild();
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("LIVE"));
    QAction* standby = action(menu, QStringLiteral("Go to Standby\u2026"));
    ASSERT_NE(standby, nullptr);
    standby->trigger(); // wrong code: stays Live and says so
    scene.settle();
    EXPECT_TRUE(model.isolation().isArmed());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "That's not the setup code.");
    // Only "2468" is left in typed, so the same action now succeeds.
    standby->trigger();
    scene.settle();
    EXPECT_FALSE(model.isolation().isArmed());
}

TEST(MainWindowFrame, ShortcutsAreNamedWithCtrl)
{
    // Takes the bare key and adds the modifier itself, unlike shortcutText, which names the
    // sequence it is given.
    EXPECT_EQ(ctrlShortcutText(Qt::Key_7), QStringLiteral("Ctrl+7"));
    EXPECT_EQ(shortcutText(QKeySequence(Qt::Key_Escape)), QStringLiteral("Esc"));
    EXPECT_EQ(shortcutText(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_L))),
              QStringLiteral("Ctrl+Shift+L"));
}

} // namespace

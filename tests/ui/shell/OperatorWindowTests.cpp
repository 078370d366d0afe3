// The operator's window as the program wires it, offscreen over a real application object
// (simulated devices, a real store, the fake clock): the Quick Board following every save of
// the library, the tray's Stop All and monitor item, an emergency hot key bringing the window
// forward before its PIN sheet, and labels with "&" drawn as written. PNGs go to
// <build>/screenshots/shell/.

#include "app/AppFixture.h"
#include "app/ShellTestSupport.h"
#include "ui/shell/ShellWidgetSupport.h"

#include "Orvane/app/AppShellHost.h"
#include "Orvane/app/DemoLibrary.h"
#include "Orvane/app/ImportSheetModel.h"
#include "Orvane/app/ShellCommands.h"
#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/base/UndoManager.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/playback/EmergencyPIN.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/library/LibraryUndo.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/QuickBoardView.h"
#include "Orvane/ui/shell/ImportSheet.h"
#include "Orvane/ui/shell/MainWindow.h"
#include "Orvane/ui/shell/ShellMenus.h"
#include "Orvane/ui/shell/TrayMenuController.h"
#include "Orvane/ui/shell/WindowPresenter.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <cmath>
#include <filesystem>
#include <numbers>

using namespace orvane;
using namespace orvane::test;
using orvane::shelltest::saveShot;
using orvane::shelltest::ScriptedDialogs;
using orvane::shelltest::widgetApp;

namespace {

void settle(AppScene& scene)
{
    for (int i = 0; i < 3; ++i) {
        scene.runner.runAll();
        scene.executor.runPending();
        QApplication::processEvents();
    }
}

// An announcement of the store imported from a short tone, as the library page adds one.
Live<Announcement> importTone(AppScene& scene, const std::string& title)
{
    const auto file = scene.support / (title + ".wav");
    shelltest::writeTone(file, 600);
    auto added = shelltest::importAudioNow(scene.clock, file, scene.app->store(), title);
    EXPECT_TRUE(added);
    return added ? scene.app->store().announcementWithID(added->announcementID) : nullptr;
}

// What the toolkit draws for a menu, button or tab text: a single "&" marks the next letter
// and is hidden, "&&" draws one "&".
QString drawn(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

QAction* drawnAction(QMenu& menu, const QString& drawnText)
{
    for (QAction* a : menu.actions())
        if (drawn(a->text()) == drawnText)
            return a;
    return nullptr;
}

// Every item's text as drawn, through submenus.
QStringList drawnTexts(const QList<QAction*>& actions)
{
    QStringList out;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        out << drawn(a->text());
        if (a->menu())
            out << drawnTexts(a->menu()->actions());
    }
    return out;
}

std::optional<QString> padTitle(QuickBoardView& board, std::int64_t slot)
{
    return board.pad(slot)->state().title;
}

// The application on the standard devices, playing to the USB PA.
AppModel& makeOnPA(AppScene& scene)
{
    scene.standardDevices();
    AppModel& app = scene.make();
    app.selectPADevice(std::string("usb-pa"));
    return app;
}

#ifdef ORVANE_SAMPLE_SHOW

TEST(OperatorWindow, TheBoardShowsTheDemoPadsRightAfterTheDemoLoads)
{
    widgetApp();
    ::setenv(DemoLibrary::kSampleFolderVariable, std::filesystem::absolute(ORVANE_SAMPLE_SHOW).c_str(), 1);
    AppScene scene;
    ScriptedDialogs dialogs;
    AppModel::Services services = scene.services();
    // The host lives until the load, which imports on the background thread, has ended.
    std::shared_ptr<AppShellHost> host;
    bool loaded = false;
    services.loadDemo = [&](AppModel& model) {
        host = std::make_shared<AppShellHost>(
            model, AppShellHost::Hooks{{}, {}, "1.0", [&] { return AudioDevice::allOutputs(scene.hw); }});
        ShellCommands(*host, dialogs, scene.libraryFolder()).loadDemoAtLaunch([&loaded] { loaded = true; });
    };
    AppModel& app = scene.make(std::move(services), true);
    // The window's first page is up before the posted load runs, as in the program.
    QuickBoardView board(app, &app.playback());
    board.resize(1300, 760);
    EXPECT_FALSE(padTitle(board, 1));

    for (int i = 0; i < 6000 && !loaded; ++i) {
        settle(scene);
        QThread::msleep(5);
    }
    ASSERT_TRUE(loaded);
    settle(scene);
    for (std::int64_t slot = 1; slot <= 9; ++slot) {
        const auto item = app.store().itemOnSlot(slot);
        ASSERT_TRUE(item) << "slot " << slot;
        EXPECT_EQ(padTitle(board, slot), QString::fromStdString(item->title())) << "slot " << slot;
    }
    shelltest::saveShot(board, QStringLiteral("board-after-demo"));
    ::unsetenv(DemoLibrary::kSampleFolderVariable);
}
#endif

// While the volunteer lock is locked the window's menus show every item that would refuse as
// disabled, drawn dimmer than the items that still work; unlocking brings them back at once.
TEST(OperatorWindow, WhileLockedTheMenusShowWhatRefusesDisabled)
{
    widgetApp();
    AppScene scene;
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    AppModel& app = scene.make();
    app.selectPADevice(std::string("usb-pa"));
    MainWindow window(&app.log());
    int exported = 0;
    int samples = 0;
    MenuCommands commands;
    commands.exportLibrary = [&] { ++exported; };
    commands.addSamples = [&] { ++samples; };
    ShellMenus menus(*window.menuBar(), commands, ShellMenus::stateOf(app));
    menus.follow(app);
    window.resize(1300, 760);
    window.show();
    QMenu& file = *menus.fileMenu();
    QMenu& help = *menus.helpMenu();
    const auto enabled = [](QMenu& menu, const QString& text) {
        QAction* a = drawnAction(menu, text);
        EXPECT_NE(a, nullptr) << text.toStdString();
        return a && a->isEnabled();
    };
    ASSERT_TRUE(enabled(file, QStringLiteral("Export Schedule & Library…")));

    ASSERT_TRUE(app.volunteer().setCode("2468"));
    app.toggleLive("Operator");
    settle(scene);
    ASSERT_TRUE(app.volunteer().isLocked());
    for (const char* item : {"Export Schedule & Library…", "Import Schedule & Library…"})
        EXPECT_FALSE(enabled(file, QString::fromUtf8(item))) << item;
    EXPECT_TRUE(enabled(file, QStringLiteral("Settings…"))) << "opens behind the setup gate";
    EXPECT_TRUE(enabled(file, QStringLiteral("Quit Orvane")));
    EXPECT_FALSE(enabled(help, QStringLiteral("Load Demo Library…")));
    EXPECT_FALSE(enabled(help, QStringLiteral("Add Sample Content to My Library…")));
    drawnAction(file, QStringLiteral("Export Schedule & Library…"))->trigger();
    drawnAction(help, QStringLiteral("Add Sample Content to My Library…"))->trigger();
    EXPECT_EQ(exported + samples, 0);

    // What the operator sees: the disabled items are drawn dimmer than Settings.
    file.popup(window.mapToGlobal(QPoint(0, 0)));
    settle(scene);
    const QImage drawnMenu = file.grab().toImage();
    const auto brightestIn = [&](QAction* a) {
        const QRect r = file.actionGeometry(a);
        int best = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                best = std::max(best, qGray(drawnMenu.pixel(x, y)));
        return best;
    };
    EXPECT_LT(brightestIn(drawnAction(file, QStringLiteral("Export Schedule & Library…"))) + 40,
              brightestIn(drawnAction(file, QStringLiteral("Settings…"))));
    saveShot(file, QStringLiteral("menu-file-locked-in-window"));
    file.hide();

    // The right code unlocks, and the items come back without reopening anything.
    ASSERT_TRUE(app.volunteer().unlock("2468"));
    EXPECT_TRUE(enabled(file, QStringLiteral("Export Schedule & Library…")));
    EXPECT_FALSE(enabled(help, QStringLiteral("Load Demo Library…"))) << "still Live: no switch of library";
    EXPECT_TRUE(enabled(help, QStringLiteral("Add Sample Content to My Library…")));
    app.toggleLive("Operator");
    settle(scene);
    EXPECT_TRUE(enabled(help, QStringLiteral("Load Demo Library…")));
}

// A pad pressed before any PA device is chosen offers the choice right there: Cancel leaves
// things as they were, choosing one pins it and the pad plays. A pad whose file is gone says so
// instead of asking for a device.
TEST(OperatorWindow, APadPressedWithoutAPADeviceOffersToChooseOne)
{
    widgetApp();
    AppScene scene;
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    AppModel& app = scene.make();
    const auto doors = importTone(scene, "Doors open");
    ASSERT_TRUE(doors);
    QuickBoardView board(app, &app.playback());
    board.model().assign(LibraryItem{doors}, 1);
    board.resize(1300, 760);
    board.show();
    ASSERT_FALSE(app.engine().pinnedDeviceUID());

    for (const bool choose : {false, true}) {
        QTest::mouseClick(board.pad(1), Qt::LeftButton);
        settle(scene);
        QDialog* offer = board.deviceOffer();
        ASSERT_NE(offer, nullptr) << "the press offers the choice";
        auto* devices = offer->findChild<QComboBox*>(QStringLiteral("paDevices"));
        ASSERT_NE(devices, nullptr);
        ASSERT_GE(devices->count(), 1);
        const int pa = devices->findText(QStringLiteral("USB PA"));
        ASSERT_GE(pa, 0);
        devices->setCurrentIndex(pa);
        if (!choose) {
            shelltest::saveShot(*offer, QStringLiteral("board-device-offer"));
            for (const QSize size : {QSize(1600, 1000), QSize(1300, 760)}) {
                board.resize(size);
                settle(scene);
                shelltest::saveShot(
                    board, QStringLiteral("board-device-offer-board-%1x%2").arg(size.width()).arg(size.height()));
            }
            offer->reject();
            settle(scene);
            EXPECT_EQ(board.deviceOffer(), nullptr);
            EXPECT_FALSE(app.engine().pinnedDeviceUID()) << "Cancel chooses nothing";
            EXPECT_FALSE(app.engine().isPlaying());
            continue;
        }
        QTest::mouseClick(offer->findChild<QPushButton*>(QStringLiteral("usePADevice")), Qt::LeftButton);
        settle(scene);
        EXPECT_EQ(board.deviceOffer(), nullptr);
        EXPECT_EQ(app.engine().pinnedDeviceUID(), std::optional<std::string>("usb-pa"));
        EXPECT_TRUE(app.engine().playingRequest(1)) << "the waiting pad plays on the chosen device";
        EXPECT_FALSE(board.model().notice());
    }
    app.engine().stop();
    for (int i = 0; i < 100 && app.engine().playingRequest(1); ++i) {
        scene.executor.advance(Milliseconds(50));
        settle(scene);
    }
    ASSERT_FALSE(app.engine().playingRequest(1));

    // With the device chosen, a pad whose file is gone says so and offers nothing.
    std::filesystem::remove(app.store().audioFolder() / doors->cacheFile);
    QTest::mouseClick(board.pad(1), Qt::LeftButton);
    settle(scene);
    EXPECT_EQ(board.deviceOffer(), nullptr);
    EXPECT_EQ(board.model().notice(),
              std::optional<std::string>("Couldn't play: The audio file for \"Doors open\" is missing."));
}

// The library page's Duplicate registers its undo on the window's undo manager; the copy was
// put on a pad meanwhile. Undo removes the copy, and the pad reads empty at once.
TEST(OperatorWindow, APadEmptiedByAnUndoElsewhereReadsEmpty)
{
    widgetApp();
    AppScene scene;
    AppModel& app = scene.make();
    const auto original = importTone(scene, "Doors open");
    ASSERT_TRUE(original);
    QuickBoardView board(app, &app.playback());
    UndoManager undo;

    auto copy = app.store().duplicateAnnouncement(*original);
    ASSERT_TRUE(copy);
    registerDuplicateUndo((*copy)->id, app.store(), &undo);
    board.model().assign(LibraryItem{*copy}, 4);
    EXPECT_EQ(padTitle(board, 4), QStringLiteral("Doors open copy"));

    undo.undo();
    EXPECT_FALSE(app.store().itemOnSlot(4));
    EXPECT_FALSE(padTitle(board, 4)) << "the deleted title stays on the pad";
    undo.redo();
    EXPECT_EQ(padTitle(board, 4), QStringLiteral("Doors open copy"));
}

TEST(OperatorWindow, TrayStopAllEndsAPreviewAndTheMonitorItemSwitchesTheMonitor)
{
    widgetApp();
    AppScene scene;
    AppModel& app = makeOnPA(scene);
    for (auto role : {DefaultDeviceRole::output, DefaultDeviceRole::systemOutput})
        scene.hw.setDefaultExternally(role, scene.hw.idOf("speakers"));
    settle(scene);

    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.1f * float(std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
    ASSERT_TRUE(app.audition().toggleItem(
        {QUuid::createUuid(), "Doors", std::make_shared<const AudioBuffer>(48000, std::vector{tone, tone})},
        std::string("usb-pa")));
    ASSERT_TRUE(app.audition().playingID());

    QMenu menu;
    ScriptedDialogs dialogs;
    const Calendar calendar("UTC", "en_US");
    TrayMenuController tray(app, calendar, dialogs, menu, nullptr, {});
    emit menu.aboutToShow();
    menu.adjustSize();
    saveShot(menu, QStringLiteral("tray-menu"));

    QAction* monitor = drawnAction(menu, QStringLiteral("Monitor on This Computer"));
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->isCheckable());
    EXPECT_FALSE(monitor->isChecked());
    monitor->trigger();
    EXPECT_TRUE(app.paMonitor().isOn());

    // Only a preview plays: Stop All is offered and ends it.
    QAction* stop = drawnAction(menu, QStringLiteral("Stop All"));
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->isEnabled());
    stop->trigger();
    EXPECT_FALSE(app.audition().playingID());
}

TEST(OperatorWindow, AnEmergencyHotKeyBringsTheWindowForwardBeforeThePINSheet)
{
    widgetApp();
    AppScene scene;
    AppModel& app = makeOnPA(scene);
    Announcement evacuate;
    evacuate.id = QUuid::createUuid();
    evacuate.title = "Evacuate";
    evacuate.chimeOverrideRaw = "builtin:attention8";
    evacuate.quickBoardSlot = 2;
    evacuate.createdAt = scene.clock.now();
    app.store().context().insert(std::move(evacuate));
    app.store().save();
    settle(scene);

    MainWindow window(&app.log());
    RootPageModel root(scene.defaults, app.volunteer(), false);
    WindowPresentations presentations(app, root);
    ScriptedDialogs dialogs;
    const Calendar calendar("UTC", "en_US");
    WindowPresenter::Sheets sheets;
    sheets.bringForward = [&] { window.bringForward(); };
    WindowPresenter presenter(presentations, app, dialogs, calendar, &window, sheets);

    struct Case {
        const char* name;
        std::function<void()> putAway;
    };
    const Case cases[] = {{"minimised", [&] { window.showMinimized(); }},
                          {"closed to the tray", [&] { window.hide(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.putAway();
        QApplication::processEvents();
        ASSERT_TRUE(window.isMinimized() || !window.isVisible());
        ASSERT_TRUE(scene.hotKeys && scene.hotKeys->onBoard);
        scene.hotKeys->onBoard(2);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        settle(scene);
        ASSERT_TRUE(presenter.sheet());
        EXPECT_EQ(presenter.sheet()->parentWidget(), &window);
        EXPECT_TRUE(presenter.sheet()->isVisible());
        presenter.sheet()->reject();
        settle(scene);
    }

    // The sheet as the operator sees it, without and with a PIN.
    scene.hotKeys->onBoard(2);
    settle(scene);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_FALSE(presenter.sheet()->findChild<QLineEdit*>());
    saveShot(*presenter.sheet(), QStringLiteral("emergency-sheet-no-pin"));
    presenter.sheet()->reject();
    settle(scene);
    ASSERT_TRUE(app.emergencyPIN().set("2580"));
    scene.hotKeys->onBoard(2);
    settle(scene);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_TRUE(presenter.sheet()->findChild<QLineEdit*>());
    saveShot(*presenter.sheet(), QStringLiteral("emergency-sheet-pin"));
    presenter.sheet()->reject();
    settle(scene);
}

TEST(OperatorWindow, LabelsWithAnAmpersandDrawIt)
{
    widgetApp();
    AppScene scene;
    AppModel& app = makeOnPA(scene);
    settle(scene);
    const auto rock = importTone(scene, "Rock & Roll");
    ASSERT_TRUE(rock);
    app.store().context().modify(rock, [](Announcement& a) { a.quickBoardSlot = 1; });
    app.store().save();
    app.playback().pressBoardButton(1);
    settle(scene);
    ASSERT_TRUE(app.engine().nowPlaying());

    QMainWindow window;
    ShellMenus menus(*window.menuBar(), MenuCommands{}, {});
    QMenu trayMenu;
    ScriptedDialogs dialogs;
    const Calendar calendar("UTC", "en_US");
    TrayMenuController tray(app, calendar, dialogs, trayMenu, nullptr, {});
    emit trayMenu.aboutToShow();

    const QStringList bar = drawnTexts(window.menuBar()->actions());
    for (const char* label : {"Export Schedule & Library\u2026", "Import Schedule & Library\u2026"})
        EXPECT_TRUE(bar.contains(QString::fromUtf8(label))) << label << " in " << bar.join(" | ").toStdString();
    const QStringList trayTexts = drawnTexts(trayMenu.actions());
    EXPECT_TRUE(trayTexts.contains(QStringLiteral("Playing: Rock & Roll"))) << trayTexts.join(" | ").toStdString();
    // Nothing anywhere swallows a literal "&" as a mnemonic mark.
    for (const QString& text : bar + trayTexts)
        EXPECT_FALSE(text.contains(QStringLiteral("  ")) || text.endsWith(u' ')) << text.toStdString();
}

} // namespace

namespace {

// The window's close button hides the window with its first-run sheet; the sheet is not done
// and shows again with the window.
TEST(OperatorWindow, TheFirstRunSheetComesBackWithTheWindow)
{
    widgetApp();
    AppScene scene;
    AppModel& app = scene.make();
    MainWindow window(&app.log());
    RootPageModel root(scene.defaults, app.volunteer(), false);
    WindowPresentations presentations(app, root);
    ScriptedDialogs dialogs;
    const Calendar calendar("UTC", "en_US");
    int made = 0;
    WindowPresenter::Sheets sheets;
    sheets.firstRun = [&](QWidget* parent, std::function<void()>) {
        ++made;
        return new QDialog(parent);
    };
    sheets.bringForward = [&] { window.bringForward(); };
    WindowPresenter presenter(presentations, app, dialogs, calendar, &window, sheets);
    root.appear();
    window.show();
    settle(scene);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_TRUE(presenter.sheet()->isVisible());

    window.close();
    settle(scene);
    EXPECT_FALSE(window.isVisible());
    window.bringForward();
    settle(scene);
    ASSERT_TRUE(presenter.sheet());
    EXPECT_TRUE(presenter.sheet()->isVisible()) << "setup is not finished";
    EXPECT_EQ(made, 1);
}

// Runs the event loop (the thread pool's answers come through it) until `done` holds, for at
// most a minute.
bool spinUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 12'000 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            QThread::msleep(5);
    }
    return done();
}

// A show of 60,000 announcements whose audio files are missing, chosen through File > Import
// in the window: the folder is read off the main thread, the sheet imports while the event
// loop keeps serving queued calls (Stop All among them), Cancel stops it partway, and the
// result and its event name the failures in a short summary.
TEST(OperatorWindow, AShowOf60000AnnouncementsImportsWhileTheWindowServesAndCancels)
{
    widgetApp();
    AppScene scene;
    AppModel& app = makeOnPA(scene);
    settle(scene);

    constexpr std::size_t kItems = 60'000;
    const std::filesystem::path folder = scene.support / "Big Show";
    std::filesystem::create_directories(folder / "Audio");
    {
        TransferManifest m;
        m.exportedAt = scene.clock.now();
        for (std::size_t i = 0; i < kItems; ++i) {
            TransferManifest::Item item;
            item.id = QUuid::createUuid();
            item.title = "Call " + std::to_string(i);
            item.file = "Audio/" + item.title + ".wav";
            item.sourceKind = "imported";
            item.sourceDetail = item.title + ".wav";
            m.items.push_back(std::move(item));
        }
        ASSERT_TRUE(writeFileAtomically(folder / "manifest.json", *m.encode()));
    }

    MainWindow window(&app.log());
    RootPageModel root(scene.defaults, app.volunteer(), false);
    WindowPresentations presentations(app, root);
    ScriptedDialogs dialogs;
    const Calendar calendar("UTC", "en_US");
    AppShellHost host(app, AppShellHost::Hooks{{}, {}, "1.0", [&] { return AudioDevice::allOutputs(scene.hw); }});
    WindowPresenter::Sheets sheets;
    sheets.importSheet = [&](QWidget* parent) -> QDialog* {
        const auto& pending = app.pendingImport();
        auto* model = new ImportSheetModel(host, PendingImport{pending->id, pending->folder, pending->manifest});
        auto* sheet = new ImportSheet(*model, parent);
        model->setParent(sheet);
        return sheet;
    };
    sheets.bringForward = [&] { window.bringForward(); };
    WindowPresenter presenter(presentations, app, dialogs, calendar, &window, sheets);
    window.show();
    ShellCommands commands(host, dialogs, scene.libraryFolder());

    // Chooses the folder and waits for the sheet.
    auto openSheet = [&]() -> ImportSheet* {
        dialogs.panelAnswers = {folder};
        commands.beginImport();
        ImportSheet* sheet = nullptr;
        spinUntil([&] { return (sheet = qobject_cast<ImportSheet*>(presenter.sheet())) != nullptr; });
        return sheet;
    };
    auto modelOf = [](ImportSheet* sheet) { return sheet->findChild<ImportSheetModel*>(); };

    // Imported to the end, while queued calls are served and Stop All ends what plays.
    std::vector<float> tone(48000, 0.1f);
    ASSERT_TRUE(app.audition().toggleItem(
        {QUuid::createUuid(), "Doors", std::make_shared<const AudioBuffer>(48000, std::vector{tone, tone})},
        std::string("usb-pa")));
    ASSERT_TRUE(app.audition().playingID());
    ImportSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    ImportSheetModel* model = modelOf(sheet);
    ASSERT_TRUE(model);
    sheet->importButton()->click();
    ASSERT_TRUE(model->working());
    int served = 0;
    bool stoppedWhileWorking = false;
    std::function<void()> queueNext = [&] {
        QMetaObject::invokeMethod(
            &window,
            [&] {
                if (!model->working())
                    return;
                if (++served == 3) {
                    app.stopEverything();
                    stoppedWhileWorking = !app.audition().playingID();
                }
                queueNext();
            },
            Qt::QueuedConnection);
    };
    queueNext();
    ASSERT_TRUE(spinUntil([&] { return model->result().has_value(); }));
    EXPECT_TRUE(stoppedWhileWorking);
    EXPECT_GT(served, 3) << "queued calls kept being served while the import worked";
    EXPECT_EQ(model->result()->failed.size(), kItems);
    const QString shown = sheet->resultLabel()->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("60000 failed: Call 0, Call 1, Call 2, Call 3, Call 4 and 59995 more")))
        << shown.toStdString();
    QApplication::processEvents();
    saveShot(*sheet, QStringLiteral("import-sheet-big-show"));
    const auto events = app.store().context().fetch<SystemEvent>().value_or(std::vector<Live<SystemEvent>>{});
    const auto logged =
        std::ranges::find_if(events, [](const auto& e) { return e->title == "Imported schedule and library"; });
    ASSERT_NE(logged, events.end());
    EXPECT_LT((*logged)->detail.size(), 1000u) << "a summary, not every title";
    sheet->doneButton()->click();
    settle(scene);

    // Cancel partway: the import stops with what it had handled.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    model = modelOf(sheet);
    sheet->importButton()->click();
    ASSERT_TRUE(spinUntil([&] { return model->progress().done > 0; }));
    ASSERT_LT(model->progress().done, kItems);
    sheet->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return model->result().has_value(); }));
    EXPECT_TRUE(model->result()->cancelled);
    EXPECT_LT(model->result()->failed.size(), kItems);
    EXPECT_TRUE(sheet->resultLabel()->text().contains(QStringLiteral("Cancelled \u00B7")))
        << sheet->resultLabel()->text().toStdString();
}

} // namespace

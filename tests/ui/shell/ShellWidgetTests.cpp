// The shell's windows offscreen: each state saved as a PNG under <build>/screenshots/shell/.

#include "app/ShellTestSupport.h"
#include "ui/shell/ShellWidgetSupport.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/app/ImportSheetModel.h"
#include "Orvane/app/LoginItem.h"
#include "Orvane/app/MenuCleaner.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/ui/kit/HelpBook.h"
#include "Orvane/ui/shell/ImportSheet.h"
#include "Orvane/ui/shell/MainWindow.h"
#include "Orvane/ui/shell/QtMenuAccess.h"
#include "Orvane/ui/shell/SettingsWindow.h"
#include "Orvane/ui/shell/ShellMenus.h"
#include "Orvane/ui/shell/ShellPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::shelltest {
namespace {

// Drives the shell's windows, menus and import sheet with clicks and key presses, then reads the
// widgets back and saves pictures of them. Qt needs an application object before the first widget,
// so the tests call app() first, and the import fixture does it while constructing. Clocks,
// executors and one file runner are fakes, which lets a test look at the state between queued work
// and its effect. The import tests put a sheet over a model, act on the sheet, and check the
// model's result and the host's library.
QApplication& app()
{
    return widgetApp();
}

TEST(ShellWindows, MainWindowShowsTheLogNewestFirstAndTheNotice)
{
    app();
    FakeClock clock(kNow);
    AppLog log(clock);
    log.add("Orvane ready. 1 output device(s).");
    log.add("LIVE (Routing isolation)");
    // Built after both log lines exist, so this also covers entries written before the window
    // opened. The later line, LIVE, must be item 0.
    MainWindow window(&log);
    window.setNotice(std::string("Added: 16 announcements added"));
    window.setBanner(std::string("Demo library"));
    window.show();
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.windowTitle(), "Orvane");
    ASSERT_EQ(window.logList()->count(), 2);
    EXPECT_EQ(window.logList()->item(0)->text(), "LIVE (Routing isolation)");
    EXPECT_TRUE(window.noticeLabel()->isVisible());
    saveShot(window, "main-window");
    window.setNotice(std::nullopt);
    EXPECT_FALSE(window.noticeLabel()->isVisible());

    // Closing only hides it, and tells the shell.
    int closed = 0;
    QObject::connect(&window, &MainWindow::closed, [&] { ++closed; });
    // The window lives on the stack, so it can still be queried after closing; the signal must
    // come exactly once.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed, 1);
}

TEST(ShellWindows, TheCleanerStripsItemsAddedToTheRealMenusAfterLaunch)
{
    app();
    QMenuBar bar;
    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Copy"));
    FakeClock clock(kNow);
    FakeExecutor executor(clock);
    MenuCleaner cleaner(executor, [&] { return std::make_unique<QtMenuAccess>(&bar); });
    cleaner.start();
    // Installed after Copy was added, so the additions below are what it sees. Each one only
    // schedules a clean; nothing is removed until the executor runs.
    watchAddedMenuItems(&bar, [&] { cleaner.scheduleClean(); });

    edit->addSeparator();
    // The action is already in the menu when it gets its object name. Cleaning on the spot would
    // see it unnamed, while the deferred clean sees it complete.
    edit->addAction(QStringLiteral("Start Dictation"))->setObjectName(QStringLiteral("startDictation:"));
    QMenu* tabs = edit->addMenu(QStringLiteral("Tabs"));
    tabs->addAction(QStringLiteral("Next Tab"))->setObjectName(QStringLiteral("selectNextTab:"));
    // Copy, the separator, Start Dictation and the Tabs submenu are all still there. After the
    // clean only Copy is left: the submenu goes with its one entry, and the separator does not
    // stay behind at the end.
    EXPECT_EQ(edit->actions().size(), 4);
    executor.runPending();
    ASSERT_EQ(edit->actions().size(), 1);
    EXPECT_EQ(edit->actions()[0]->text(), "Copy");
}

// One menu state and what the menus should make of it. demoItems lists the visible Help entries
// from the third on, in order.
struct MenuCase {
    const char* name;
    MenuState state;
    bool exportEnabled;
    bool venueEnabled;
    std::vector<QString> demoItems;
};

class MenuStates : public ::testing::TestWithParam<MenuCase> { };

TEST_P(MenuStates, EnableAndShowTheItems)
{
    app();
    const MenuCase& c = GetParam();
    QMenuBar bar;
    int exported = 0;
    MenuCommands commands;
    // Only this command is filled in, and only its item is triggered below.
    commands.exportLibrary = [&] { ++exported; };
    ShellMenus menus(bar, commands, [&] { return c.state; });
    const auto file = menus.fileMenu()->actions();
    // A literal "&" is doubled, or the toolkit would take it for a mnemonic.
    EXPECT_EQ(file[0]->text(), QStringLiteral("Export Schedule && Library\u2026"));
    EXPECT_EQ(file[0]->isEnabled(), c.exportEnabled);
    EXPECT_EQ(file[1]->isEnabled(), c.exportEnabled);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(file[i]->isEnabled(), c.venueEnabled) << file[i]->text().toStdString();
    std::vector<QString> demo;
    const auto help = menus.helpMenu()->actions();
    // Starts at 2 because the first two Help entries are not part of the comparison. Hidden ones
    // are skipped, so a row lists just what the operator would see.
    for (int i = 2; i < help.size(); ++i)
        if (help[i]->isVisible())
            demo.push_back(help[i]->text());
    EXPECT_EQ(demo, c.demoItems);
    // Triggering a disabled action does nothing in Qt, so the locked row expects a count of 0.
    file[0]->trigger();
    EXPECT_EQ(exported, c.exportEnabled ? 1 : 0);
    // popup() returns at once, where exec() would block the test until the menu closed.
    menus.fileMenu()->popup(QPoint(0, 0));
    saveShot(*menus.fileMenu(), QStringLiteral("menu-file-") + c.name);
    menus.fileMenu()->hide();
    menus.helpMenu()->popup(QPoint(0, 0));
    saveShot(*menus.helpMenu(), QStringLiteral("menu-help-") + c.name);
    menus.helpMenu()->hide();
}

const std::vector<QString> kOwn{QStringLiteral("Load Demo Library\u2026"),
                                QStringLiteral("Add Sample Content to My Library\u2026")};
// The locked row sets the second flag as venueMap does, yet expects the venue items off: the first
// flag wins. The third flag replaces both sample entries with Leave Demo.
INSTANTIATE_TEST_SUITE_P(
    Shell, MenuStates,
    ::testing::Values(MenuCase{"plain", {false, false, false}, true, false, kOwn},
                      MenuCase{"venueMap", {false, true, false}, true, true, kOwn},
                      MenuCase{"locked", {true, true, false}, false, false, kOwn},
                      MenuCase{"demo", {false, false, true}, true, false, {QStringLiteral("Leave Demo")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test its own temporary folder, with the library under "target" and the exported show
// under "made", so an import really copies from one place to another.
class ImportSheetView : public ::testing::Test {
protected:
    // The inner parentheses make this a comma expression: app() runs first, then the path is
    // passed as the host's one argument. root() needs dir, which is therefore declared before
    // host.
    ImportSheetView() : host((app(), root() / "target")) { }
    fs::path root() const { return fs::path(dir.path().toStdString()); }
    // Exports a show whose first schedule lies on Monday 2 March 2026, 09:00 in Berlin, and reads
    // its manifest back: into `folder` and `manifest`.
    void exportShow()
    {
        folder =
            makeExport(root() / "made", *Calendar("Europe/Berlin", "en_US").instantOf(CalendarDay{2026, 3, 2}, 9, 0));
        auto read = transfer::readExportFolder(folder);
        // A failed ASSERT leaves only this function. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop too, instead of going on with an empty
        // manifest.
        ASSERT_TRUE(read);
        manifest = std::move(*read);
    }

    QTemporaryDir dir;
    RecordingHost host;
    fs::path folder;
    TransferManifest manifest;
};

TEST_F(ImportSheetView, WithoutSchedulesOrProfileHidesTheDatesAndDisablesSound)
{
    // Hides the fixture's member of the same name; this one has neither schedules nor a sound
    // profile.
    TransferManifest manifest;
    manifest.exportedAt = kNow;
    ImportSheetModel model(host, PendingImport{QUuid::createUuid(), root() / "Empty Show", manifest});
    ImportSheet sheet(model);
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(560, 520));
    EXPECT_FALSE(sheet.dateRows()->isVisible());
    EXPECT_FALSE(sheet.profileToggle()->isEnabled());
    saveShot(sheet, "import-sheet-no-schedules");
}

TEST_F(ImportSheetView, ProposesTheDayShowsTheShiftImportsAndShowsTheResult)
{
    // The show's first schedule lies on Monday 2 March 2026, 09:00 in Berlin; seen on Sunday
    // 1 March it is proposed unchanged.
    ASSERT_NO_FATAL_FAILURE(exportShow());
    ImportSheetModel model(host, PendingImport{QUuid::createUuid(), folder, manifest});
    ImportSheet sheet(model);
    sheet.show();
    EXPECT_TRUE(sheet.dateRows()->isVisible());
    EXPECT_EQ(sheet.shiftLabel()->text(), "Not moved");
    // 2 March plus 14 days is 16 March, again a Monday. The shift label must start with the
    // distance and end with the new date.
    model.setTarget(model.target() + std::chrono::days(14));
    EXPECT_TRUE(sheet.shiftLabel()->text().startsWith("2 weeks"));
    // The chosen day reads as the sheet's lines write dates.
    EXPECT_EQ(sheet.firstDay()->text(), QStringLiteral("Mon, Mar 16, 2026"));
    EXPECT_TRUE(sheet.shiftLabel()->text().endsWith(QStringLiteral("\u2192 Mon, Mar 16, 2026")))
        << sheet.shiftLabel()->text().toStdString();
    saveShot(sheet, "import-sheet-shift");

    // Switching schedules off hides the date rows, as there is nothing left to shift. The second
    // click switches them on again, so the import below includes them.
    sheet.schedulesToggle()->click();
    EXPECT_FALSE(model.options().importCues);
    EXPECT_FALSE(sheet.dateRows()->isVisible());
    sheet.schedulesToggle()->click();

    // Return first starts the import; once there is a result, the same key accepts the sheet. The
    // result is read straight after the key press, so here the import has to finish within it.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(model.result());
    EXPECT_TRUE(sheet.doneButton()->isVisible());
    EXPECT_FALSE(sheet.importButton()->isVisible());
    EXPECT_TRUE(sheet.resultLabel()->text().contains("2 announcements added"));
    saveShot(sheet, "import-sheet-result");
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(ImportSheetView, ImportsOffTheMainThreadWithProgressAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(exportShow());
    // Declared before the model and the sheet, so it outlives both.
    ManualRunner files; // the pipeline's file work waits here until the test lets it run
    host.importRunner = &files;
    ImportSheetModel model(host, PendingImport{QUuid::createUuid(), folder, manifest});
    ImportSheet sheet(model);
    sheet.show();

    // The press returns while the first file is still to be read: the main thread is free.
    sheet.importButton()->click();
    EXPECT_TRUE(model.working());
    EXPECT_GT(files.pendingCount(), 0u);
    EXPECT_TRUE(sheet.progressBar()->isVisible());
    EXPECT_EQ(sheet.progressBar()->maximum(), 2);
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Importing 1 of 2 announcements\u2026"));
    EXPECT_FALSE(sheet.schedulesToggle()->isEnabled());
    saveShot(sheet, "import-sheet-progress");

    // Escape while importing does not close the sheet; it asks the import to stop.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(model.cancelling());
    EXPECT_FALSE(sheet.cancelButton()->isEnabled());
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Stopping after this announcement\u2026"));

    // The announcement in hand comes in; the second one and the schedule are left out.
    files.runAll();
    // A stopped import still ends with a result, which tells the operator what did come in.
    ASSERT_TRUE(model.result());
    EXPECT_FALSE(model.working());
    EXPECT_TRUE(model.result()->cancelled);
    EXPECT_EQ(model.resultSymbol(), "exclamationmark.triangle");
    EXPECT_TRUE(sheet.resultLabel()->text().contains("Cancelled \u00B7 1 announcement added"))
        << sheet.resultLabel()->text().toStdString();
    EXPECT_EQ(host.store().allAnnouncements().size(), 1u);
    EXPECT_TRUE(host.store().allCues().empty());
    saveShot(sheet, "import-sheet-cancelled");
}

// A show imported a second time brings its schedules (and sequences) again: the sheet says so
// before and after, while the audio is matched.
TEST_F(ImportSheetView, ASecondImportOfTheShowSaysItsSchedulesComeAgain)
{
    ASSERT_NO_FATAL_FAILURE(exportShow());
    {
        // This scope destroys the first model and sheet before the second pair is made, so what
        // the second sheet knows of the earlier import comes from the host.
        ImportSheetModel first(host, PendingImport{QUuid::createUuid(), folder, manifest});
        ImportSheet sheet(first);
        sheet.show();
        EXPECT_FALSE(sheet.findChild<QLabel*>("repeatNote")->isVisible()) << "a first import has nothing to say";
        QTest::keyClick(&sheet, Qt::Key_Return);
        ASSERT_TRUE(first.result());
    }
    const std::size_t cues = host.store().allCues().size();
    ASSERT_GT(cues, 0u);

    ImportSheetModel again(host, PendingImport{QUuid::createUuid(), folder, manifest});
    ImportSheet sheet(again);
    sheet.show();
    // The label is found by its object name and belongs to the sheet, so the pointer stays good
    // through the import. Its text is checked before and after.
    auto* note = sheet.findChild<QLabel*>("repeatNote");
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith("This library already has 1 schedule of this show"))
        << note->text().toStdString();
    EXPECT_TRUE(sheet.importButton()->isVisible()) << "the note fits beside the controls";
    saveShot(sheet, "import-sheet-again");
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_TRUE(again.result());
    // Both announcements are recognised and not copied again, while the schedules are added anew:
    // the cue count doubles.
    EXPECT_EQ(again.result()->matched, 2);
    EXPECT_EQ(host.store().allCues().size(), 2 * cues);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith("The show's schedules were added again")) << note->text().toStdString();
    EXPECT_TRUE(sheet.doneButton()->isVisible());
    saveShot(sheet, "import-sheet-again-result");
}

TEST_F(ImportSheetView, EscapeCancels)
{
    TransferManifest manifest;
    ImportSheetModel model(host, PendingImport{QUuid::createUuid(), root() / "Show", manifest});
    ImportSheet sheet(model);
    sheet.show();
    // Before an import has started, Escape rejects the sheet at once and the model has no result.
    // During an import the same key only asks it to stop.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_FALSE(model.result());
}

TEST(ShellWindows, SettingsWindowTogglesTheLoginItemAndHelpShowsPages)
{
    app();
    QTemporaryDir dir;
    // The autostart entry goes into the temporary folder, so the test leaves the real login
    // settings of the machine alone.
    LoginItem item(fs::path(dir.path().toStdString()) / "autostart" / "orvane.desktop", "/usr/bin/Orvane");
    SettingsWindow settings(item);
    settings.show();
    settings.loginToggle()->click();
    EXPECT_TRUE(item.isEnabled());
    EXPECT_TRUE(settings.loginToggle()->isChecked());
    saveShot(settings, "settings");

    HelpBook help;
    help.show();
    help.showPage("demo");
    // An unknown page name must still give a readable page.
    EXPECT_TRUE(HelpBook::pageHtml("nope").contains("Orvane Help"));
    saveShot(help, "help-demo");
}

} // namespace
} // namespace orvane::shelltest

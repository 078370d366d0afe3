/*
 * Drives the commands that open, leave and fill the demo library through a recording host and
 * scripted dialogs, so refusals, questions and restarts can be checked as plain data. A switch
 * changes the demoLibraryActive setting and then asks the host to relaunch; the setting decides
 * which folder is the library's. Alert answers have to be set before a command is called, because
 * it asks during the call. Other tests call DemoLibrary directly, to read sample folders, delete
 * the demo store and start a shell that waits for the old process to end.
 */
#include "app/ShellTestSupport.h"

#include "Orvane/app/DemoLibrary.h"
#include "Orvane/app/ShellCommands.h"

#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orvane::shelltest {
namespace {

class DemoSwitch : public ::testing::Test {
protected:
    DemoSwitch() : host(root()), commands(host, dialogs, root() / "Orvane") { }
    fs::path root() const { return fs::path(dir.path().toStdString()); }

    // The order of these members matters. The folder has to exist before root() is used to build
    // the host, and commands is built from the host and the dialogs. At the end they go in
    // reverse, so the folder is deleted last.
    QTemporaryDir dir;
    RecordingHost host;
    ScriptedDialogs dialogs;
    ShellCommands commands;
};

// The demo library is a sibling of the user's own folder, not a folder inside it. A setting that
// is absent and one that is false both give the own folder.
TEST_F(DemoSwitch, LibraryLocationFollowsTheDemoSwitch)
{
    const fs::path own = root() / "support" / "Orvane";
    EXPECT_EQ(libraryLocation(host.defaults(), own), own);
    host.defaults().set("demoLibraryActive", false);
    EXPECT_EQ(libraryLocation(host.defaults(), own), own);
    host.defaults().set("demoLibraryActive", true);
    EXPECT_EQ(libraryLocation(host.defaults(), own), root() / "support" / "Orvane Demo");
}

struct RefusalCase {
    const char* name;
    bool armed;
    bool locked;
    // Chooses the command to run and also the value the switch has beforehand, which must be the
    // same afterwards.
    bool leaving;
    const char* toast;
};

class Refusals : public DemoSwitch, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(Refusals, ShowTheReasonAndChangeNothing)
{
    const RefusalCase& c = GetParam();
    host.armed = c.armed;
    host.locked = c.locked;
    host.defaults().set("demoLibraryActive", c.leaving);
    // The folder is made first because a confirmed opening deletes it; finding it still there
    // shows that the refusal came before that step.
    fs::create_directories(commands.demoFolder());
    if (c.leaving)
        commands.leaveDemo();
    else
        commands.openDemoLibrary();
    EXPECT_EQ(host.toasts, std::vector<std::string>{c.toast});
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(host.relaunches, 0);
    EXPECT_EQ(host.defaults().boolValue("demoLibraryActive"), c.leaving);
    EXPECT_TRUE(fs::exists(commands.demoFolder()));
    EXPECT_TRUE(host.eventTitles().empty());
}

// When the host is both live and locked, the Standby message is the one shown, so the live state
// is checked before the lock.
INSTANTIATE_TEST_SUITE_P(
    Demo, Refusals,
    ::testing::Values(
        RefusalCase{"OpenLive", true, false, false, "Can't open the demo library: Go to Standby first."},
        RefusalCase{"OpenLiveAndLocked", true, true, false, "Can't open the demo library: Go to Standby first."},
        RefusalCase{"OpenLocked", false, true, false, "Can't open the demo library: Needs the setup code."},
        RefusalCase{"LeaveLive", true, false, true, "Can't leave the demo yet: Go to Standby first."},
        RefusalCase{"LeaveLocked", false, true, true, "Can't leave the demo yet: Needs the setup code."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoSwitch, OpenDemoCancelledChangesNothing)
{
    // Answers are positions in the button list, so 1 is Cancel. After it the setting is not even
    // written as false: the key stays absent.
    dialogs.alertAnswers = {1};
    commands.openDemoLibrary();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Open the demo library?");
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Open Demo", "Cancel"}));
    EXPECT_FALSE(host.defaults().contains("demoLibraryActive"));
    EXPECT_EQ(host.relaunches, 0);
    EXPECT_TRUE(host.eventTitles().empty());
}

TEST_F(DemoSwitch, OpenDemoConfirmedLogsRemovesTheOldDemoAndRestarts)
{
    // Stands for a demo left over from an earlier visit. Opening the demo again deletes the whole
    // folder, so old content does not carry over.
    writeTone(commands.demoFolder() / "Audio" / "old.wav", 300);
    dialogs.alertAnswers = {0};
    commands.openDemoLibrary();
    EXPECT_EQ(host.eventTitles(), std::vector<std::string>{"Opened the demo library"});
    EXPECT_EQ(host.events()[0]->source, "Operator");
    EXPECT_FALSE(fs::exists(commands.demoFolder()));
    EXPECT_EQ(host.defaults().boolValue("demoLibraryActive"), true);
    EXPECT_EQ(host.relaunches, 1);
    EXPECT_TRUE(host.toasts.empty());
}

// The switch is put back when the relaunch fails; otherwise the running program and the setting
// would disagree about which library is in use. It works in both directions: back to false after
// opening, back to true after leaving.
TEST_F(DemoSwitch, ASwitchWhoseRestartCannotStartKeepsTheOldSwitchAndSaysSo)
{
    host.relaunchWorks = false;
    dialogs.alertAnswers = {0};
    commands.openDemoLibrary();
    EXPECT_EQ(host.defaults().boolValue("demoLibraryActive"), false);
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_NE(host.toasts[0].find("couldn't restart"), std::string::npos);

    host.toasts.clear();
    host.defaults().set("demoLibraryActive", true);
    commands.leaveDemo();
    EXPECT_EQ(host.defaults().boolValue("demoLibraryActive"), true);
    EXPECT_EQ(host.toasts.size(), 1u);
}

// Unlike opening, leaving asks nothing, logs no event and keeps the demo folder on disk.
TEST_F(DemoSwitch, LeaveDemoRestartsWithoutAskingOrLogging)
{
    host.defaults().set("demoLibraryActive", true);
    fs::create_directories(commands.demoFolder());
    commands.leaveDemo();
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_EQ(host.defaults().boolValue("demoLibraryActive"), false);
    EXPECT_EQ(host.relaunches, 1);
    EXPECT_TRUE(host.eventTitles().empty());
    EXPECT_TRUE(fs::exists(commands.demoFolder()));
}

TEST_F(DemoSwitch, AddSamplesWhileLockedIsRefusedWithoutTheAlert)
{
    host.locked = true;
    // The host is live as well, yet only the setup code is named: being live does not stop samples
    // from being added, as the next test shows.
    host.armed = true;
    commands.addSampleContent();
    EXPECT_EQ(host.toasts, std::vector<std::string>{"Adding sample content needs the setup code."});
    EXPECT_TRUE(dialogs.alerts.empty());
}

TEST_F(DemoSwitch, AddSamplesWhileLiveAndUnlockedImportsThemSwitchedOff)
{
    // The sample folder is found through an environment variable. It is unset again after the
    // command, since it belongs to the whole process and would otherwise reach later tests.
    const fs::path sample = makeExport(root() / "made", kNow + std::chrono::hours(48));
    ::setenv(DemoLibrary::kSampleFolderVariable, sample.c_str(), 1);
    host.armed = true;
    dialogs.alertAnswers = {0};
    commands.addSampleContent();
    ::unsetenv(DemoLibrary::kSampleFolderVariable);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].buttons, (std::vector<std::string>{"Add Samples", "Cancel"}));
    ASSERT_EQ(host.toasts.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(host.toasts[0].rfind("Added: ", 0), 0u) << host.toasts[0];
    EXPECT_EQ(host.store().allAnnouncements().size(), 2u);
    auto cues = host.store().allCues();
    ASSERT_EQ(cues.size(), 1u);
    // The cue is switched off on its way into the user's own library. The load at launch, tested
    // below, leaves the same cue switched on.
    EXPECT_FALSE(cues[0]->isEnabled);
    EXPECT_EQ(host.eventTitles(), std::vector<std::string>{"Added sample content"});
}

TEST_F(DemoSwitch, LoadAtLaunchFailsWithTheReaderErrorsAndLogsSuccess)
{
    ::setenv(DemoLibrary::kSampleFolderVariable, (root() / "absent").c_str(), 1);
    // A failed load shows the reader's message and logs no event; the event list checked further
    // down holds the success alone.
    commands.loadDemoAtLaunch();
    EXPECT_EQ(host.toasts,
              std::vector<std::string>{"The demo library couldn't load: That folder isn't an Orvane "
                                       "export (no manifest.json)."});

    const fs::path sample = makeExport(root() / "made", kNow + std::chrono::hours(48));
    ::setenv(DemoLibrary::kSampleFolderVariable, sample.c_str(), 1);
    commands.loadDemoAtLaunch();
    ::unsetenv(DemoLibrary::kSampleFolderVariable);
    // Still the one toast from the failure: a load that works is logged without telling the
    // operator.
    EXPECT_EQ(host.toasts.size(), 1u);
    ASSERT_EQ(host.eventTitles(), std::vector<std::string>{"Loaded the demo library"});
    EXPECT_EQ(host.events()[0]->source, "System");
    auto cues = host.store().allCues();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_TRUE(cues[0]->isEnabled);
}

TEST(DemoLibrary, RefusesMissingAndNewerSampleFolders)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    RecordingHost host(root);
    auto load = [&](std::optional<fs::path> folder) {
        // Starts as a success and is replaced by the callback, which for these refusals runs
        // before load() returns. The lambda writes to this local variable, so a later call would
        // be too late.
        transfer::ImportOutcome outcome = transfer::Summary{};
        DemoLibrary::load(folder, host.store(), kNow, host.calendar(), host.importServices(),
                          [&](transfer::ImportOutcome o) { outcome = std::move(o); });
        return outcome;
    };
    // No folder at all gives the same error as a folder without a manifest.
    EXPECT_EQ(load(std::nullopt).error(), TransferError::notAnExport());
    fs::create_directories(root / "empty");
    EXPECT_EQ(load(root / "empty").error(), TransferError::notAnExport());
    // The manifest holds nothing but its version, so the version alone is enough for the refusal.
    ASSERT_TRUE(writeFileAtomically(root / "newer" / "manifest.json", R"({"formatVersion": 2})"));
    EXPECT_EQ(load(root / "newer").error(), TransferError::newerFormat(2));
}

TEST(DemoLibrary, RemoveStoreDeletesOnlyTheDemoFolder)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    // The folder's name is the guard, and it has to match exactly, capitals included. A wrong path
    // such as the user's own library is left untouched.
    for (const char* name : {"Orvane Demo", "Orvane", "orvane demo"}) {
        fs::create_directories(root / name / "Audio");
        DemoLibrary::removeStore(root / name);
    }
    EXPECT_FALSE(fs::exists(root / "Orvane Demo"));
    EXPECT_TRUE(fs::exists(root / "Orvane" / "Audio"));
    EXPECT_TRUE(fs::exists(root / "orvane demo" / "Audio"));
    // A path that does not exist is accepted quietly; an exception here would fail the test.
    DemoLibrary::removeStore(root / "does not exist" / "Orvane Demo");
}

TEST(DemoLibrary, TheRelaunchShellWaitsForTheProcessThenStartsTheProgramWithBlanksInItsPath)
{
    orvane::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "a folder with blanks";
    const fs::path program = folder / "the program";
    const fs::path marker = folder / "started";
    // The small program writes the path it was started with into a file beside itself, which shows
    // both that it ran and how its path arrived.
    ASSERT_TRUE(writeFileAtomically(program, "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/started\"\n"));
    // Without the right to execute, the shell's exec could not start it.
    fs::permissions(program, fs::perms::owner_all);

    QProcess old;
    // Stands for the running application that the shell has to outlast.
    old.start("sleep", {"60"});
    ASSERT_TRUE(old.waitForStarted());
    const pid_t pid = static_cast<pid_t>(old.processId());
    EXPECT_EQ(DemoLibrary::relaunchScript(pid),
              "while kill -0 " + std::to_string(pid) + " 2>/dev/null; do sleep 0.2; done; exec \"$0\"");
    ASSERT_TRUE(DemoLibrary::startRelaunchShell(program, pid));

    // The old process still runs: after several of the shell's checks nothing has started.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_FALSE(fs::exists(marker));

    old.kill();
    // This wait also collects the ended child. Until then its process number stays in use, kill -0
    // keeps succeeding and the shell would go on waiting.
    old.waitForFinished();
    // Allows up to 100 checks of 100 ms, about ten seconds, and goes on as soon as the file
    // appears.
    for (int i = 0; i < 100 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(fs::exists(marker));
    auto written = readWholeFile(marker);
    ASSERT_TRUE(written);
    // The whole path in one piece, blanks included, shows that the shell did not split it; the
    // line end comes from echo.
    EXPECT_EQ(*written, program.string() + "\n");
}

} // namespace
} // namespace orvane::shelltest

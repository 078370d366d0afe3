/*
 * Tests the row that tells the operator how the silent output stands and offers one button for it.
 * The first test gives display a set of facts by hand and checks the wording. The others build a
 * row over simulated hardware, bundles on disk, a live flag and held-back jobs, change one of
 * these and read the row again. A press either starts an install or asks about removal, and a
 * started job ends only in finishJobs.
 */
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/SilentOutputRow.h"
#include "devices/DeviceFixtures.h"
#include "devices/SilentOutputFixture.h"

#include <QSignalSpy>

namespace orvane {
namespace {

using Job = SilentOutputInstaller::Job;
using Action = SilentOutputRow::Action;
using Facts = SilentOutputRow::Facts;
using test::writeInfoPlist;

// The texts are written out in full here, so a change of wording in the row fails the test.
const std::string kWant =
    "Want this computer's speakers or headphone jack as the PA? Install Silent Output: while Live, it "
    "takes this computer's own sounds so they stay off the PA.";
const std::string kInstalled = "Silent Output is installed: this computer's speakers and headphone jack can be the PA.";
const std::string kNotRunning =
    "Silent Output is installed but not running. Install it again, or restart this computer.";
const std::string kStale = "Silent Output is from another version of Orvane. Update it.";
const std::string kInstalling = "Installing Silent Output… Sound on this computer stops for a few seconds.";
const std::string kRemoving = "Removing Silent Output… Sound on this computer stops for a few seconds.";

// A running job decides the status text, and either a job or being live disables the button.
// Otherwise the status goes by whether the device is present first: a stale copy that is not
// loaded reads as not running, yet its button already offers the update. A device that is present
// without a copy on disk can still be removed.
TEST(SilentOutputRowDisplay, StatusAndButtonForEachState)
{
    struct Case {
        const char* what;
        Facts facts;
        std::string status;
        std::string button;
        Action action;
        bool enabled;
    };
    // Facts: job, present, onDisk, stale, live, lastError.
    const std::vector<Case> cases{
        {"nothing installed",
         {std::nullopt, false, false, false, false, {}},
         kWant,
         "Install Silent Output…",
         Action::install,
         true},
        {"installed and running",
         {std::nullopt, true, true, false, false, {}},
         kInstalled,
         "Remove Silent Output…",
         Action::confirmRemoval,
         true},
        {"running from elsewhere",
         {std::nullopt, true, false, false, false, {}},
         kInstalled,
         "Remove Silent Output…",
         Action::confirmRemoval,
         true},
        {"copied in, not loaded",
         {std::nullopt, false, true, false, false, {}},
         kNotRunning,
         "Install Again…",
         Action::install,
         true},
        {"another build, running",
         {std::nullopt, true, true, true, false, {}},
         kStale,
         "Update Silent Output…",
         Action::install,
         true},
        {"another build, not loaded",
         {std::nullopt, false, true, true, false, {}},
         kNotRunning,
         "Update Silent Output…",
         Action::install,
         true},
        {"installing",
         {Job::installing, false, false, false, false, {}},
         kInstalling,
         "Install Silent Output…",
         Action::install,
         false},
        {"removing",
         {Job::removing, true, true, false, false, {}},
         kRemoving,
         "Remove Silent Output…",
         Action::confirmRemoval,
         false},
        {"live",
         {std::nullopt, true, true, false, true, {}},
         kInstalled,
         "Remove Silent Output…",
         Action::confirmRemoval,
         false},
        {"live, nothing installed",
         {std::nullopt, false, false, false, true, {}},
         kWant,
         "Install Silent Output…",
         Action::install,
         false},
    };
    for (const auto& c : cases) {
        const auto d = SilentOutputRow::display(c.facts);
        EXPECT_EQ(d.status, c.status) << c.what;
        EXPECT_EQ(d.buttonTitle, c.button) << c.what;
        EXPECT_EQ(d.action, c.action) << c.what;
        EXPECT_EQ(d.buttonEnabled, c.enabled) << c.what;
        // The note depends on live alone, so it also appears when nothing is installed.
        EXPECT_EQ(d.note, c.facts.live ? std::optional<std::string>("Go to Standby first.") : std::nullopt) << c.what;
        EXPECT_EQ(d.error, std::nullopt) << c.what;
    }
    // Facts left at their defaults mean nothing installed and no job, so only the error is under
    // test.
    Facts failed;
    failed.lastError = "Cancelled.";
    EXPECT_EQ(SilentOutputRow::display(failed).error, "Cancelled.");
}

// Adds simulated hardware and a live flag to the installer fixture. The row asks for the flag
// through a callback, so a test can go live after the row was built.
class SilentOutputRowTest : public test::SilentOutputFixture {
protected:
    SimulatedAudioHardware hw;
    // The monitor is built on hw, so hw has to be declared first.
    AudioDeviceMonitor monitor{hw};
    bool live = false;
    std::vector<std::string> operatorLog;

    std::unique_ptr<SilentOutputRow> makeRow(bool withResource = true)
    {
        auto row = std::make_unique<SilentOutputRow>(make(withResource), monitor, [this] { return live; });
        // The prefix shows which log destination received a line.
        row->shown([this](const std::string& line) { operatorLog.push_back("app: " + line); });
        return row;
    }
    AudioObjectID plugSilentOutput()
    {
        return hw.plug(test::simDevice(std::string(AudioDevice::silentOutputUID), "Orvane Silent Output", 2));
    }
};

TEST_F(SilentOutputRowTest, FollowsTheMonitorTheDiskAndTheJob)
{
    writeInfoPlist(resource(), test::infoPlist("2"));
    auto row = makeRow();
    QSignalSpy changes(row.get(), &SilentOutputRow::changed);
    EXPECT_EQ(row->facts(), (Facts{std::nullopt, false, false, false, false, {}}));

    row->pressButton();
    // The job's work is still held back here, so this is the status while installing.
    EXPECT_EQ(row->display().status, kInstalling);
    EXPECT_FALSE(row->display().buttonEnabled);
    // The simulated step copies nothing, so the test puts the installed bundle there itself.
    // Version 1 against the application's 2 makes it stale.
    writeInfoPlist(installed(), test::infoPlist("1"));
    finishJobs();
    EXPECT_EQ(operatorLog, std::vector<std::string>{"app: Silent Output installed"});
    EXPECT_EQ(row->display().status, kNotRunning) << "after the job the status follows the monitor";
    EXPECT_EQ(row->display().buttonTitle, "Update Silent Output…");

    plugSilentOutput();
    EXPECT_EQ(row->display().status, kStale);
    // Only the file changes here, with no job and no device event, so the row has to read the
    // version anew each time it is asked.
    writeInfoPlist(installed(), test::infoPlist("2"));
    EXPECT_EQ(row->display().status, kInstalled);
    // A lower bound, because the device list may signal more than once.
    EXPECT_GE(changes.count(), 3) << "job start, job end and the device list";
}

TEST_F(SilentOutputRowTest, RemovalAsksFirstAndRefusesWhileLive)
{
    writeInfoPlist(installed(), test::infoPlist("2"));
    writeInfoPlist(resource(), test::infoPlist("2"));
    plugSilentOutput();
    auto row = makeRow();

    live = true;
    row->pressButton();
    EXPECT_FALSE(row->confirmRemove()) << "the button does nothing while Live";
    live = false;

    row->pressButton();
    EXPECT_TRUE(row->confirmRemove());
    row->cancelRemoval();
    EXPECT_FALSE(row->confirmRemove());
    EXPECT_EQ(startedJobs(), 0u) << "cancelling changes nothing";

    row->pressButton();
    // Live is checked again on confirmation, since the press came while it was still off. The
    // refused confirmation also closes the question, so a new press is needed below.
    live = true;
    row->confirmRemoval();
    EXPECT_FALSE(row->confirmRemove());
    EXPECT_EQ(startedJobs(), 0u) << "going Live while the dialog was up";
    live = false;

    row->pressButton();
    row->confirmRemoval();
    // The job starts with the confirmation; the press before it only asked.
    EXPECT_EQ(row->display().status, kRemoving);
    finishJobs();
    ASSERT_EQ(privileged.requests().size(), 1u);
    EXPECT_EQ(privileged.requests()[0].action, PrivilegedRequest::Action::remove);
    EXPECT_EQ(privileged.requests()[0].command, row->installer()->removeCommand());
}

TEST_F(SilentOutputRowTest, ShowsTheLastFailureAndTheLatestLogDestination)
{
    auto bare = makeRow(false);
    bare->pressButton();
    // Without a driver location the press fails at once, and no job has to be finished first.
    EXPECT_EQ(bare->display().error, SilentOutputInstaller::kMissingDriverText);

    // No bundle was written for this row either, but having a location is enough for the job to
    // start.
    auto row = makeRow();
    privileged.setOutcome({std::string("cannot start"), 0, {}});
    // The second call replaces the destination set by makeRow. If both were kept, the log would
    // also hold a line beginning with app.
    row->shown([this](const std::string& line) { operatorLog.push_back("again: " + line); });
    row->pressButton();
    // The job has started but not ended, so its failure is not known yet.
    EXPECT_EQ(row->display().error, std::nullopt);
    finishJobs();
    EXPECT_EQ(row->display().error, "cannot start");
    EXPECT_EQ(operatorLog, std::vector<std::string>{"again: Silent Output install failed: cannot start"});
}

} // namespace
} // namespace orvane

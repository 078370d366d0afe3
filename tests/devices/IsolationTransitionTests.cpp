// Go Live and Standby as transitions (published when done, re-entrant calls refused or queued),
// late shortcut listings, and what Standby leaves to others: a hold another process took, an
// output the operator had muted, a record that could not be read.

#include "devices/IsolationFixture.h"

#include <QSignalSpy>

#include <fstream>

namespace orvane {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;
using test::IsolationFixture;

class IsolationTransitionTest : public IsolationFixture { };

// An observer that goes to Standby as soon as Live is published meets a finished Go Live; its
// Standby runs once Go Live is done and puts everything back.
TEST_F(IsolationTransitionTest, StandbyAskedForByAnObserverOfGoLiveRunsAfterIt)
{
    const auto before = state();
    auto& c = controller();
    lockdownWith({true, true, false});
    std::vector<bool> seen;
    QObject::connect(&c, &IsolationController::isArmedChanged, [&] {
        seen.push_back(c.isArmed());
        if (c.isArmed()) {
            EXPECT_TRUE(c.snapshot());
            EXPECT_TRUE(logged("LIVE (Lockdown)")); // the whole Go Live came first
            c.standby("Observer");
        }
    });
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(c.isArmed());
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.front().title, "Live · Lockdown");
    EXPECT_EQ(events.back(), (SystemEventNote{"Standby", SystemEventOutcome::ok, "Observer", "System state restored"}));
}

// Calls that arrive from inside a transition (through its log lines): a second Go Live is
// refused as busy, a Standby during Go Live is queued, one during Standby is the same Standby.
TEST_F(IsolationTransitionTest, ReentrantCallsAreRefusedOrQueued)
{
    auto& c = controller();
    const auto before = state();
    std::vector<std::expected<void, IsolationController::Failure>> nested;
    int standbys = 0;
    c.log = [&](const std::string& line) {
        lines.push_back(line);
        if (line.starts_with("System output moved")) {
            nested.push_back(c.goLive("Nested"));
            c.standby("Nested");
        }
        if (line.starts_with("Restored system output")) {
            ++standbys;
            nested.push_back(c.goLive("Nested"));
            c.standby("Nested");
        }
    };
    ASSERT_TRUE(c.goLive("Operator"));
    ASSERT_EQ(nested.size(), 2u);
    for (const auto& n : nested) {
        ASSERT_FALSE(n.has_value());
        EXPECT_EQ(n.error(), IsolationController::Failure{IsolationController::IsolationError::busy});
        EXPECT_EQ(n.error().localizedDescription(), "Going Live or to Standby is already under way.");
    }
    EXPECT_EQ(standbys, 1);
    EXPECT_FALSE(c.isArmed());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Standby; system state restored"), 1);
}

// Listings end in any order; only the latest one asked for is applied, also after a change of
// level that needs no listing at all.
TEST_F(IsolationTransitionTest, ALateShortcutListingDoesNotOverwriteANewerStatus)
{
    std::vector<std::function<void()>> jobs;
    std::vector<Names> answers;
    IsolationController::Services services{SnapshotStore::init(folder),
                                           ShortcutsRunning::over(tool),
                                           sleep,
                                           clock,
                                           Calendar("UTC", "en_US"),
                                           [&](std::function<void()> work) { jobs.push_back(std::move(work)); }};
    int asked = 0;
    services.shortcuts.names = [&] { return answers.at(asked++); };
    IsolationController c(pa, hw, monitor(), services);
    // Listing 2 ends first and finds only an older shortcut; listing 1 ends later and finds both.
    answers = {Names{"Orvane Off Air"}, Names{"Orvane Live", "Orvane Standby"}};

    c.setLevel(IsolationLevel::lockdown);
    c.setLockdown({false, false, true}); // listing 1
    c.setLockdown({true, false, true});  // listing 2
    ASSERT_EQ(jobs.size(), 2u);
    jobs[1]();
    jobs[0]();
    asked = 0;
    jobs.clear();
    processEvents();
    EXPECT_FALSE(c.focusShortcutInstalled());
    EXPECT_EQ(c.oldFocusShortcuts(), Lines{"Orvane Off Air"});

    // A listing that ends after the level left lockdown changes nothing.
    answers = {Names{"Orvane Live", "Orvane Standby"}};
    c.setLockdown({false, false, true});
    c.setLevel(IsolationLevel::routing);
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    processEvents();
    EXPECT_FALSE(c.focusShortcutInstalled());
    EXPECT_TRUE(c.oldFocusShortcuts().empty());
}

TEST_F(IsolationTransitionTest, AHoldAnotherProcessTookDuringLiveIsLeftAndSaidSo)
{
    lockdownWith({true, false, false});
    ASSERT_TRUE(controller().goLive("Operator"));
    ASSERT_EQ(hw.device(paBox)->hogOwner, hw.processID());
    hw.holdHogMode(paBox, 412); // ours was lost, another process took it
    controller().standby("Operator");
    EXPECT_EQ(hw.device(paBox)->hogOwner, 412);
    EXPECT_TRUE(logged("Hog mode on PA Box is now held by process 412; not released"));
    EXPECT_FALSE(logged("Released hog mode on PA Box"));
    EXPECT_FALSE(controller().unrestored());
}

// An output the operator muted before Go Live is not recorded, so neither Standby nor the
// recovery after a crash unmutes it.
TEST_F(IsolationTransitionTest, AnOutputMutedBeforeGoLiveStaysMuted)
{
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "recovery" : "standby");
        test::IsolationScene t;
        ASSERT_TRUE(t.hw.setOutputMute(t.speakers, true));
        t.lockdownWith({false, true, false});
        ASSERT_TRUE(t.controller().goLive("Operator"));
        EXPECT_TRUE(t.controller().snapshot()->mutedDeviceUIDs.empty());
        EXPECT_TRUE(t.logged("MacBook Speakers was already muted; left as it is"));
        if (crash)
            t.makeController()->recoverIfNeeded();
        else
            t.controller().standby("Operator");
        EXPECT_TRUE(t.hw.device(t.speakers)->muted);
        EXPECT_FALSE(t.logged("Unmuted MacBook Speakers"));
    }
}

// A record that cannot be read is set aside with a warning event as well as a line: the event
// log is what lasts, and the computer may still be routed as the crashed session left it.
TEST_F(IsolationTransitionTest, AnUnreadableRecordLeavesAWarningEvent)
{
    std::filesystem::create_directories(folder / "Orvane");
    std::ofstream(snapshotFile()) << "{\"armedAt\":";
    controller().recoverIfNeeded();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].title, "System state file unreadable");
    EXPECT_EQ(events[0].outcome, SystemEventOutcome::warning);
    EXPECT_EQ(events[0].source, "System");
    EXPECT_NE(events[0].detail.find("may still be routed"), std::string::npos) << events[0].detail;
}

} // namespace
} // namespace orvane

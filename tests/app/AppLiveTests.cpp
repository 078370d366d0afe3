// Go Live, Standby and the re-arm after an unexpected end, the notices and the hooks that
// follow the Live state, on simulated devices and a fake clock.

#include "app/AppFixture.h"

#include "Orvane/model/entities/Horn.h"
#include "Orvane/model/entities/Pole.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/playback/Scheduler.h"

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// Each test stores what it needs in the library, makes the application object over simulated
// devices, acts on it and reads the result back as state, log lines and event rows. Preparation
// has to come before the object is made, because the tests look at what it does with a library and
// devices that already exist. Go Live has two ways to be refused here, a block found beforehand
// and a failure on the attempt, and the re-arm tests go through the same two conditions without an
// operator. Delays pass when a test advances the executor, so limits can be checked to the second.
class AppLive : public ::testing::Test {
protected:
    // Runs before tests that call scene.make() directly too, so "no PA device" in those means that
    // none is saved in the profile, not that none is plugged in.
    void SetUp() override { scene.standardDevices(); }

    AppModel& start()
    {
        scene.seedProfile([](OutputProfile& p) { p.deviceUID = "usb-pa"; });
        AppModel& app = scene.make();
        // Delivers the work queued during start-up, so that a test does not mistake its effects
        // for those of its own actions.
        scene.executor.runPending();
        return app;
    }

    // A venue site of the current profile whose horns draw 30 W from a 10 W amplifier.
    void overloadedSite()
    {
        // Has to run before start(). The chain horn, pole, site, profile is joined by ids alone,
        // and one 30 W tap that is on already exceeds the 10 W rating.
        scene.seed([](LibraryStore& store) {
            Site site;
            site.id = QUuid::createUuid();
            site.name = "Field";
            site.profileID = store.currentProfile()->id;
            site.ampRatedW = 10;
            Pole pole;
            pole.id = QUuid::createUuid();
            pole.site = site.id;
            Horn horn;
            horn.id = QUuid::createUuid();
            horn.pole = pole.id;
            horn.tapW = 30;
            horn.isOn = true;
            // The children copied their parents' ids above, so the entities can be moved away
            // here; none of them may be read afterwards.
            store.context().insert(std::move(site));
            store.context().insert(std::move(pole));
            store.context().insert(std::move(horn));
        });
    }

    AppScene scene;
};

} // namespace

TEST_F(AppLive, GoLiveAndStandbyFollowTheScheduleAndTheLock)
{
    AppModel& app = start();
    app.volunteer().setCode("1234");
    // Planted so that the check after Go Live can show the old error being cleared.
    app.setLastError("earlier");
    EXPECT_FALSE(app.volunteer().isLocked()); // the start-up delivery armed nothing

    app.toggleLive("Operator");
    EXPECT_TRUE(app.isLiveNow());
    EXPECT_EQ(app.lastErrorText(), std::nullopt);
    EXPECT_TRUE(app.scheduler().isLive());
    EXPECT_TRUE(app.volunteer().isLocked());
    EXPECT_TRUE(scene.logged("Schedule live"));

    app.setLastError("kept");
    app.toggleLive("Operator");
    EXPECT_FALSE(app.isLiveNow());
    EXPECT_FALSE(app.scheduler().isLive());
    EXPECT_FALSE(app.volunteer().isLocked());
    EXPECT_EQ(app.lastErrorText(), "kept"); // Standby leaves the last error
}

// The block is read before the attempt, and its detail is then expected word for word in the last
// error, the log line and the event.
TEST_F(AppLive, GoLiveBlockedByAnOverloadedAmplifier)
{
    overloadedSite();
    AppModel& app = start();
    const auto block = app.goLiveBlock();
    ASSERT_TRUE(block.has_value());

    app.toggleLive("Shortcuts");
    EXPECT_FALSE(app.isLiveNow());
    EXPECT_EQ(app.lastErrorText(), block->detail);
    EXPECT_TRUE(scene.logged("Go Live blocked: amp overloaded: " + block->detail));
    const auto events = scene.events("Go Live blocked: amp overloaded");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().outcomeRaw, "failed");
    EXPECT_EQ(events.front().source, "Shortcuts");
    EXPECT_EQ(events.front().detail, block->detail);
}

// Skips start(), so the profile names no device. This is the other refusal: goLiveBlock() has
// nothing to report, yet the attempt itself fails.
TEST_F(AppLive, GoLiveFailureWithoutAPADevice)
{
    AppModel& app = scene.make();
    app.toggleLive("Operator");
    EXPECT_FALSE(app.isLiveNow());
    const std::string text(IsolationController::kNoOutputText);
    EXPECT_EQ(app.lastErrorText(), text);
    EXPECT_TRUE(scene.logged("Go Live failed: " + text));
    EXPECT_EQ(app.goLiveBlock(), std::nullopt); // no site, no block
}

TEST_F(AppLive, RearmWhenThePADeviceIsReady)
{
    AppModel& app = start();
    // No time is advanced before the checks, so a device that is ready must be taken at once
    // rather than at a later check.
    app.rearmAfterCrash();
    EXPECT_TRUE(app.isLiveNow());
    EXPECT_TRUE(scene.logged("Previous session was Live; will go Live again when the PA device is ready"));
    const auto events = scene.events("Live again automatically");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().outcomeRaw, "restored");
    EXPECT_EQ(events.front().source, "System");
    EXPECT_EQ(events.front().detail, "After an unexpected end to the previous Live session");
    EXPECT_FALSE(app.offerRearm());
}

TEST_F(AppLive, RearmGivesUpAfter120Checks)
{
    AppModel& app = scene.make(); // no PA device at all
    app.rearmAfterCrash();
    // The two advances pin the limit: at 119 s nothing is offered yet, at 120 s the offer appears.
    scene.executor.advance(119s);
    EXPECT_FALSE(app.offerRearm());
    scene.executor.advance(1s);
    EXPECT_TRUE(app.offerRearm());
    EXPECT_FALSE(app.isLiveNow());
    EXPECT_TRUE(scene.events("Live again automatically").empty());
}

TEST_F(AppLive, RearmStopsWhenSomebodyWentLiveMeanwhile)
{
    AppModel& app = scene.make(); // no PA device yet: not ready
    app.rearmAfterCrash();
    ASSERT_FALSE(app.isLiveNow());
    app.selectPADevice("usb-pa");
    app.toggleLive("Operator"); // by hand, before the next check
    ASSERT_TRUE(app.isLiveNow());
    // Goes 10 s past the 120 s limit, so a late toggle, which would drop the show to Standby, and
    // a late offer would both be noticed.
    scene.executor.advance(130s);
    EXPECT_TRUE(app.isLiveNow()); // no second toggle
    EXPECT_TRUE(scene.events("Live again automatically").empty());
    EXPECT_FALSE(app.offerRearm());
}

// A block ends the re-arm without waiting out the 120 s: the offer is there with no time advanced,
// and the event names "System" as its source.
TEST_F(AppLive, RearmBlockedOffersInstead)
{
    overloadedSite();
    AppModel& app = start();
    app.rearmAfterCrash();
    EXPECT_FALSE(app.isLiveNow());
    EXPECT_TRUE(app.offerRearm());
    const auto events = scene.events("Go Live blocked: amp overloaded");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().source, "System");
}

TEST_F(AppLive, NoticesReplaceEachOtherAndEachStaysFiveSeconds)
{
    AppModel& app = start();
    app.showToast("first");
    scene.executor.advance(2s);
    app.showToast("second");
    // Now at 6 s: the first notice would have ended at 5 s, the second lasts from 2 s to 7 s. A
    // timer left over from the first would have cleared the second by now.
    scene.executor.advance(4s); // the first notice's time is long over
    EXPECT_EQ(app.toast(), "second");
    scene.executor.advance(1s);
    EXPECT_EQ(app.toast(), std::nullopt);
}

TEST_F(AppLive, HotKeysStopAllAndBoard)
{
    AppModel& app = start();
    scene.hotKeys->onPress(HotKeyPort::Action::stopAll);
    EXPECT_TRUE(scene.logged("Stop All (global hotkey)"));
    // The hot key leaves a log line but no event row.
    EXPECT_TRUE(scene.events("Stop All (global hotkey)").empty());

    scene.hotKeys->onBoard(3); // nothing on button 3
    ASSERT_TRUE(app.toast().has_value());
    EXPECT_FALSE(app.toast()->empty());
}

TEST_F(AppLive, HotKeyProblemIsPublished)
{
    // Set before start(), so that the problem is already there when the application object starts
    // up.
    scene.hotKeyProblem = "⌃⌥⌘S is taken by another app. Pick another.";
    AppModel& app = start();
    EXPECT_EQ(app.hotKeyProblem(), scene.hotKeyProblem);
}

TEST_F(AppLive, ScheduleHoldReachesTheEngine)
{
    AppModel& app = start();
    app.setScheduleHeld(true);
    EXPECT_TRUE(app.engine().holdBetweenSteps);
    app.setScheduleHeld(false);
    EXPECT_FALSE(app.engine().holdBetweenSteps);
}

TEST_F(AppLive, EngineAndIsolationNotesBecomeEvents)
{
    AppModel& app = start();
    app.engine().onEvent(SystemEventNote{"Engine note", SystemEventOutcome::warning, "System", "d"});
    ASSERT_EQ(scene.events("Engine note").size(), 1u);
    // Called directly, in place of the controller. The notice joins the note's title and detail
    // with " · ".
    app.isolation().onEvent(SystemEventNote{"System state restored", SystemEventOutcome::restored, "System", "x"});
    EXPECT_EQ(scene.events("System state restored").size(), 1u);
    EXPECT_EQ(app.toast(), "System state restored · x");
}

/*
 * An IsolationController is taken through Go Live, Standby and recovery over simulated audio
 * hardware, with a simulated shortcuts tool, sleep lock and snapshot file. Going Live writes what
 * it is about to change into the file, and Standby or a later launch uses that record to put
 * things back. The tests compare the hardware state before and after, and check the log lines,
 * event notes and file contents on the way. Failures and options are set up before the step they
 * should affect, and the recorded lists are cleared to isolate that step.
 */
#include "devices/IsolationFixture.h"

#include "Orvane/devices/DeviceProperties.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <atomic>
#include <fstream>
#include <future>
#include <map>

namespace orvane {
namespace {

using Lines = std::vector<std::string>;
using Names = std::set<std::string>;
using test::IsolationFixture;

class IsolationControllerTest : public IsolationFixture { };

// With no level set, the fixture's controller runs at routing. Both defaults start on the PA, so
// both must move, and the state taken here is what Standby has to reproduce exactly.
TEST_F(IsolationControllerTest, RoutingRoundTripMovesBothDefaultsOffThePAAndPutsThemBack)
{
    auto& c = controller();
    const auto before = state();
    ASSERT_TRUE(c.goLive("Operator"));

    EXPECT_TRUE(c.isArmed());
    EXPECT_EQ(state().output, speakers);
    EXPECT_EQ(state().systemOutput, speakers);
    EXPECT_TRUE(sleep.isHeld());
    EXPECT_EQ(
        lines,
        (Lines{"System output moved from PA to MacBook Speakers", "Sound effects moved from PA to MacBook Speakers",
               "Sleep prevented while Live", "LIVE (Routing isolation)"}));
    // The two moves get a log line each but share one event, whose detail sums them up.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              (SystemEventNote{"Live · Routing", SystemEventOutcome::ok, "Operator", "defaults → MacBook Speakers"}));
    auto file = fileSnapshot();
    ASSERT_TRUE(file);
    // The file must match the record in memory, because after a crash the file is what remains.
    EXPECT_EQ(*file, *c.snapshot());
    EXPECT_EQ(file->previousDefaultOutputUID, "pa");
    EXPECT_TRUE(file->changedDefaultOutput && file->changedSystemOutput);

    // Cleared so that the lists below hold what Standby produced and nothing from Go Live.
    lines.clear();
    events.clear();
    c.standby("Operator");
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(c.isArmed());
    EXPECT_FALSE(c.snapshot());
    EXPECT_FALSE(sleep.isHeld());
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    EXPECT_EQ(lines,
              (Lines{"Restored system output to PA Box", "Restored sound effects to PA Box", "Sleep assertion released",
                     "Standby; system state restored"}));
    // The system output gets an event of its own when restored; the sound effects output gets just
    // the log line above.
    EXPECT_EQ(
        events,
        (std::vector<SystemEventNote>{{"Restored system output", SystemEventOutcome::restored, "System", "PA Box"},
                                      {"Standby", SystemEventOutcome::ok, "Operator", "System state restored"}}));
}

// The three options switch on, in order, the exclusive hold on the PA, the silencing of the
// computer and the Focus shortcut. The exact line lists also pin the order: at Go Live the
// defaults leave the PA before it is held, and at Standby the hold is released before they return
// to it.
TEST_F(IsolationControllerTest, LockdownRoundTripHoldsSilencesRunsTheShortcutAndUndoesAll)
{
    tool.setInstalled({"Orvane Live", "Orvane Standby"});
    lockdownWith({true, true, true});
    auto& c = controller();
    const auto before = state();
    ASSERT_TRUE(c.goLive("Operator"));

    EXPECT_EQ(hw.device(paBox)->hogOwner, hw.processID());
    EXPECT_TRUE(hw.device(speakers)->muted);
    EXPECT_EQ(tool.runs(), Lines{"Orvane Live"});
    EXPECT_EQ(
        lines,
        (Lines{"System output moved from PA to MacBook Speakers", "Sound effects moved from PA to MacBook Speakers",
               "Hog mode held on PA Box", "Muted MacBook Speakers", "Ran shortcut \"Orvane Live\"",
               "Sleep prevented while Live", "LIVE (Lockdown)"}));
    EXPECT_EQ(events.back(),
              (SystemEventNote{"Live · Lockdown", SystemEventOutcome::ok, "Operator",
                               "hog ✓ · defaults → MacBook Speakers · computer silenced · Do Not Disturb on"}));
    auto file = fileSnapshot();
    ASSERT_TRUE(file);
    // Each lockdown step leaves its own entry, and Standby undoes what is entered here. An entry
    // missing from the file would leave that change in place after a crash.
    EXPECT_EQ(file->hoggedDeviceUID, "pa");
    EXPECT_EQ(file->mutedDeviceUIDs, Lines{"speakers"});
    EXPECT_TRUE(file->focusShortcutRan);

    lines.clear();
    c.standby("Operator");
    EXPECT_EQ(state(), before);
    EXPECT_EQ(tool.runs(), (Lines{"Orvane Live", "Orvane Standby"}));
    EXPECT_EQ(lines,
              (Lines{"Released hog mode on PA Box", "Restored system output to PA Box",
                     "Restored sound effects to PA Box", "Unmuted MacBook Speakers", "Ran shortcut \"Orvane Standby\"",
                     "Sleep assertion released", "Standby; system state restored"}));
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
}

// The sleep lock is a help and not a condition: losing it costs a warning, and the success line
// must not appear beside it.
TEST_F(IsolationControllerTest, ARefusedSleepLockWarnsAndLiveGoesOn)
{
    sleep.grants = false;
    ASSERT_TRUE(controller().goLive("Operator"));
    EXPECT_TRUE(controller().isArmed());
    EXPECT_TRUE(logged("Warning: could not prevent idle sleep; set Energy settings so this computer never sleeps"));
    EXPECT_FALSE(logged("Sleep prevented while Live"));
}

TEST_F(IsolationControllerTest, AnAlertOutputAlreadyBackIsLeftWithoutALine)
{
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    // Someone has already put the alert sounds back on the PA while Live, so that output is at its
    // recorded value before Standby starts.
    hw.setDefaultExternally(DefaultDeviceRole::systemOutput, paBox);
    lines.clear();
    hw.clearCalls();
    c.standby("Operator");
    EXPECT_EQ(
        lines,
        (Lines{"Restored system output to PA Box", "Sleep assertion released", "Standby; system state restored"}));
    // The one call is for the main output; the alert output is compared first and not written
    // again.
    EXPECT_EQ(hw.count(HardwareCall::setDefaultDevice), 1u);
}

// No device chosen, one that is not running and one that is missing are all refused with the same
// text. The refusal comes before the snapshot file is made, so there is nothing to clean up or
// recover. The same controller serves the whole loop and must look at the PA afresh on each
// attempt.
TEST_F(IsolationControllerTest, GoLiveRefusesWithoutAWorkingPADevice)
{
    struct Case {
        std::optional<std::string> uid;
        bool running;
        bool missing;
    };
    for (const Case& k : {Case{std::nullopt, true, false}, Case{"pa", false, false}, Case{"pa", true, true}}) {
        pa.uid = k.uid;
        pa.running = k.running;
        pa.missing = k.missing;
        auto result = controller().goLive("Operator");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().localizedDescription(),
                  "Choose a working PA device in Settings ▸ Speakers before going Live.");
        EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(hw.count(HardwareCall::setDefaultDevice), 0u);
}

// Standby before any Live period is silent. A second Go Live reports success without a single
// hardware call, not even a read, so it cannot record the moved defaults as the originals.
TEST_F(IsolationControllerTest, RepeatedGoLiveAndStandbyOutsideLiveDoNothing)
{
    auto& c = controller();
    c.standby("Operator");
    EXPECT_TRUE(lines.empty() && events.empty());
    ASSERT_TRUE(c.goLive("Operator"));
    lines.clear();
    events.clear();
    hw.clearCalls();
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_TRUE(lines.empty() && events.empty());
    EXPECT_TRUE(hw.calls().empty());
}

TEST_F(IsolationControllerTest, NothingMovesWhenTheDefaultsAreAlreadyOffThePA)
{
    hw.setDefaultExternally(DefaultDeviceRole::output, speakers);
    hw.setDefaultExternally(DefaultDeviceRole::systemOutput, speakers);
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    // With neither flag set, Standby has no default to put back, which the call count below
    // confirms.
    EXPECT_FALSE(c.snapshot()->changedDefaultOutput || c.snapshot()->changedSystemOutput);
    EXPECT_EQ(lines, (Lines{"Sleep prevented while Live", "LIVE (Routing isolation)"}));
    hw.clearCalls();
    c.standby("Operator");
    EXPECT_EQ(hw.count(HardwareCall::setDefaultDevice), 0u);
}

TEST_F(IsolationControllerTest, TheSoundGoesToTheFallbackOutputOrStaysWithAWarning)
{
    // A zone member as the default output is moved too; with the built-in output as the PA the
    // silent output takes the sound; with no other output the sound stays and Go Live goes on.
    struct Case {
        const char* name;
        std::function<void(test::IsolationScene&)> arrange;
        std::optional<std::string> target;
    };
    const std::vector<Case> cases{
        {"zone member",
         [](test::IsolationScene& t) {
             // The member is plugged in before it is made the default, since setting the default
             // needs its id.
             const auto member = t.hw.plug(test::simDevice("zone2", "Zone Box", 2));
             t.pa.members = {"pa", "zone2"};
             t.hw.setDefaultExternally(DefaultDeviceRole::output, member);
         },
         "speakers"},
        {"built-in PA",
         [](test::IsolationScene& t) {
             t.hw.plug(test::simDevice(std::string(AudioDevice::silentOutputUID), "Silent Output", 2, 0,
                                       audioTransport::virtualDevice));
             t.pa.uid = "speakers";
             // The PA is now the speakers, so both defaults are placed there; otherwise there
             // would be nothing to move off it.
             t.hw.setDefaultExternally(DefaultDeviceRole::output, t.speakers);
             t.hw.setDefaultExternally(DefaultDeviceRole::systemOutput, t.speakers);
         },
         std::string(AudioDevice::silentOutputUID)},
        {"no other output", [](test::IsolationScene& t) { t.hw.unplug(t.speakers); }, std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh scene for each case keeps plugged devices and changed defaults from reaching the
        // next one.
        test::IsolationScene t;
        k.arrange(t);
        ASSERT_TRUE(t.controller().goLive("Operator"));
        auto output = t.hw.defaultDevice(DefaultDeviceRole::output).value();
        // The target is compared by uid, because the silent output's id is known only inside its
        // arrange step.
        if (k.target) {
            EXPECT_EQ(*t.hw.device(output)->uid, *k.target);
        } else {
            EXPECT_EQ(output, t.paBox);
            EXPECT_TRUE(t.logged("Warning: no other output device to move system sound to"));
            EXPECT_TRUE(t.controller().isArmed());
        }
    }
}

// A failure of one hardware call, from Go Live on; after it is gone a second controller (the
// next launch) finishes the job. The file always holds exactly what is still to put back.
class HardwareFailureTest : public IsolationFixture,
                            public ::testing::WithParamInterface<std::tuple<HardwareCall, bool>> { };

// A failing call may either stop Go Live or let it carry on with less, and both are accepted. What
// counts is the rule after either outcome: the file equals what the controller still has to put
// back, and a controller without the failure brings back the starting state.
TEST_P(HardwareFailureTest, LeavesTheComputerAsItWasAndTheFileConsistent)
{
    const auto [call, muteCapable] = GetParam();
    tool.setInstalled({"Orvane Live", "Orvane Standby"});
    const auto zone = hw.plug(test::simDevice("zone2", "Zone Box", 2));
    pa.members = {"pa", "zone2"};
    // Speakers without a mute force the silencing onto the volume, so the same failure is tried on
    // that path too. The starting volume of 0.5 makes a volume left at 0 visible in the final
    // comparison.
    if (!muteCapable) {
        hw.unplug(speakers);
        auto s = test::simDevice("speakers", "MacBook Speakers", 2, 0, audioTransport::builtIn);
        s.muteSettable = false;
        s.volume = 0.5f;
        speakers = hw.plug(s);
    }
    (void)zone;
    // The devices are in place by now, so both defaults are set outright before the starting state
    // is taken.
    hw.setDefaultExternally(DefaultDeviceRole::output, paBox);
    hw.setDefaultExternally(DefaultDeviceRole::systemOutput, paBox);
    lockdownWith({true, true, true});
    const auto before = state();

    hw.setFailure(call, audioStatus::unspecified);
    auto& c = controller();
    const auto live = c.goLive("Operator");
    if (live) {
        // While Live, the file and the record in memory must agree even though one call keeps
        // failing.
        EXPECT_EQ(fileSnapshot(), c.snapshot());
        c.standby("Operator");
    } else {
        // A refused Go Live must not leave the controller half armed, even if some change could
        // not be undone.
        EXPECT_FALSE(c.isArmed());
        EXPECT_FALSE(c.snapshot());
    }
    EXPECT_FALSE(sleep.isHeld());
    // Whatever is left in the file is what the controller still means to put back.
    EXPECT_EQ(fileSnapshot(), c.unrestored());

    hw.clearFailures();
    // A new controller knows nothing of the first one's memory, so whatever it restores has to
    // come from the file.
    auto next = makeController();
    next->recoverIfNeeded();
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    EXPECT_FALSE(next->unrestored());
}

// The test names use letters, digits and underscores, as gtest requires: outputMute with false
// becomes "outputMute_NoMute". A call that is not in the map makes at() throw, so a new value in
// the list below needs an entry here.
std::string failureCaseName(HardwareCall call, bool muteCapable)
{
    static const std::map<HardwareCall, std::string> names{
        {HardwareCall::deviceIDs, "deviceIDs"},
        {HardwareCall::deviceUID, "deviceUID"},
        {HardwareCall::deviceName, "deviceName"},
        {HardwareCall::channelCount, "channelCount"},
        {HardwareCall::transportType, "transportType"},
        {HardwareCall::isHidden, "isHidden"},
        {HardwareCall::defaultDevice, "defaultDevice"},
        {HardwareCall::setDefaultDevice, "setDefaultDevice"},
        {HardwareCall::hasSettableOutputControl, "hasSettableOutputControl"},
        {HardwareCall::outputMute, "outputMute"},
        {HardwareCall::setOutputMute, "setOutputMute"},
        {HardwareCall::outputVolume, "outputVolume"},
        {HardwareCall::setOutputVolume, "setOutputVolume"},
        {HardwareCall::hogModeOwner, "hogModeOwner"},
        {HardwareCall::setHogModeOwner, "setHogModeOwner"}};
    return names.at(call) + (muteCapable ? "_MuteCapable" : "_NoMute");
}

// Fifteen calls times two kinds of speakers give thirty tests.
INSTANTIATE_TEST_SUITE_P(
    EachCall, HardwareFailureTest,
    ::testing::Combine(::testing::Values(HardwareCall::deviceIDs, HardwareCall::deviceUID, HardwareCall::deviceName,
                                         HardwareCall::channelCount, HardwareCall::transportType,
                                         HardwareCall::isHidden, HardwareCall::defaultDevice,
                                         HardwareCall::setDefaultDevice, HardwareCall::hasSettableOutputControl,
                                         HardwareCall::outputMute, HardwareCall::setOutputMute,
                                         HardwareCall::outputVolume, HardwareCall::setOutputVolume,
                                         HardwareCall::hogModeOwner, HardwareCall::setHogModeOwner),
                       ::testing::Bool()),
    [](const auto& info) { return failureCaseName(std::get<0>(info.param), std::get<1>(info.param)); });

// Go Live has to undo the step already done when a later record cannot be written. The output move
// is recorded and made, the write for the alert output then fails, and the output goes back to the
// PA.
TEST_F(IsolationControllerTest, AFailedSnapshotWriteStopsGoLiveBeforeTheChangeItWasToRecord)
{
    auto blocked = folder / "Orvane";
    auto& c = controller();

    // A later write: the folder disappears as soon as the default output has moved.
    hw.addPropertyListener(kAudioSystemObject, audioSelector::defaultOutputDevice, [&] {
        // The undo changes the default output again and calls this listener a second time. That
        // change leads to the PA and not the speakers, so the folder is not renamed twice.
        if (hw.defaultDevice(DefaultDeviceRole::output).value_or(0) != speakers)
            return;
        std::filesystem::rename(blocked, folder / "away");
        // A plain file under the folder's name keeps the next write from simply creating the
        // folder again.
        std::ofstream(blocked) << "in the way";
    });
    const auto result = c.goLive("Operator");
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<SnapshotFileError>(result.error().error));
    EXPECT_EQ(state().output, paBox);
    EXPECT_EQ(state().systemOutput, paBox); // never moved: its record could not be written
    EXPECT_FALSE(c.isArmed());
    EXPECT_FALSE(sleep.isHeld());
    EXPECT_TRUE(logged("Restored system output to PA Box"));
}

// A plain file stands where the folder should be, so the very first record fails. No change has
// been made at that point, so unlike the later failure there is nothing to undo and nothing to
// log.
TEST_F(IsolationControllerTest, TheFirstSnapshotWriteFailingChangesNothing)
{
    std::filesystem::remove_all(folder / "Orvane");
    std::ofstream(folder / "Orvane") << "not a folder";
    auto& c = controller();
    const auto before = state();
    hw.clearCalls();
    const auto result = c.goLive("Operator");
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<SnapshotFileError>(result.error().error));
    EXPECT_EQ(state(), before);
    EXPECT_EQ(hw.count(HardwareCall::setDefaultDevice), 0u);
    EXPECT_TRUE(lines.empty());
}

// Four different reasons end the same way: Live goes on with routing alone, and the warning
// appears in the log, the event and the hog row. No hold is recorded, so Standby has none to
// release.
TEST_F(IsolationControllerTest, ExclusiveAccessThatCannotBeHadFallsBackToLevelOne)
{
    struct Case {
        const char* name;
        std::function<void(test::IsolationScene&)> arrange;
        std::string warning;
    };
    const std::vector<Case> cases{
        {"held by another process", [](test::IsolationScene& t) { t.hw.holdHogMode(t.paBox, 412); },
         "PA Box is held by pid 412; Level 1 only"},
        {"no such property",
         [](test::IsolationScene& t) { t.hw.setFailure(HardwareCall::hogModeOwner, audioStatus::unknownProperty); },
         "PA Box does not support exclusive access; Level 1 only"},
        {"a property that cannot be written", [](test::IsolationScene& t) { t.hw.setHogModeSettable(t.paBox, false); },
         "PA Box does not support exclusive access; Level 1 only"},
        {"refused",
         [](test::IsolationScene& t) { t.hw.setFailure(HardwareCall::setHogModeOwner, audioStatus::illegalOperation); },
         "PA Box refused exclusive access; Level 1 only"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::IsolationScene t;
        k.arrange(t);
        t.lockdownWith({true, false, false});
        ASSERT_TRUE(t.controller().goLive("Operator"));
        EXPECT_EQ(t.controller().hogWarning(), k.warning);
        EXPECT_TRUE(t.logged("Warning: " + k.warning));
        EXPECT_TRUE(t.logged("LIVE (Lockdown, Level 1 fallback)"));
        EXPECT_EQ(t.events.back().outcome, SystemEventOutcome::warning);
        EXPECT_EQ(t.events.back().detail, k.warning + " · defaults → MacBook Speakers");
        EXPECT_FALSE(t.controller().snapshot()->hoggedDeviceUID);
        const auto& rows = t.controller().checks();
        auto hog = std::find_if(rows.begin(), rows.end(), [](const IsolationCheck& r) { return r.id == "hog"; });
        ASSERT_NE(hog, rows.end());
        EXPECT_EQ(hog->status, IsolationCheck::Status::warn);
        EXPECT_EQ(hog->detail.toStdString(), k.warning);

        t.controller().standby("Operator");
        // The warning belongs to one Live period and is gone after Standby.
        EXPECT_FALSE(t.controller().hogWarning());
        // Another process's hold is left alone.
        if (k.name == std::string("held by another process")) {
            EXPECT_EQ(t.hw.device(t.paBox)->hogOwner, 412);
        }
    }
}

// With zone members present, it is those that are held and not the pinned device, which is not
// among them here. The failure is tied to z2, so the loop over the members must go on after it and
// still reach z3.
TEST_F(IsolationControllerTest, ZoneDevicesAreHeldOneByOneAndARefusalNamesItsDevice)
{
    const auto z1 = hw.plug(test::simDevice("z1", "Zone One", 2));
    const auto z2 = hw.plug(test::simDevice("z2", "Zone Two", 2));
    const auto z3 = hw.plug(test::simDevice("z3", "Zone Three", 2));
    pa.uid = "pa";
    pa.members = {"z1", "z2", "z3"};
    hw.setFailure(HardwareCall::setHogModeOwner, audioStatus::illegalOperation, z2);
    lockdownWith({true, false, false});
    ASSERT_TRUE(controller().goLive("Operator"));
    EXPECT_EQ(controller().snapshot()->hoggedMemberUIDs, (Lines{"z1", "z3"}));
    EXPECT_FALSE(controller().snapshot()->hoggedDeviceUID); // the pinned device is not a zone device
    EXPECT_EQ(hw.device(z1)->hogOwner, hw.processID());
    // An owner of -1 means that no process holds the device.
    EXPECT_EQ(hw.device(z2)->hogOwner, -1);
    EXPECT_EQ(hw.device(z3)->hogOwner, hw.processID());
    EXPECT_EQ(hw.device(paBox)->hogOwner, -1);
    EXPECT_EQ(controller().hogWarning(), "Zone Two refused exclusive access; Level 1 only");
    controller().standby("Operator");
    EXPECT_EQ(hw.device(z1)->hogOwner, -1);
    EXPECT_EQ(hw.device(z3)->hogOwner, -1);
}

// The hold existed before Go Live, so it is not this Live period's to undo. Recording it would
// make Standby release something it never took.
TEST_F(IsolationControllerTest, AHoldThisProcessAlreadyHasIsNeitherRecordedNorReleased)
{
    hw.holdHogMode(paBox, hw.processID());
    lockdownWith({true, false, false});
    ASSERT_TRUE(controller().goLive("Operator"));
    EXPECT_FALSE(controller().snapshot()->hoggedDeviceUID);
    EXPECT_FALSE(logged("Hog mode held on PA Box"));
    controller().standby("Operator");
    EXPECT_EQ(hw.device(paBox)->hogOwner, hw.processID());
}

TEST_F(IsolationControllerTest, AHoldWhoseOwnerCannotBeReadAtStandbyIsStillLetGo)
{
    lockdownWith({true, false, false});
    ASSERT_TRUE(controller().goLive("Operator"));
    ASSERT_EQ(hw.device(paBox)->hogOwner, hw.processID());
    // The owner can no longer be read, but the release call itself still works. Standby relies on
    // its record and tries the release, instead of keeping the device locked because of the failed
    // read.
    hw.setFailure(HardwareCall::hogModeOwner, audioStatus::unspecified);
    controller().standby("Operator");
    EXPECT_EQ(hw.device(paBox)->hogOwner, -1);
    EXPECT_TRUE(logged("Released hog mode on PA Box"));
    EXPECT_FALSE(controller().unrestored());
}

// Mute is preferred even when the volume could be set too, and then the volume stays as it was.
// Without a mute, 0.35 is recorded, the volume goes to 0 and Standby writes 0.35 back. With
// neither control there is a warning and no record.
TEST_F(IsolationControllerTest, SilencingMutesWhereItCanElseTurnsDownAndRestoresTheVolume)
{
    struct Case {
        const char* name;
        bool mute;
        bool volume;
        Lines goLiveLines;
        Lines standbyLines;
    };
    const std::vector<Case> cases{
        {"mute and volume", true, true, {"Muted MacBook Speakers"}, {"Unmuted MacBook Speakers"}},
        {"volume only", false, true, {"Set MacBook Speakers volume to 0"}, {"Restored MacBook Speakers volume"}},
        {"neither", false, false, {"Warning: MacBook Speakers has no mute or volume control"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        test::IsolationScene t;
        // The speakers are replaced before the controller is first used, so it meets them with the
        // controls of this case.
        t.hw.unplug(t.speakers);
        auto s = test::simDevice("speakers", "MacBook Speakers", 2, 0, audioTransport::builtIn);
        s.muteSettable = k.mute;
        s.volumeSettable = k.volume;
        s.volume = 0.35f;
        t.speakers = t.hw.plug(s);
        t.lockdownWith({false, true, false});
        const auto before = t.state();
        ASSERT_TRUE(t.controller().goLive("Operator"));
        const auto& snap = *t.controller().snapshot();
        EXPECT_EQ(t.hw.device(t.speakers)->muted, k.mute);
        EXPECT_EQ(t.hw.device(t.speakers)->volume, (!k.mute && k.volume) ? 0.0f : 0.35f);
        EXPECT_EQ(snap.mutedDeviceUIDs, k.mute ? Lines{"speakers"} : Lines{});
        const std::map<std::string, float> turnedDown{{"speakers", 0.35f}};
        const std::map<std::string, float> none;
        EXPECT_EQ(snap.previousVolumes, (!k.mute && k.volume) ? turnedDown : none);
        // The lines are searched for and not compared as a list, since the lines about the
        // defaults and sleep are there as well.
        for (const auto& line : k.goLiveLines)
            EXPECT_TRUE(t.logged(line)) << line;
        t.lines.clear();
        t.controller().standby("Operator");
        EXPECT_EQ(t.state(), before);
        for (const auto& line : k.standbyLines)
            EXPECT_TRUE(t.logged(line)) << line;
    }
}

// The speakers are the PA here, so muting them would silence the announcements. The silent output
// and PA Box are the other two outputs, and neither is muted either.
TEST_F(IsolationControllerTest, SilencingLeavesThePAAndTheSilentOutputAlone)
{
    hw.plug(test::simDevice(std::string(AudioDevice::silentOutputUID), "Silent Output", 2, 0,
                            audioTransport::virtualDevice));
    pa.uid = "speakers";
    hw.setDefaultExternally(DefaultDeviceRole::output, speakers);
    hw.setDefaultExternally(DefaultDeviceRole::systemOutput, speakers);
    lockdownWith({false, true, false});
    ASSERT_TRUE(controller().goLive("Operator"));
    EXPECT_TRUE(controller().snapshot()->mutedDeviceUIDs.empty());
    EXPECT_FALSE(hw.device(speakers)->muted);
    EXPECT_FALSE(hw.device(paBox)->muted);
}

TEST_F(IsolationControllerTest, AMissingLiveShortcutIsRecordedAsNotRunAndNotUndone)
{
    // The shortcut for Standby is installed on purpose: it could run, and the test shows it does
    // not, because the record says that the Live one never ran.
    tool.setInstalled({"Orvane Standby"});
    lockdownWith({false, false, true});
    ASSERT_TRUE(controller().goLive("Operator"));
    EXPECT_TRUE(logged("Warning: shortcut \"Orvane Live\" not available"));
    EXPECT_FALSE(fileSnapshot()->focusShortcutRan);
    EXPECT_TRUE(tool.runs().empty()); // not installed: no run was started
    controller().standby("Operator");
    EXPECT_TRUE(tool.runs().empty());
}

TEST_F(IsolationControllerTest, ASecondControllerRestoresWhatACrashedOneLeftInTheFile)
{
    lockdownWith({true, true, false});
    const auto before = state();
    {
        // Destroying a controller while it is Live restores nothing, which is what lets the end of
        // this block stand for a crash. The options are set on this object directly because it is
        // separate from the one controller() returns.
        auto first = makeController();
        first->setLevel(IsolationLevel::lockdown);
        first->setLockdown({true, true, false});
        ASSERT_TRUE(first->goLive("Operator"));
        // The process ends here without Standby.
    }
    // Without the file the recovery below would have nothing to work from, so this is a hard
    // condition.
    ASSERT_TRUE(std::filesystem::exists(snapshotFile()));
    lines.clear();
    events.clear();
    auto& second = controller();
    second.recoverIfNeeded();
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    EXPECT_TRUE(second.recoveredFromCrash());
    // Recovery puts the computer back but does not resume the Live period.
    EXPECT_FALSE(second.isArmed());
    EXPECT_FALSE(second.snapshot());
    EXPECT_EQ(lines.back(), "Restored system state left by a previous Live session (went Live 3/8/2023, 8:26 PM)");
    EXPECT_EQ(events.back(),
              (SystemEventNote{"Launched · restored previous system state", SystemEventOutcome::recovered, "System",
                               "Snapshot from Mar 8, 2023, 8:26 PM found; the app was quit while Live"}));
}

// Go Live leaves the output alone because it is on the monitor, so the record has no change for it
// at first. When something moves it to the PA, it goes to the speakers and the record gains the
// change. The original stays "hdmi", not "pa", so Standby returns to the monitor.
TEST_F(IsolationControllerTest, ReassertMovesTheDefaultsOffThePAAgainAndStandbyRestoresTheOriginal)
{
    const auto other = hw.plug(test::simDevice("hdmi", "Monitor", 2));
    hw.setDefaultExternally(DefaultDeviceRole::output, other);
    auto& c = controller();
    // A change the controller makes itself can come back through this callback as well. The
    // default is off the PA by then, so that pass must find nothing to do, or there would be more
    // than the one event expected below.
    monitor().onChange = [&](AudioDeviceMonitor::Change change) {
        if (change == AudioDeviceMonitor::Change::defaultOutput ||
            change == AudioDeviceMonitor::Change::defaultSystemOutput)
            c.reassertDefaults();
    };
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_EQ(state().output, other); // was off the PA: untouched
    events.clear();

    hw.setDefaultExternally(DefaultDeviceRole::output, paBox);
    EXPECT_EQ(state().output, speakers);
    EXPECT_EQ(events,
              (std::vector<SystemEventNote>{{"System output changed to PA Box", SystemEventOutcome::restored, "System",
                                             "Set back to MacBook Speakers"}}));
    EXPECT_EQ(fileSnapshot()->previousDefaultOutputUID, "hdmi");
    EXPECT_TRUE(fileSnapshot()->changedDefaultOutput);

    c.standby("Operator");
    EXPECT_EQ(state().output, other);
    EXPECT_EQ(state().systemOutput, paBox);
}

TEST_F(IsolationControllerTest, AReassertThatFailsIsLoggedAndLiveGoesOn)
{
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    // The failure hits the controller's own call, while the outside change on the next line still
    // goes through.
    hw.setFailure(HardwareCall::setDefaultDevice, audioStatus::illegalOperation);
    hw.setDefaultExternally(DefaultDeviceRole::output, paBox);
    c.reassertDefaults();
    // A failed correction does not end the Live period; the operator learns of it from the log.
    EXPECT_TRUE(c.isArmed());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("Could not re-assert system defaults: ")) << lines.back();
}

// ---- what cannot be put back ---------------------------------------------------------------

TEST_F(IsolationControllerTest, AFailedUnmuteWarnsKeepsItsRecordAndIsRetriedWhenADeviceAppears)
{
    lockdownWith({false, true, false});
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    hw.setFailure(HardwareCall::setOutputMute, audioStatus::illegalOperation);
    lines.clear();
    events.clear();
    c.standby("Operator");

    EXPECT_FALSE(logged("Unmuted MacBook Speakers"));
    EXPECT_TRUE(logged("Warning: could not unmute MacBook Speakers"));
    EXPECT_TRUE(hw.device(speakers)->muted);
    // The record shrinks to what is still outstanding: the mute stays, the restored default is
    // taken out. A retry therefore cannot move a default that was changed in the meantime.
    ASSERT_TRUE(fileSnapshot());
    EXPECT_EQ(fileSnapshot()->mutedDeviceUIDs, Lines{"speakers"});
    EXPECT_FALSE(fileSnapshot()->changedDefaultOutput); // that one was put back
    EXPECT_EQ(events.back().title, "Standby");
    EXPECT_EQ(events.back().outcome, SystemEventOutcome::warning);
    EXPECT_EQ(events.back().detail,
              "Not restored: mute of MacBook Speakers; will try again when the device returns or at the next launch");

    hw.clearFailures();
    // The new device has nothing to do with the speakers: the arrival of any device sets off a
    // retry of the whole remaining record.
    hw.plug(test::simDevice("usb2", "Headphones", 2));
    // The retry runs from the event loop and not inside plug(), so the events have to be processed
    // before looking.
    processEvents();
    EXPECT_FALSE(hw.device(speakers)->muted);
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    EXPECT_EQ(events.back(),
              (SystemEventNote{"Restored remaining system state", SystemEventOutcome::restored, "System",
                               "mute of MacBook Speakers"}));
}

TEST_F(IsolationControllerTest, AnOutputUnpluggedWhileLiveIsPutBackWhenItReturns)
{
    // A third output is present while the PA is away, so the system still has somewhere to play
    // besides the speakers.
    const auto other = hw.plug(test::simDevice("hdmi", "Monitor", 2));
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    hw.unplug(paBox); // the previous default output and alert output
    lines.clear();
    c.standby("Operator");
    // The warnings show the uid "pa" and not "PA Box": with the device gone, the uid from the
    // record is what is left to name it by.
    EXPECT_TRUE(logged("Warning: could not restore system output to pa (device gone?)"));
    EXPECT_TRUE(logged("Warning: could not restore sound effects to pa (device gone?)"));
    ASSERT_TRUE(c.unrestored());
    (void)other;

    // The same uid makes this the same device to the record. The id is taken again from plug(), so
    // nothing here depends on it staying the same.
    auto box = test::simDevice("pa", "PA Box", 2);
    paBox = hw.plug(box);
    processEvents();
    EXPECT_EQ(state().output, paBox);
    EXPECT_EQ(state().systemOutput, paBox);
    EXPECT_FALSE(c.unrestored());
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
}

// After the failed restore the speakers stand at 0 while the record says 0.8. If the second Go
// Live simply recorded the current volume, 0 would replace 0.8 and the original would be lost for
// good.
TEST_F(IsolationControllerTest, WhatStandbyLeftIsCarriedIntoTheNextLivePeriod)
{
    hw.unplug(speakers);
    auto s = test::simDevice("speakers", "MacBook Speakers", 2, 0, audioTransport::builtIn);
    // Without a mute, the silencing has to go through the volume, the one value that could be
    // overwritten here.
    s.muteSettable = false;
    s.volume = 0.8f;
    speakers = hw.plug(s);
    lockdownWith({false, true, false});
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    hw.setFailure(HardwareCall::setOutputVolume, audioStatus::illegalOperation);
    c.standby("Operator");
    // No device arrives after this, so the retry is not set off and the old record is still open
    // at the next Go Live.
    hw.clearFailures();
    ASSERT_EQ(c.unrestored()->previousVolumes.at("speakers"), 0.8f);

    // Going Live again before the retry: the original volume must survive the new record.
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_EQ(c.snapshot()->previousVolumes.at("speakers"), 0.8f);
    c.standby("Operator");
    EXPECT_EQ(hw.device(speakers)->volume, 0.8f);
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
}

TEST_F(IsolationControllerTest, AnUnreadableFileIsLoggedAndSetAsideNeverOverwritten)
{
    std::filesystem::create_directories(folder / "Orvane");
    // This is valid JSON, but armedAt is a date text where a number is expected, so the record
    // cannot be read.
    std::ofstream(snapshotFile()) << "{\"armedAt\":\"2023-03-08T20:26:40Z\",\"paDeviceUID\":\"pa\"}";
    auto& c = controller();
    c.recoverIfNeeded();
    EXPECT_FALSE(c.recoveredFromCrash());
    EXPECT_FALSE(std::filesystem::exists(snapshotFile()));
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(folder / "Orvane"))
        if (e.path().filename().string().starts_with("system-state.unreadable-"))
            aside.push_back(e.path());
    // Exactly one file was set aside, and the log line ends with its name so that it can be found.
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Warning: the system state file left by a previous Live session cannot be read"));
    EXPECT_TRUE(lines[0].ends_with("kept as " + aside[0].filename().string())) << lines[0];
    EXPECT_EQ(state().output, paBox); // nothing restored

    // A full round trip writes and removes a state file of its own; the one set aside must survive
    // that.
    ASSERT_TRUE(c.goLive("Operator"));
    c.standby("Operator");
    EXPECT_TRUE(std::filesystem::exists(aside[0]));
}

TEST_F(IsolationControllerTest, GoLiveSetsAsideABadFileItFindsAndTakesOverAGoodOne)
{
    std::filesystem::create_directories(folder / "Orvane");
    // recoverIfNeeded() is not called here, so Go Live has to deal with the leftover itself before
    // it writes its own record.
    std::ofstream(snapshotFile()) << "not json";
    auto& c = controller();
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_TRUE(lines.front().starts_with("Warning: the system state file left by a previous Live session"));
    c.standby("Operator");

    // A readable leftover (an earlier version's, with only the two required keys and a mute).
    hw.device(speakers); // still there
    // The speakers are muted directly, so the hardware agrees with the record written next.
    ASSERT_TRUE(deviceProperty::setOutputMute(hw, speakers, true));
    std::ofstream(snapshotFile()) << "{\"armedAt\":0,\"paDeviceUID\":\"pa\",\"mutedDeviceUIDs\":[\"speakers\"]}";
    // This Live period is at routing and mutes nothing itself. The uid in its record comes from
    // the leftover, and Standby then undoes that mute along with its own changes.
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_EQ(c.snapshot()->mutedDeviceUIDs, Lines{"speakers"});
    c.standby("Operator");
    EXPECT_FALSE(hw.device(speakers)->muted);
}

// ---- checks --------------------------------------------------------------------------------

struct Row {
    std::string id;
    IsolationCheck::Status status;
    std::string detail;
    bool operator==(const Row&) const = default;
    // gtest picks this up when a comparison fails and prints "id/status/detail" instead of raw
    // bytes.
    friend void PrintTo(const Row& r, std::ostream* os) { *os << r.id << "/" << int(r.status) << "/" << r.detail; }
};

// The texts are converted to std::string, so a whole list of checks can be compared with literals
// in one expectation.
std::vector<Row> rows(const IsolationController& c)
{
    std::vector<Row> out;
    for (const auto& r : c.checks())
        out.push_back({r.id.toStdString(), r.status, r.detail.toStdString()});
    return out;
}

using S = IsolationCheck::Status;

// The rows are read in four situations: no PA chosen, ready in lockdown, Live in lockdown, and
// routing with the PA missing. Lists are compared whole, so an extra row fails as surely as a
// wrong one.
TEST_F(IsolationControllerTest, CheckRowsFollowThePADeviceTheDefaultsAndTheLockdownOptions)
{
    auto& c = controller();
    lockdownWith({true, true, true});

    // Without a chosen device there is one row and no others, even in lockdown.
    pa.uid.reset();
    c.refreshChecks();
    EXPECT_EQ(rows(c), (std::vector<Row>{{"pin", S::fail, "None chosen: pick it in Settings ▸ Speakers"}}));

    pa.uid = "pa";
    // Older names beside the two current ones add a hint to the focus row but leave its status at
    // off, since the current pair is complete.
    c.applyShortcutNames({"Orvane Live", "Orvane Standby", "Ludmere On Air", "Orvane Off Air"});
    EXPECT_EQ(rows(c),
              (std::vector<Row>{
                  {"pin", S::ok, "Announcements play to PA Box"},
                  {"defout", S::fail, "This computer's sound output is the PA device"},
                  {"sysout", S::fail, "Alert sounds go to the PA device"},
                  {"hog", S::ok, "Will lock when Live"},
                  {"silence", S::off, "Mutes when Live"},
                  {"focus", S::off,
                   "Turns on when Live Older shortcuts from an earlier version (“Orvane Off Air”, "
                   "“Ludmere On Air”) aren't used any more; delete them in the Shortcuts app."},
              }));

    // Two inputs are set: the tool decides what Go Live can run, and the applied names decide what
    // the focus row reports.
    tool.setInstalled({"Orvane Live", "Orvane Standby"});
    c.applyShortcutNames({"Orvane Live", "Orvane Standby"});
    ASSERT_TRUE(c.goLive("Operator"));
    EXPECT_EQ(rows(c),
              (std::vector<Row>{
                  {"pin", S::ok, "Announcements play to PA Box"},
                  {"defout", S::ok, "Other apps play to MacBook Speakers"},
                  {"sysout", S::ok, "Alerts and notifications play to MacBook Speakers"},
                  {"hog", S::ok, "Locked: no other app can use it"},
                  {"silence", S::ok, "Muted while Live"},
                  {"focus", S::ok, "On: notifications are held"},
              }));
    c.standby("Operator");

    c.setLevel(IsolationLevel::routing);
    // The PA is still chosen, so its row names it as missing instead of asking for a choice.
    pa.missing = true;
    // A default that cannot be read is shown as "none" and counts as off the PA, so both rows are
    // ok.
    hw.setFailure(HardwareCall::defaultDevice, audioStatus::unspecified);
    c.refreshChecks();
    EXPECT_EQ(rows(c),
              (std::vector<Row>{{"pin", S::fail, "PA Box is unplugged or missing"},
                                {"defout", S::ok, "Other apps play to none"},
                                {"sysout", S::ok, "Alerts and notifications play to none"}}));
}

// A device that cannot be locked gives a warning and one held by another process gives a failure,
// and the failure wins over the warning. With z1 unlockable and z2 held by process 412, the text
// therefore speaks of z2.
TEST_F(IsolationControllerTest, HogRowReportsTheWorstZoneDevice)
{
    const auto z1 = hw.plug(test::simDevice("z1", "Zone One", 2));
    hw.plug(test::simDevice("z2", "Zone Two", 2));
    hw.setFailure(HardwareCall::hogModeOwner, audioStatus::unknownProperty, z1);
    pa.members = {"z1", "z2"};
    auto& c = controller();
    EXPECT_EQ(c.hogCheck("pa"),
              std::pair(S::warn, std::string("This device can't be locked; Routing protection still applies")));
    hw.holdHogMode(hw.idOf("z2"), 412);
    EXPECT_EQ(c.hogCheck("pa"), std::pair(S::fail, std::string("Another app has it locked (process 412)")));
    // No devices at all counts as held by us, the best state, so an empty list adds no complaint.
    EXPECT_EQ(HogStatus::overall({}), HogStatus{HogStatus::Ours{}});

    // With no members, the check falls back to the single device passed in.
    pa.members.clear();
    hw.setHogModeSettable(paBox, false);
    EXPECT_EQ(c.hogCheck("pa"),
              std::pair(S::warn, std::string("This device can't be locked; Routing protection still applies")));
}

// One of the two shortcuts is not enough. When nothing but an older name is found, the text speaks
// of replacing it instead of a plain install.
TEST_F(IsolationControllerTest, FocusRowWithoutBothShortcutsAsksForThem)
{
    auto& c = controller();
    lockdownWith({false, false, true});
    c.applyShortcutNames({"Orvane Live"});
    EXPECT_FALSE(c.focusShortcutInstalled());
    EXPECT_EQ(rows(c).back(), (Row{"focus", S::warn, "Needs its two shortcuts installed"}));
    c.applyShortcutNames({"Orvane On Air"});
    EXPECT_EQ(rows(c).back(),
              (Row{"focus", S::warn, "Found shortcuts with an older name; install the new ones to replace them"}));
}

TEST_F(IsolationControllerTest, ShortcutStatusIsListedInTheBackgroundAndClearedOutsideLockdown)
{
    tool.setInstalled({"Orvane Live", "  Orvane Standby\t", "Ludmere Off Air"});
    auto& c = controller();
    lockdownWith({false, false, true});
    // The listing runs in the background and its names are applied from the event loop, so nothing
    // is known before this. The padded "Orvane Standby" is still recognised because the names are
    // trimmed.
    processEvents();
    EXPECT_TRUE(c.focusShortcutInstalled());
    EXPECT_EQ(c.oldFocusShortcuts(), Lines{"Ludmere Off Air"});

    const auto before = tool.invocations().size();
    // Leaving lockdown forgets both results at once; they are not refreshed, as the unchanged
    // invocation count shows.
    c.setLevel(IsolationLevel::routing);
    EXPECT_FALSE(c.focusShortcutInstalled());
    EXPECT_TRUE(c.oldFocusShortcuts().empty());
    EXPECT_EQ(tool.invocations().size(), before); // the tool was not asked
}

TEST_F(IsolationControllerTest, AListingThatEndsAfterTheControllerIsGoneIsDropped)
{
    // The real thread pool: the listing blocks until the controller has been destroyed.
    std::promise<void> release;
    // A shared future lets both listings wait on the same promise. Once it is set, the second
    // passes straight through.
    auto gate = release.get_future().share();
    // This counts listings that ran to their end, whether or not their names were applied. The
    // shared pointer keeps it alive for a listing still running on a pool thread.
    auto applied = std::make_shared<std::atomic<int>>(0);
    IsolationController::Services services{
        SnapshotStore::init(folder), ShortcutsRunning::over(tool), sleep, clock, Calendar("UTC", "en_US"), {}};
    services.shortcuts.names = [gate, applied] {
        gate.wait();
        ++*applied;
        return Names{"Orvane Live", "Orvane Standby"};
    };
    {
        IsolationController live(pa, hw, monitor(), services);
        // The spy is attached before the first listing can be started, so its signal cannot be
        // missed.
        QSignalSpy spy(&live, &IsolationController::shortcutNamesApplied);
        live.setLevel(IsolationLevel::lockdown);
        live.setLockdown({false, false, true}); // starts the first listing
        // Released only after the listing was requested, so the first result is certain to arrive
        // later, through the wait below.
        release.set_value();
        ASSERT_TRUE(spy.wait(30000));
        EXPECT_TRUE(live.focusShortcutInstalled());
        live.setLevel(IsolationLevel::routing);
        live.setLevel(IsolationLevel::lockdown); // a second listing, whose result arrives after the scope
    }
    // Waiting for the pool makes sure that the second listing has finished and handed over its
    // result before the events are processed. Without it the late result might come after the test
    // and prove nothing.
    QThreadPool::globalInstance()->waitForDone();
    processEvents(); // its result finds no controller
    EXPECT_EQ(applied->load(), 2);
}

} // namespace
} // namespace orvane

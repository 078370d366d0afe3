// The operator's play paths: play on the PA, the emergency request and the Emergency PIN,
// previews of emergency-tone items and push-to-talk.

#include "app/AppFixture.h"
#include "app/ToneAnnouncement.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/platform/sim/SimulatedInputStream.h"

#include <cmath>

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// Each test makes the application object on one simulated two-channel device, stores tone
// announcements in its library and plays them through it. An ordinary item goes on to the engine,
// where the tests read it from nowPlaying(). An item with an attention tone stops short of that
// and is held as a request or a preview until a PIN or a confirmation releases it. start() has to
// come first in a test, since announcement() writes to the store of the object it makes.
class AppPlay : public ::testing::Test {
protected:
    // The device is plugged in and delivered before the profile names it, and both come before the
    // application object is made, so it starts with its PA device present.
    AppModel& start(bool withMic = false)
    {
        SimulatedDevice mixer = simBox("usb-pa", "USB PA", 2);
        // The input channel lets the same box serve as the microphone in the push-to-talk tests.
        mixer.inputChannels = 1;
        scene.hw.plug(mixer);
        scene.executor.runPending();
        scene.seedProfile([](OutputProfile& p) {
            p.deviceUID = "usb-pa";
            p.chimeRaw = "builtin:twoTone";
        });
        auto services = scene.services();
        // The factory has to be replaced before the services are moved into make(). It captures
        // the fixture, whose executor drives the simulated stream.
        if (withMic)
            services.makeInputStream = [this] { return std::make_unique<SimulatedInputStream>(scene.executor, 1); };
        AppModel& app = scene.make(std::move(services));
        scene.executor.runPending();
        return app;
    }

    // An announcement with a short tone as its audio; `file` false leaves the audio out.
    LibraryItem announcement(const std::string& title, std::optional<std::string> chime = std::nullopt,
                             bool file = true)
    {
        // Reads scene.app, so start() must have run. The tone is 1000 Hz and lasts 0.1 s.
        return toneAnnouncement(scene.app->store(), title, 1000, 0.1, std::move(chime), file);
    }

    void unplugPA()
    {
        // The removal reaches the application object through the executor, so it is delivered here
        // before the test plays anything.
        scene.hw.unplug(scene.hw.idOf("usb-pa"));
        scene.executor.runPending();
    }

    AppScene scene;
};

} // namespace

TEST_F(AppPlay, PlaysOnThePA)
{
    AppModel& app = start();
    const auto item = announcement("Doors");
    app.play(item);
    // The engine gets a moment to begin; nowPlaying() is read after that, not straight after
    // play().
    scene.executor.advance(20ms);
    ASSERT_TRUE(app.engine().nowPlaying().has_value());
    EXPECT_EQ(app.engine().nowPlaying()->title, "Doors");
    EXPECT_EQ(app.engine().nowPlaying()->trigger, PlayTrigger::manual);
    EXPECT_EQ(app.engine().nowPlaying()->tier, PlayTier::board);
    app.play(item); // queued behind: a decision, no notice
    EXPECT_EQ(app.toast(), std::nullopt);
}

TEST_F(AppPlay, EmergencyToneItemsWaitForThePIN)
{
    AppModel& app = start();
    const auto alarm = announcement("Evacuate", "builtin:attention8");
    app.play(alarm);
    ASSERT_TRUE(app.emergencyRequest().has_value());
    EXPECT_EQ(app.emergencyRequest()->item, alarm);
    EXPECT_EQ(app.emergencyRequest()->trigger, PlayTrigger::manual);
    EXPECT_EQ(app.emergencyRequest()->slot, std::nullopt);
    // The same 20 ms that are enough for an ordinary item to start, so an empty nowPlaying() means
    // the alarm was held back.
    scene.executor.advance(20ms);
    EXPECT_FALSE(app.engine().nowPlaying().has_value());
    EXPECT_EQ(app.toast(), std::nullopt);

    // A sequence one of whose steps plays an item with the 3 s tone.
    app.setEmergencyRequest(std::nullopt);
    const auto inner = announcement("Inner", "builtin:attention3");
    PlaySequence sequence;
    sequence.id = QUuid::createUuid();
    sequence.title = "Drill";
    // The sequence has no attention tone of its own and knows the step's item just by id, so the
    // request can come about only by looking up what the step plays.
    setSteps(sequence, {SequenceStep{QUuid::createUuid(), inner.id(), StepStart::afterPrevious(0), std::nullopt, 0}});
    const auto live = app.store().context().insert(std::move(sequence));
    app.play(LibraryItem{live});
    ASSERT_TRUE(app.emergencyRequest().has_value());
    EXPECT_EQ(app.emergencyRequest()->item.id(), live->id);
}

// A refused play names the PA device; a play that never reached the engine names its own
// reason instead, never the device.
TEST_F(AppPlay, RefusedPlayShowsTheNoticeAndAFailedBuildItsOwnReason)
{
    AppModel& app = start();
    // Both items are made while the device is still there, and it stays unplugged to the end. The
    // second play thus has two possible reasons to fail, and the missing file is the one that must
    // be named.
    const auto doors = announcement("Doors");
    const auto broken = announcement("Broken", std::nullopt, false);
    unplugPA();
    app.play(doors);
    EXPECT_EQ(app.toast(), "Couldn't play: check the PA device (Settings ▸ Speakers).");

    // Lets the first notice run out, so that the next one read must come from the second play.
    scene.executor.advance(5s);
    ASSERT_EQ(app.toast(), std::nullopt);
    // The engine's refusal from before does not explain a play that never reached it.
    app.play(broken);
    ASSERT_TRUE(app.toast().has_value());
    EXPECT_EQ(*app.toast(), "Couldn't play: The audio file for \"Broken\" is missing.");
}

TEST_F(AppPlay, EmergencyPINOutcomes)
{
    AppModel& app = start();
    const auto alarm = announcement("Evacuate", "builtin:attention8");
    // Carries the trigger and the slot of the original press; both must come out again in
    // nowPlaying() once the PIN is accepted, and the trigger also gives the event its source.
    const EmergencyRequest request{QUuid::createUuid(), alarm, PlayTrigger::quickBoard, 2};

    // No PIN set: nothing plays and nothing is written.
    EXPECT_EQ(app.submitEmergencyPIN(request, "1234").kind, EmergencyPIN::Result::Kind::notSet);
    EXPECT_TRUE(scene.events("Emergency tone played").empty());
    EXPECT_TRUE(scene.events("Emergency PIN refused").empty());

    ASSERT_TRUE(app.emergencyPIN().set("2468"));
    EXPECT_EQ(app.submitEmergencyPIN(request, "2468").kind, EmergencyPIN::Result::Kind::ok);
    scene.executor.advance(20ms);
    ASSERT_TRUE(app.engine().nowPlaying().has_value());
    EXPECT_EQ(app.engine().nowPlaying()->trigger, PlayTrigger::quickBoard);
    EXPECT_EQ(app.engine().nowPlaying()->quickBoardSlot, 2);
    const auto played = scene.events("Emergency tone played");
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played.front().outcomeRaw, "warning");
    EXPECT_EQ(played.front().source, "Quick Board");
    EXPECT_EQ(played.front().detail, "Evacuate, with the Emergency PIN");

    // Five wrong tries lock; a sixth during the lock-out is refused and written again.
    const EmergencyRequest remote{QUuid::createUuid(), alarm, PlayTrigger::remote, 1};
    // Four tries answer wrong and the fifth already answers locked, so the lock shows in the reply
    // to the try that causes it.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(app.submitEmergencyPIN(remote, "0000").kind, EmergencyPIN::Result::Kind::wrong);
    EXPECT_EQ(app.submitEmergencyPIN(remote, "0000").kind, EmergencyPIN::Result::Kind::locked);
    // This is the right PIN, accepted earlier in the test: during the lock-out it is refused all
    // the same.
    EXPECT_EQ(app.submitEmergencyPIN(remote, "2468").kind, EmergencyPIN::Result::Kind::locked);
    const auto refused = scene.events("Emergency PIN refused");
    // Four wrong tries, the fifth that locks and the sixth during the lock-out make six rows. The
    // tries before a PIN was set and with the right one added none.
    ASSERT_EQ(refused.size(), 6u);
    EXPECT_EQ(refused.front().source, "Remote");
    EXPECT_EQ(refused.front().detail, "Evacuate");
}

TEST_F(AppPlay, PreviewOfAnEmergencyToneItemWaitsForConfirmation)
{
    AppModel& app = start();
    // Counts the callback's runs: an ordinary item runs it inside preview(), an attention-tone
    // item keeps it until run() is called on the pending preview.
    int runs = 0;
    app.preview(announcement("Doors"), [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(app.emergencyPreview().has_value());

    app.preview(announcement("Evacuate", "builtin:attention3"), [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(app.emergencyPreview().has_value());
    EXPECT_EQ(app.emergencyPreview()->title, "Evacuate");
    app.emergencyPreview()->run();
    EXPECT_EQ(runs, 2);
}

// The release is tried as well, as it arrives with no talk in progress to end.
TEST_F(AppPlay, PushToTalkWithoutTheMicrophoneDoesNothing)
{
    AppModel& app = start();
    app.pushToTalk(true);
    app.pushToTalk(false);
    EXPECT_EQ(app.toast(), std::nullopt);
    EXPECT_FALSE(app.engine().micOpen());
}

TEST_F(AppPlay, PushToTalkWithAndWithoutTheChime)
{
    AppModel& app = start(true);
    // The loop depends on this: without an enabled microphone, push-to-talk does nothing, as the
    // test above shows.
    ASSERT_TRUE(app.engine().enableMic().has_value());
    scene.executor.advance(20ms);
    for (const bool chime : {true, false}) {
        app.setPttChime(chime);
        app.pushToTalk(true);
        scene.executor.advance(20ms);
        EXPECT_EQ(app.toast(), std::nullopt);
        ASSERT_TRUE(app.engine().nowPlaying().has_value());
        // Compares whether a chime buffer is present with the setting of this pass, so one line
        // covers both passes.
        EXPECT_EQ(app.engine().nowPlaying()->chime != nullptr, chime);
        app.pushToTalk(false);
        // Time for the talk to wind down before the next pass starts from a closed microphone.
        scene.executor.advance(2s);
        EXPECT_FALSE(app.engine().micOpen());
    }

    // The microphone is still enabled from before the loop, so the notice can be put down to the
    // lost device.
    unplugPA();
    app.pushToTalk(true);
    EXPECT_EQ(app.toast(), "Push-to-talk unavailable: check the PA device");
}

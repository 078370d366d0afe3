// Output pinning, device loss, reconciling and configuration changes, on simulated devices.

#include "engine/EngineFixture.h"

namespace orvane::test {
namespace {

class PinningTest : public EngineFixture { };

// Begins with a space because the device's name is put in front. The refusals below share this one
// text, also those for AirPlay and for a device without outputs.
const std::string kRefusal =
    " is this computer's own output. It can be the PA only while Orvane Silent Output is installed (Settings ▸ "
    "Speakers ▸ Install Silent Output…). Otherwise plug in a USB audio device for the PA.";

TEST_F(PinningTest, RefusesDevicesThatCannotBeThePAWithOneErrorAndChangesNothing)
{
    struct Case {
        const char* what;
        SimulatedDevice device;
    };
    SimulatedDevice builtIn = device("internal", "Speakers", 2, audioTransport::builtIn);
    SimulatedDevice airPlay = device("air", "Living Room", 2, audioTransport::airPlay);
    SimulatedDevice noOutputs = device("mic", "Mic Box", 0);
    SimulatedDevice hidden = device("hidden", "Hidden", 2);
    hidden.isHidden = true;
    // Plugged before the loop because the aggregate needs the id of this device for its
    // subDevices.
    hardware.plug(builtIn);
    SimulatedDevice aggregate = device("agg", "Aggregate", 4, audioTransport::aggregate);
    aggregate.subDevices = {hardware.idOf("internal")};
    for (const Case& c : {Case{"built-in", builtIn}, Case{"AirPlay", airPlay}, Case{"no outputs", noOutputs},
                          Case{"system-internal", hidden}, Case{"aggregate with built-in", aggregate}}) {
        // The built-in device is already plugged in; the others are added when their turn comes.
        if (hardware.idOf(*c.device.uid) == kAudioNoDevice)
            hardware.plug(c.device);
        const auto result = engine->pin(find(*c.device.uid));
        // An assertion that ends the test, because error() must not be called on a result that
        // holds a value.
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(describe(result.error()), *c.device.name + kRefusal) << c.what;
    }
    // A refusal comes before any effect: no pin is stored, nothing is logged or reported, and the
    // output is not even opened.
    EXPECT_EQ(engine->pinnedDeviceUID(), std::nullopt);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_TRUE(logs.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(output->openCount(), 0);

    // With the silent output installed, the computer's own output may be the PA.
    hardware.plug(device(std::string(AudioDevice::silentOutputUID), "Orvane Silent Output", 2));
    // The same device that was refused above. There is no devicesChanged call in between, so pin
    // itself has to notice the silent output.
    EXPECT_TRUE(engine->pin(find("internal")).has_value());
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(PinningTest, PinsLogsAndReports)
{
    SimulatedDevice eight = device("eight", "Eight Out", 8);
    // The fraction shows that the rate is cut off and not rounded: the texts below say 44100, not
    // 44101.
    eight.nominalSampleRate = 44100.7;
    hardware.plug(eight);
    ASSERT_TRUE(engine->pin(find("eight")).has_value());
    EXPECT_EQ(engine->pinnedDeviceUID(), "eight");
    EXPECT_EQ(engine->pinnedDeviceName(), "Eight Out");
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(engine->deviceOutputChannels(), 8);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], "Pinned to Eight Out [eight] @ 44100 Hz, latency 256 frames; engine running");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (SystemEventNote{"Pinned to Eight Out", SystemEventOutcome::ok, "System", "44100 Hz · 8 ch"}));

    hardware.plug(device("mono", "Mono", 1));
    ASSERT_TRUE(engine->pin(find("mono")).has_value());
    // A device with one channel still counts as two, so two is the lowest channel count seen here.
    // Pinning it needs no unpin of the device before.
    EXPECT_EQ(engine->deviceOutputChannels(), 2);

    // Unpinning a running engine says so; unpinning again says nothing.
    logs.clear();
    events.clear();
    engine->unpin();
    EXPECT_EQ(engine->pinnedDeviceUID(), std::nullopt);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(output->isRunning());
    EXPECT_EQ(logs, std::vector<std::string>{"Engine stopped; no output pinned"});
    EXPECT_EQ(
        events,
        (std::vector<SystemEventNote>{{"Output deselected", SystemEventOutcome::ok, "Operator", "Engine stopped"}}));
    engine->unpin();
    EXPECT_EQ(logs.size(), 1u);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(PinningTest, StartFailuresLeaveTheEngineNotRunning)
{
    // The stream refuses to start: the server's error, nothing renders.
    output->setStartFailure(audioStatus::illegalOperation);
    // A failed start still leaves the device pinned, as the uid check below shows. Callers
    // therefore need isRunning, not the pinned uid, to know whether sound can come out.
    auto result = engine->pin(find("usb-pa"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(std::get<CoreAudioError>(result.error()),
              CoreAudioError::status(audioStatus::illegalOperation, "start output"));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(engine->pinnedDeviceUID(), "usb-pa");
    // Gives a stream that runs by mistake the time to render something before the recording is
    // checked.
    advance(100);
    EXPECT_TRUE(output->recorded().at(0).empty());

    // A device that went away between the list and the pin: the stream cannot bind.
    output->setStartFailure(0);
    // Copied while the device is still plugged in, since find could not supply it afterwards. The
    // start failure is cleared first, so that the error can come from binding alone; the step
    // named in the error tells the two cases apart.
    const AudioDevice gone = find("usb-pa");
    hardware.unplug(usb);
    result = engine->pin(gone);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(std::get<CoreAudioError>(result.error()),
              CoreAudioError::status(audioStatus::badDevice, "pin output device"));
    EXPECT_FALSE(engine->isRunning());

    // A refused request is reported ended as it should be.
    engine->play(request("Hello", tone(440, 0.1f, 0.1)));
    // The engine has not been told of the loss through devicesChanged, so the request ends as
    // failedEngine and not as failedDeviceMissing. It ends within play, without the clock moving.
    EXPECT_EQ(endings, (std::vector<Ending>{{"Hello", PlayOutcome::failedEngine}}));
}

TEST_F(PinningTest, OnlyAnAggregateThatDoesNotRunGetsThreeRetries)
{
    hardware.plug(device("zones", "PA Zones", 4, audioTransport::aggregate));
    output->setStartsStopped(true);
    // pin succeeds although the engine does not run: the start returned no error, the stream just
    // stays stopped. The log and the failed event carry that difference.
    ASSERT_TRUE(engine->pin(find("usb-pa")).has_value());
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(logs.back(), "Pinned to USB PA [usb-pa] @ 48000 Hz, latency 256 frames; engine not running");
    EXPECT_EQ(events.back().outcome, SystemEventOutcome::failed);
    int starts = output->startCount();
    advance(2000);
    EXPECT_EQ(output->startCount(), starts); // a USB device gets none

    ASSERT_TRUE(engine->pin(find("zones")).has_value());
    // Counted after the pin, so its own start is left out. The checks at 300, 800 and 1500 ms find
    // one, two and three more starts, which places one retry in each interval.
    starts = output->startCount();
    advance(300);
    EXPECT_EQ(output->startCount(), starts + 1);
    advance(500);
    EXPECT_EQ(output->startCount(), starts + 2);
    // Changed between the second and the third retry, so the third is the one that gets the engine
    // running.
    output->setStartsStopped(false);
    advance(700);
    EXPECT_EQ(output->startCount(), starts + 3);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(logs.back(), "Engine started on PA Zones after a retry");
    // Once the engine runs, no further start may follow.
    advance(2000);
    EXPECT_EQ(output->startCount(), starts + 3);
}

TEST_F(PinningTest, LossIsReportedOnceAndEndsEverythingThenTheDeviceComesBack)
{
    pinUSB();
    engine->play(request("First", tone(440, 0.1f, 2)));
    engine->play(request("Second", tone(440, 0.1f, 2)));
    advance(100);
    logs.clear();
    events.clear();

    // Every signal of the loss arrives: the stream fails, the list changes, the list again.
    hardware.unplug(usb);
    output->vanish();
    // The loss reaches the engine by several routes, and whichever comes first must mark the
    // device as missing so that the rest stay silent. A second log line, event or ending would
    // fail the exact comparisons below.
    engine->devicesChanged(AudioDevice::allOutputs(hardware));
    advance(50);
    engine->devicesChanged(AudioDevice::allOutputs(hardware));
    engine->checkOutputAlive();

    EXPECT_EQ(logs, std::vector<std::string>{"OUTPUT MISSING: USB PA is gone"});
    EXPECT_EQ(events,
              (std::vector<SystemEventNote>{
                  {"Output device lost", SystemEventOutcome::failed, "System", "USB PA disappeared"}}));
    EXPECT_EQ(endings,
              (std::vector<Ending>{{"First", PlayOutcome::failedDeviceMissing},
                                   {"Second", PlayOutcome::failedDeviceMissing}}));
    EXPECT_TRUE(engine->deviceMissing());
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->isPlaying());
    // The uid is kept through the loss, because it is what a returning device is recognised by.
    EXPECT_EQ(engine->pinnedDeviceUID(), "usb-pa");
    // While the device is missing, a new request ends at once with the same outcome as the
    // interrupted ones.
    engine->play(request("Third", tone(440, 0.1f, 1)));
    EXPECT_EQ(endings.back(), (Ending{"Third", PlayOutcome::failedDeviceMissing}));

    // Back with the same uid: re-pinned by it.
    logs.clear();
    events.clear();
    SimulatedDevice again = device("usb-pa", "USB PA", 2);
    hardware.plug(again);
    engine->devicesChanged(AudioDevice::allOutputs(hardware));
    EXPECT_FALSE(engine->deviceMissing());
    EXPECT_TRUE(engine->isRunning());
    // The order matters: the return is announced before the pin that follows from it, in the log
    // and in the events alike.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0], "Device USB PA reappeared; re-pinning");
    EXPECT_TRUE(logs[1].starts_with("Pinned to USB PA [usb-pa]"));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0],
              (SystemEventNote{"Output device reconnected", SystemEventOutcome::restored, "System",
                               "USB PA came back; re-pinned by UID"}));
    EXPECT_EQ(events[1].title, "Pinned to USB PA");
}

TEST_F(PinningTest, RepinFailureIsLoggedAndReported)
{
    pinUSB();
    hardware.unplug(usb);
    engine->devicesChanged(AudioDevice::allOutputs(hardware));
    ASSERT_TRUE(engine->deviceMissing());
    logs.clear();
    events.clear();
    // Set before the device returns, because devicesChanged starts the re-pin within the call.
    output->setStartFailure(audioStatus::unspecified);
    hardware.plug(device("usb-pa", "USB PA", 2));
    engine->devicesChanged(AudioDevice::allOutputs(hardware));
    // Built from the error itself, so the test checks that log and event carry its description
    // without fixing the wording here.
    const std::string why = CoreAudioError::status(audioStatus::unspecified, "start output").errorDescription();
    EXPECT_EQ(logs.back(), "Re-pin failed: " + why);
    EXPECT_EQ(events.back(), (SystemEventNote{"Re-pin failed", SystemEventOutcome::failed, "System", why}));
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(PinningTest, ReconcileTable)
{
    AudioDevice pa;
    pa.uid = "pa";
    pa.name = "PA";
    pa.outputChannels = 2;
    AudioDevice builtIn = pa;
    // Keeps the uid of pa, so it matches the pinned device and differs just in being built in.
    // That separates present from usable.
    builtIn.isBuiltIn = true;
    AudioDevice silent;
    silent.uid = std::string(AudioDevice::silentOutputUID);
    silent.outputChannels = 2;
    using Action = PAEngine::ReconcileAction;
    struct Case {
        const char* what;
        std::vector<AudioDevice> devices;
        std::optional<std::string> pinned;
        bool missing;
        bool running;
        Action action;
    };
    // A missing device that stays away gives none, which keeps repeated device lists from
    // reporting the loss again. A present device is re-pinned when the engine does not run, even
    // if it was never marked missing. A built-in one has to wait until the silent output is in the
    // list too.
    const Case cases[] = {
        {"nothing pinned", {pa}, std::nullopt, false, false, Action::none},
        {"gone", {}, "pa", false, true, Action::markMissing},
        {"gone, already missing", {}, "pa", true, false, Action::none},
        {"back", {pa}, "pa", true, false, Action::repin},
        {"present, not running", {pa}, "pa", false, false, Action::repin},
        {"present, running", {pa}, "pa", false, true, Action::none},
        {"present, not usable", {builtIn}, "pa", true, false, Action::none},
        {"built-in with silent output", {builtIn, silent}, "pa", true, false, Action::repin},
    };
    for (const Case& c : cases) {
        const auto result = PAEngine::reconcile(c.devices, c.pinned, c.missing, c.running);
        EXPECT_EQ(result.action, c.action) << c.what;
        // The device is looked at for a re-pin alone; the other actions do not promise one.
        if (c.action == Action::repin) {
            EXPECT_EQ(result.device->uid, "pa") << c.what;
        }
    }
}

TEST_F(PinningTest, ConfigurationChangeWhilePlayingRepins)
{
    pinUSB();
    engine->play(request("Song", tone(440, 0.1f, 3)));
    advance(100);
    logs.clear();
    events.clear();
    output->changeConfiguration();
    advance(20);
    // Guards front() and back() and asks for at least two lines between them, whose text is left
    // open.
    ASSERT_GE(logs.size(), 4u);
    EXPECT_EQ(logs.front(), "Engine configuration changed; re-pinning USB PA");
    EXPECT_EQ(events.front(),
              (SystemEventNote{"Output format changed", SystemEventOutcome::warning, "System",
                               "Re-pinned USB PA; playback interrupted"}));
    EXPECT_EQ(logs.back(), "Playback was interrupted by the configuration change");
    // The song ends as stopped and does not resume: after the re-pin the engine runs, but nothing
    // plays.
    EXPECT_EQ(endings, (std::vector<Ending>{{"Song", PlayOutcome::stopped}}));
    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(engine->isPlaying());

    // The stream failing on a device that is gone is a loss, not a re-pin.
    logs.clear();
    // Unplugged before the stream fails and without a devicesChanged call, so the engine has to
    // find out for itself that the device is gone. Were it still plugged in, the failure could be
    // taken for a format change.
    hardware.unplug(usb);
    output->vanish();
    advance(20);
    EXPECT_EQ(logs, std::vector<std::string>{"OUTPUT MISSING: USB PA is gone"});
    EXPECT_FALSE(engine->isRunning());
}

} // namespace
} // namespace orvane::test

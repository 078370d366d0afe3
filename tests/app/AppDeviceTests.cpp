// The PA device: choosing it, the failed pin, the saved device at launch and its arrival, the
// device events, keep-awake and the Bluetooth reconnect loop and connection request.

#include "app/AppFixture.h"

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// The address 00:1A:7D:DA:71:13 is embedded with underscores. The app has to extract it from here
// to match the paired device, which the simulation lists with colons.
constexpr const char* kSpeakerUID = "bluez_sink.00_1A_7D_DA_71_13.a2dp_sink";

// Every test gets a new scene with the two standard devices already plugged in. Further devices
// that should be present at launch have to be plugged in before start().
class AppDevices : public ::testing::Test {
protected:
    void SetUp() override { scene.standardDevices(); }

    // The profile is written before the application is built, because the saved device is read at
    // launch. runPending then carries out what the launch queued, so tests begin in a settled
    // state.
    AppModel& start(std::string savedUID = "")
    {
        scene.seedProfile([&](OutputProfile& p) { p.deviceUID = savedUID; });
        AppModel& app = scene.make();
        scene.executor.runPending();
        return app;
    }
    // Reads the choice from the library. It can differ from selectedDeviceUID(), and several tests
    // depend on seeing both.
    std::string storedUID() { return scene.app->store().currentProfile()->deviceUID; }
    void plugSpeaker() { scene.hw.plug(simBox(kSpeakerUID, "Boom", 2, audioTransport::bluetooth)); }
    float keepAwake() { return scene.app->engine().masterNodes().keepAwakeVolume; }

    AppScene scene;
};

} // namespace

TEST_F(AppDevices, ChoosingThePADevice)
{
    // No device has this UID, so nothing gets pinned, yet the selection still shows it.
    AppModel& app = start("gone");
    EXPECT_EQ(app.selectedDeviceUID(), "gone");

    app.selectPADevice(std::nullopt); // nothing pinned: the stored choice stays
    EXPECT_EQ(app.selectedDeviceUID(), std::nullopt);
    EXPECT_EQ(storedUID(), "gone");

    // An old error is planted so that the successful pin below can be seen to clear it.
    app.setLastError("old");
    app.selectPADevice("usb-pa");
    EXPECT_EQ(app.engine().pinnedDeviceUID(), "usb-pa");
    EXPECT_EQ(storedUID(), "usb-pa");
    EXPECT_EQ(app.lastErrorText(), std::nullopt);

    app.selectPADevice(std::nullopt); // pinned: stored as no device, unpinned
    EXPECT_EQ(storedUID(), "");
    EXPECT_EQ(app.engine().pinnedDeviceUID(), std::nullopt);

    // The zones' aggregate while none exists: unpinned, the choice kept.
    app.selectPADevice(std::string(AudioDevice::zonesAggregateUID));
    EXPECT_EQ(app.engine().pinnedDeviceUID(), std::nullopt);
    EXPECT_EQ(app.selectedDeviceUID(), std::string(AudioDevice::zonesAggregateUID));
}

TEST_F(AppDevices, FailedPinShowsWhatTheEngineKept)
{
    // The first device is pinned at launch, so there is something for the engine to keep when the
    // second one is refused. Afterwards the selection follows the engine, while the library holds
    // the refused choice.
    AppModel& app = start("usb-pa");
    app.selectPADevice("speakers"); // built in: refused
    EXPECT_EQ(app.selectedDeviceUID(), "usb-pa");
    EXPECT_EQ(storedUID(), "speakers"); // tried again at the next launch
    ASSERT_TRUE(app.lastErrorText().has_value());
    EXPECT_TRUE(scene.logged("Pin failed: " + *app.lastErrorText()));
}

TEST_F(AppDevices, ProfileLoadedAtLaunch)
{
    // The upper fields are what the library holds, the lower ones what the running application
    // must make of them.
    struct Case {
        const char* name;
        std::vector<std::int64_t> map;
        std::string isolation;
        std::optional<std::string> preset;
        std::vector<int> engineMap;
        IsolationLevel level;
        std::string presetName;
    };
    // A map is used only if it has two channels: {2, 3} passes through, while three entries or
    // none become {0, 1}. An isolation text that isn't recognised becomes routing, and a missing
    // preset name shows as "Custom".
    const Case cases[] = {
        {"pair", {2, 3}, "lockdown", "Speech", {2, 3}, IsolationLevel::lockdown, "Speech"},
        {"three", {1, 2, 3}, "routing", std::nullopt, {0, 1}, IsolationLevel::routing, "Custom"},
        {"empty", {}, "unknown", std::nullopt, {0, 1}, IsolationLevel::routing, "Custom"},
    };
    for (const auto& c : cases) {
        // Each case needs its own scene, since the profile has to be in place before its
        // application is built.
        AppScene s;
        s.seedProfile([&](OutputProfile& p) {
            p.channelMap = c.map;
            p.isolationRaw = c.isolation;
            p.presetName = c.preset;
            p.lockdownHog = false;
            p.lockdownSilenceMac = true;
            p.lockdownFocus = true;
        });
        AppModel& app = s.make();
        EXPECT_EQ(app.engine().channelMap(), c.engineMap) << c.name;
        EXPECT_EQ(app.isolation().level(), c.level) << c.name;
        EXPECT_EQ(app.presetName(), c.presetName) << c.name;
        EXPECT_EQ(app.isolation().lockdown(), (LockdownOptions{false, true, true})) << c.name;
    }
}

TEST_F(AppDevices, SavedDeviceArrivesLater)
{
    // The device isn't plugged in yet, so the launch leaves it unpinned and waits.
    AppModel& app = start("usb-late");
    EXPECT_TRUE(scene.logged("Saved PA device is not connected; waiting for it"));
    EXPECT_EQ(app.engine().pinnedDeviceUID(), std::nullopt);

    scene.hw.plug(simBox("usb-late", "Late box", 2));
    // Device notifications are queued on the executor, so the application learns of the arrival
    // only here.
    scene.executor.runPending();
    EXPECT_TRUE(scene.logged("Saved PA device arrived; pinning it"));
    EXPECT_EQ(app.engine().pinnedDeviceUID(), "usb-late");

    // Already pinned: another arrival pins nothing.
    scene.hw.plug(simBox("usb-other", "Other", 2));
    scene.executor.runPending();
    EXPECT_EQ(app.engine().pinnedDeviceUID(), "usb-late");
}

TEST_F(AppDevices, DefaultOutputChangeIsLoggedOnce)
{
    start("usb-pa");
    // The output and the sound-effects output change together: two notices, one change.
    scene.hw.setDefaultExternally(DefaultDeviceRole::output, scene.hw.idOf("usb-pa"));
    scene.hw.setDefaultExternally(DefaultDeviceRole::systemOutput, scene.hw.idOf("usb-pa"));
    // Both notices are still queued at this point, so by the time the first is handled both
    // defaults already point to usb-pa and the second brings nothing new.
    scene.executor.runPending();
    const auto lines = scene.logLines();
    EXPECT_EQ(std::ranges::count(lines, std::string("System default changed → usb-pa / fx usb-pa")), 1);
}

TEST_F(AppDevices, BluetoothAddressInUIDs)
{
    // The address may stand at the start, in the middle or at the end, with any of three
    // separators and in either letter case; the result is lower case with hyphens. Five pairs are
    // too few to count as an address.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"bluez_sink.00_1A_7D_DA_71_13.a2dp_sink", "00-1a-7d-da-71-13"},
        {"00:1A:7D:DA:71:13:output", "00-1a-7d-da-71-13"},
        {"speaker-00-1a-7d-da-71-13", "00-1a-7d-da-71-13"},
        {"usb-pa", std::nullopt},
        {"00_1A_7D_DA_71", std::nullopt},
    };
    for (const auto& [uid, address] : cases)
        EXPECT_EQ(AppModel::bluetoothAddressIn(uid), address) << uid;
}

TEST_F(AppDevices, KeepAwakeOnlyForAPresentBluetoothPAWithTheSettingOn)
{
    // Plugged in before launch, so the speaker is pinned right away. The setting hasn't been
    // written yet, and the volume of 1 shows that it counts as on.
    plugSpeaker();
    AppModel& app = start(kSpeakerUID);
    EXPECT_EQ(keepAwake(), 1.0f);

    scene.defaults.set("keepBluetoothSpeakerAwake", false);
    // The speaker is present, so no loop is needed; the call is made because it also applies the
    // changed setting to the engine.
    app.startBluetoothReconnect();
    EXPECT_EQ(keepAwake(), 0.0f);
    scene.defaults.set("keepBluetoothSpeakerAwake", "yes"); // not a Bool: on
    app.startBluetoothReconnect();
    EXPECT_EQ(keepAwake(), 1.0f);

    scene.hw.unplug(scene.hw.idOf(kSpeakerUID)); // missing
    scene.executor.runPending();
    EXPECT_EQ(keepAwake(), 0.0f);

    // This device is present, but it isn't Bluetooth, so keep-awake stays off.
    app.selectPADevice("usb-pa");
    scene.executor.runPending();
    EXPECT_EQ(keepAwake(), 0.0f);
}

TEST_F(AppDevices, OneReconnectLoopEvery15Seconds)
{
    plugSpeaker();
    scene.bluetooth.setPaired(std::vector<BluetoothDeviceInfo>{{"00:1A:7D:DA:71:13", "Boom", 4, false}});
    // A refused attempt leaves the speaker missing, so the loop has a reason to go on to the next
    // one.
    scene.bluetooth.scriptConnection("00:1A:7D:DA:71:13", 1); // refused
    AppModel& app = start(kSpeakerUID);
    EXPECT_FALSE(app.bluetoothReconnectRunning());

    scene.hw.unplug(scene.hw.idOf(kSpeakerUID));
    scene.executor.runPending();
    EXPECT_TRUE(app.bluetoothReconnectRunning());
    EXPECT_EQ(scene.runner.pendingCount(), 1u); // the first attempt at once
    scene.hw.plug(simBox("usb-x", "X", 2));     // another event while the loop runs
    scene.executor.runPending();
    const auto lines = scene.logLines();
    // The line is logged when a loop starts, so a count of one shows that the second device event
    // didn't start another.
    EXPECT_EQ(std::ranges::count(lines, std::string("Bluetooth PA missing: trying to reconnect every 15 s")), 1);

    scene.runner.runAll();
    EXPECT_EQ(scene.runner.pendingCount(), 0u);
    // The fake clock hasn't moved since the first attempt, so 14 s is just short of the interval
    // and the extra second completes the 15.
    scene.executor.advance(14s);
    EXPECT_EQ(scene.runner.pendingCount(), 0u);
    scene.executor.advance(1s);
    EXPECT_EQ(scene.runner.pendingCount(), 1u);

    // The speaker comes back: re-pinned by its UID, the loop stops.
    scene.hw.plug(simBox(kSpeakerUID, "Boom", 2, audioTransport::bluetooth));
    scene.executor.runPending();
    EXPECT_FALSE(app.engine().deviceMissing());
    EXPECT_FALSE(app.bluetoothReconnectRunning());
    scene.runner.runAll(); // the attempt under way ends without acting
    // Two full intervals, long enough for a loop that was still alive to queue another attempt.
    scene.executor.advance(30s);
    EXPECT_EQ(scene.runner.pendingCount(), 0u);
}

TEST_F(AppDevices, NoReconnectLoopWithoutAnAddressOrWhenHosted)
{
    // Each round removes one condition for the loop: first a UID without an address, then a hosted
    // application whose device does have one.
    for (const bool hosted : {false, true}) {
        AppScene s;
        s.standardDevices();
        s.hw.plug(simBox(hosted ? kSpeakerUID : "usb-box", "Box", 2));
        s.seedProfile([&](OutputProfile& p) { p.deviceUID = hosted ? kSpeakerUID : "usb-box"; });
        auto services = s.services();
        services.hosted = hosted;
        AppModel& app = s.make(std::move(services));
        s.hw.unplug(s.hw.idOf(hosted ? kSpeakerUID : "usb-box"));
        s.executor.runPending();
        // Confirms that the device really counts as missing; otherwise the absence of a loop would
        // prove nothing.
        EXPECT_TRUE(app.engine().deviceMissing());
        EXPECT_FALSE(app.bluetoothReconnectRunning()) << hosted;
    }
}

TEST_F(AppDevices, ConnectingASpeakerLooksTwentyTimes)
{
    const PairedSpeaker speaker{"Boom", "00:1a:7d:da:71:13", false};
    for (const bool appears : {true, false}) {
        AppScene s;
        s.standardDevices();
        s.bluetooth.setPaired(std::vector<BluetoothDeviceInfo>{{"00:1A:7D:DA:71:13", "Boom", 4, false}});
        s.bluetooth.scriptConnection("00:1A:7D:DA:71:13", 0);
        AppModel& app = s.make();
        app.connectBluetoothSpeaker(speaker);
        EXPECT_EQ(app.bluetoothStatus(), "Connecting to Boom…");
        s.runner.runAll(); // connected; the first look finds nothing
        // The first look comes at once and the twentieth after 9.4 s but within 10 s, which fits
        // looks half a second apart: 19 gaps make 9.5 s. A speaker plugged in now is found by the
        // last look alone.
        s.executor.advance(9400ms);
        if (appears)
            s.hw.plug(simBox(kSpeakerUID, "Boom", 2, audioTransport::bluetooth)); // before the 20th look
        s.executor.advance(600ms);
        if (appears) {
            EXPECT_EQ(app.bluetoothStatus(), std::nullopt);
            EXPECT_EQ(app.engine().pinnedDeviceUID(), kSpeakerUID);
            EXPECT_TRUE(s.logged("Bluetooth: connected Boom"));
        } else {
            // The connection itself succeeded, so the text blames the missing sound output, not
            // the range or the power.
            EXPECT_EQ(app.bluetoothStatus(),
                      "Boom connected, but this computer didn't offer it as a sound output. Check "
                      "it's a speaker, not a microphone or keyboard.");
        }
    }

    // A connection that fails ends with the other text.
    AppScene s;
    // No device is paired and no result is scripted in this scene, so the attempt fails.
    AppModel& app = s.make();
    app.connectBluetoothSpeaker(speaker);
    s.runner.runAll();
    s.executor.advance(10s);
    EXPECT_EQ(app.bluetoothStatus(),
              "Couldn't connect to Boom. Switch it on, bring it within a few metres of this computer, and try again.");
}

/*
 * Gives a test an isolation controller over simulated hardware and lets it check the outcome by
 * value. IsolationScene owns the fakes, builds the monitor and the controller over them on first
 * use, and gathers log lines and events through callbacks that point back into the scene. Devices
 * plugged before that first use are there when the monitor is built. A test can take state()
 * before and after a round trip and compare the two with ==, while fileSnapshot() shows what the
 * controller left on disk.
 */
#pragma once
// A controller over simulated devices: "PA Box" (USB) and "MacBook Speakers" (built in), both
// defaults on the PA, a scripted sleep inhibitor and shortcuts tool, and the snapshot file in
// a temporary folder. Log lines and events are collected.

#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "Orvane/platform/sim/SimulatedShortcutsTool.h"
#include "Orvane/platform/sim/SimulatedSleepInhibitor.h"
#include "devices/DeviceFixtures.h"
#include "platform/PulseTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace orvane::test {

// Each override returns its field as it stands at the call, so a test can change the PA output
// between two steps.
struct FakePA final : PAOutputState {
    std::optional<std::string> uid;
    std::optional<std::string> name;
    bool running = true;
    bool missing = false;
    std::vector<std::string> members;

    std::optional<std::string> pinnedDeviceUID() const override { return uid; }
    std::optional<std::string> pinnedDeviceName() const override { return name; }
    bool isRunning() const override { return running; }
    bool deviceMissing() const override { return missing; }
    std::vector<std::string> memberUIDs() const override { return members; }
};

// What a test compares before and after: the defaults and each device's controls.
struct ComputerState {
    struct Controls {
        bool muted;
        // Compared exactly, like the other fields: a volume that comes back as 0.49 instead of 0.5
        // makes two states differ.
        float volume;
        std::int32_t hogOwner;
        bool operator==(const Controls&) const = default;
    };
    // 0 stands for no default device, or one that could not be read; see state().
    AudioObjectID output = 0;
    AudioObjectID systemOutput = 0;
    std::map<std::string, Controls> devices;
    bool operator==(const ComputerState&) const = default;
};

// One scene: several can exist in one test, for tables of cases.
class IsolationScene {
public:
    IsolationScene()
    {
        coreApplication();
        speakers = hw.plug(simDevice("speakers", "MacBook Speakers", 2, 0, audioTransport::builtIn));
        paBox = hw.plug(simDevice("pa", "PA Box", 2));
        hw.setDefaultExternally(DefaultDeviceRole::output, paBox);
        hw.setDefaultExternally(DefaultDeviceRole::systemOutput, paBox);
        // The UID matches the device plugged above, so the PA output and the simulated box are the
        // same device.
        pa.uid = "pa";
        pa.name = "PA Box";
        folder = std::filesystem::path(temp.path().toStdString());
    }

    // Made on first use, so that a test can plug further devices before.
    AudioDeviceMonitor& monitor()
    {
        if (!monitor_)
            monitor_ = std::make_unique<AudioDeviceMonitor>(hw);
        return *monitor_;
    }

    // Each call makes a new controller over the same folder, fakes and monitor, so a second one
    // can act as a next launch that finds the first one's snapshot file. The caller owns it and
    // must drop it before the scene, because its callbacks capture this.
    std::unique_ptr<IsolationController> makeController()
    {
        // The last service runs its work at once on the calling thread, so the effects are there
        // when the call returns. The fixed time zone and locale keep results independent of the
        // machine.
        IsolationController::Services services{SnapshotStore::init(folder),
                                               ShortcutsRunning::over(tool),
                                               sleep,
                                               clock,
                                               Calendar("UTC", "en_US"),
                                               [](std::function<void()> work) { work(); }};
        auto c = std::make_unique<IsolationController>(pa, hw, monitor(), std::move(services));
        // Assigned after construction, so only lines logged from here on are collected.
        c->log = [this](const std::string& line) { lines.push_back(line); };
        c->onEvent = [this](const SystemEventNote& note) { events.push_back(note); };
        return c;
    }

    IsolationController& controller()
    {
        if (!controller_)
            controller_ = makeController();
        return *controller_;
    }

    void lockdownWith(LockdownOptions options)
    {
        controller().setLevel(IsolationLevel::lockdown);
        controller().setLockdown(options);
    }

    std::filesystem::path snapshotFile() const { return folder / "Orvane" / "system-state.json"; }
    // Contents of a kind other than present give nullopt quietly; bytes that do not decode give
    // nullopt too, but also fail the test and show the contents.
    std::optional<SystemStateSnapshot> fileSnapshot() const
    {
        auto contents = SnapshotStore{snapshotFile()}.read();
        if (contents.kind != SnapshotStore::Contents::Kind::present)
            return std::nullopt;
        auto decoded = SystemStateSnapshot::decode(contents.bytes);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(decoded.has_value()) << contents.bytes;
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }

    ComputerState state()
    {
        ComputerState s;
        s.output = hw.defaultDevice(DefaultDeviceRole::output).value_or(0);
        s.systemOutput = hw.defaultDevice(DefaultDeviceRole::systemOutput).value_or(0);
        for (const auto& d : hw.deviceIDs().value_or(std::vector<AudioObjectID>{}))
            if (auto* sim = hw.device(d))
                s.devices[sim->uid.value_or("")] = {sim->muted, sim->volume, sim->hogOwner};
        return s;
    }

    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    static void processEvents() { QCoreApplication::processEvents(); }

    SimulatedAudioHardware hw;
    AudioObjectID speakers = 0;
    AudioObjectID paBox = 0;
    FakePA pa;
    SimulatedSleepInhibitor sleep;
    SimulatedShortcutsTool tool;
    FakeClock clock{fromReferenceSeconds(700000000)};
    QTemporaryDir temp;
    std::filesystem::path folder;
    std::vector<std::string> lines;
    std::vector<SystemEventNote> events;

private:
    // Declared after the fakes because members are destroyed in reverse order: the controller goes
    // first, then the monitor it uses, then the hardware beneath both.
    std::unique_ptr<AudioDeviceMonitor> monitor_;
    std::unique_ptr<IsolationController> controller_;
};

// gtest makes a new object for each test, so no devices, files or log lines carry over.
class IsolationFixture : public ::testing::Test, public IsolationScene { };

} // namespace orvane::test

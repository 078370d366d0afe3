/*
 * Lets a test play the outside world around one AppModel and read back what it did. AppScene owns
 * the simulated parts and passes them on through services(); a test first seeds the library and
 * plugs in devices, then calls make(), then acts through the scene's members. Nothing moves by
 * itself: queued work and timers run when the executor is told to, and background jobs when the
 * runner is. The log and event readers go through the application, so they need make() to have
 * been called.
 */
#pragma once
// An application object over simulated devices, a real library in a temporary folder, a fake
// clock and a manual background runner. Devices are plugged before make(); the operator log
// lines, the notices and the system-log mirror are there to read.

#include "Orvane/app/AppModel.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "Orvane/platform/sim/SimulatedBluetoothDevices.h"
#include "Orvane/platform/sim/SimulatedOutputStream.h"
#include "Orvane/platform/sim/SimulatedShortcutsTool.h"
#include "Orvane/platform/sim/SimulatedSleepInhibitor.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "platform/PulseTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// Fields not set here keep the defaults of SimulatedDevice. Using the same UID again after an
// unplug makes the device count as the old one returning.
inline SimulatedDevice simBox(std::string uid, std::string name, std::int64_t outputs,
                              std::uint32_t transport = audioTransport::usb)
{
    SimulatedDevice d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.outputChannels = outputs;
    d.transportType = transport;
    return d;
}

// A hot-key port that records what it was asked and answers a scripted problem text.
class FakeHotKeys final : public HotKeyPort {
public:
    std::optional<std::string> registerFromSettings(const Defaults&) override
    {
        // Counted even when a problem is returned, so tests can tell a failed registration from
        // none at all.
        ++registrations;
        return problem;
    }
    int registrations = 0;
    std::optional<std::string> problem;
};

// Keeps the two ways of receiving the model apart: attach() sets the flag, setModel() only
// replaces the pointer.
class FakeMidi final : public MidiPort {
public:
    void attach(AppModel& m) override
    {
        attached = true;
        model = &m;
    }
    void setModel(AppModel& m) override { model = &m; }
    bool attached = false;
    AppModel* model = nullptr;
};

class AppScene {
public:
    AppScene()
    {
        coreApplication();
        clock.set(fromReferenceSeconds(800'000'000)); // 2026
        support = std::filesystem::path(temp.path().toStdString()) / "Support";
        // Creates only the outer folder; the library folder inside it is left to whoever opens the
        // store.
        std::filesystem::create_directories(support);
    }

    std::filesystem::path libraryFolder() const { return support / "Orvane"; }

    // The computer's own speakers and a two-channel USB PA box.
    void standardDevices()
    {
        hw.plug(simBox("speakers", "MacBook Speakers", 2, audioTransport::builtIn));
        hw.plug(simBox("usb-pa", "USB PA", 2));
    }

    // Changes the library before the application object opens it.
    template <typename F> void seed(F&& change)
    {
        // Opens the same folder the application will use. The store is released when this function
        // returns, so it is closed again before make() opens it.
        auto opened = LibraryStore::open(libraryFolder(), false, clock);
        // A failure returns from this function only. The test goes on, with the library unchanged.
        ASSERT_TRUE(opened.has_value());
        change(**opened);
        (*opened)->save();
    }
    template <typename F> void seedProfile(F&& change)
    {
        seed([&](LibraryStore& store) { store.context().modify(store.currentProfile(), change); });
    }

    AppModel::Services services()
    {
        AppModel::Services s{
            .defaults = defaults,
            .clock = clock,
            .executor = executor,
            .hardware = hw,
            .makeOutputStream =
                [this] {
                    // The check looks the UID up each time it is called, so devices plugged in or
                    // removed after make() are taken into account.
                    return std::make_unique<SimulatedOutputStream>(
                        executor, [this](const std::string& uid) { return hw.idOf(uid) != kAudioNoDevice; });
                },
            .sleep = sleep,
            .notifications = notifications,
            .bluetooth = bluetooth,
            .runner = runner,
            .shortcuts = ShortcutsRunning::over(shortcuts),
            .calendar = Calendar("UTC", "en_US"),
            .applicationSupport = support,
        };
        // A test that needs another value changes the returned services before handing them to
        // make().
        s.hosted = false;
        s.makeHotKeys = [this] {
            auto keys = std::make_unique<FakeHotKeys>();
            // The problem text is copied when the application asks for its hot keys, so
            // hotKeyProblem has to be set before that; later changes go through hotKeys.
            keys->problem = hotKeyProblem;
            // The application takes ownership, so this pointer is valid only as long as that
            // application keeps the object.
            hotKeys = keys.get();
            return keys;
        };
        s.makeMidi = [this] {
            auto m = std::make_unique<FakeMidi>();
            midi = m.get();
            return m;
        };
        s.loadDemo = [this](AppModel&) { ++demoLoads; };
        s.engineTapThread = false;
        s.version = "1.0";
        return s;
    }

    AppModel& make(std::optional<bool> demo = std::nullopt) { return make(services(), demo); }
    AppModel& make(AppModel::Services s, std::optional<bool> demo = std::nullopt)
    {
        // On a second call the new application is built before the old one is destroyed, so for a
        // moment both use the same simulated devices and library folder.
        app = std::make_unique<AppModel>(std::move(s), demo);
        return *app;
    }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> out;
        for (const auto& line : app->log().lines())
            out.push_back(line.text);
        return out;
    }
    bool logged(const std::string& text) const
    {
        const auto lines = logLines();
        // Compares whole lines, so a text that is only part of a line isn't found.
        return std::ranges::find(lines, text) != lines.end();
    }
    std::vector<SystemEvent> events(const std::string& title) const
    {
        std::vector<SystemEvent> out;
        auto rows = app->store().context().fetch<SystemEvent>();
        // A failed fetch gives an empty result, the same as no matching event.
        if (rows)
            for (const auto& row : *rows)
                if (row->title == title)
                    out.push_back(*row);
        return out;
    }

    // The order of these members matters. The folder comes first because the settings file lies in
    // it, the clock precedes the executor and the executor the hardware, as each is built on the
    // one before. The application follows the parts it uses, so it is destroyed before them.
    QTemporaryDir temp;
    std::filesystem::path support;
    Defaults defaults{std::filesystem::path(temp.path().toStdString()) / "defaults.json"};
    FakeClock clock;
    FakeExecutor executor{clock};
    SimulatedAudioHardware hw{&executor}; // device notifications arrive on the main queue
    SimulatedSleepInhibitor sleep;
    SimulatedSystemNotifications notifications;
    SimulatedBluetoothDevices bluetooth;
    SimulatedShortcutsTool shortcuts;
    ManualRunner runner;
    std::unique_ptr<AppModel> app;
    FakeHotKeys* hotKeys = nullptr;
    FakeMidi* midi = nullptr;
    std::optional<std::string> hotKeyProblem;
    int demoLoads = 0;
};

} // namespace orvane::test

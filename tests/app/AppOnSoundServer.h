#pragma once
// An application object on the private sound server of the test run (platform/PulseTestServer.h):
// the server's hardware and playback streams, the system clock on the Qt event loop, simulated
// sleep, notifications, Bluetooth and shortcuts, and a support folder in a temporary folder.
// A fixture mixes it in and calls open() from SetUp once it knows the server runs.

#include "Orvane/app/AppModel.h"
#include "Orvane/base/Async.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/platform/sim/SimulatedBluetoothDevices.h"
#include "Orvane/platform/sim/SimulatedShortcutsTool.h"
#include "Orvane/platform/sim/SimulatedSleepInhibitor.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "platform/PulseTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane::test {

class AppOnSoundServer {
public:
    struct Options {
        // The PA device saved in the library before the application object opens it; empty: none.
        std::string savedDevice;
        // The server's default sink while the test runs, put back afterwards; empty: left alone.
        std::string defaultSink;
        // The demo state the application object starts in; none: the stored one.
        std::optional<bool> demo;
    };

    AppOnSoundServer() = default;
    AppOnSoundServer(const AppOnSoundServer&) = delete;
    AppOnSoundServer& operator=(const AppOnSoundServer&) = delete;
    ~AppOnSoundServer()
    {
        app.reset();
        if (!restoreSink_.empty())
            pactl({"set-default-sink", QString::fromStdString(restoreSink_)});
    }

    // Connects to the server and makes the application object (hosted). Call it through
    // ASSERT_NO_FATAL_FAILURE: it fails the test when the server does not answer.
    void open(const Options& options)
    {
        coreApplication();
        std::string why;
        hardware = PulseAudioHardware::connect(&why);
        ASSERT_NE(hardware, nullptr) << why;
        if (!options.defaultSink.empty()) {
            ASSERT_TRUE(setDefaultSink(options.defaultSink));
            restoreSink_ = options.defaultSink;
        }
        std::filesystem::create_directories(support);
        if (!options.savedDevice.empty()) {
            auto opened = LibraryStore::open(support / "Orvane", false, clock);
            ASSERT_TRUE(opened);
            (*opened)->context().modify((*opened)->currentProfile(),
                                        [&](OutputProfile& p) { p.deviceUID = options.savedDevice; });
            (*opened)->save();
        }
        AppModel::Services services{
            .defaults = defaults,
            .clock = clock,
            .executor = executor,
            .hardware = *hardware,
            .makeOutputStream = [] { return PulseOutputStream::connect(); },
            .sleep = sleep,
            .notifications = notifications,
            .bluetooth = bluetooth,
            .runner = runner,
            .shortcuts = ShortcutsRunning::over(shortcuts),
            .calendar = Calendar("UTC", "en_US"),
            .applicationSupport = support,
        };
        services.hosted = true;
        app = std::make_unique<AppModel>(std::move(services), options.demo);
    }

    QTemporaryDir dir;
    std::filesystem::path support = std::filesystem::path(dir.path().toStdString()) / "Support";
    Defaults defaults{std::filesystem::path(dir.path().toStdString()) / "defaults.json"};
    SystemClock clock;
    QtMainExecutor executor;
    std::unique_ptr<PulseAudioHardware> hardware;
    SimulatedSleepInhibitor sleep;
    SimulatedSystemNotifications notifications;
    SimulatedBluetoothDevices bluetooth;
    SimulatedShortcutsTool shortcuts;
    InlineRunner runner;
    std::unique_ptr<AppModel> app;

private:
    std::string restoreSink_;
};

} // namespace orvane::test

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

class AppScene {
public:
    AppScene()
    {
        coreApplication();
        clock.set(fromReferenceSeconds(800'000'000)); // 2026
        support = std::filesystem::path(temp.path().toStdString()) / "Support";
        std::filesystem::create_directories(support);
    }

    std::filesystem::path libraryFolder() const { return support / "Orvane"; }

    AppModel::Services services()
    {
        AppModel::Services s{
            .defaults = defaults,
            .clock = clock,
            .executor = executor,
            .hardware = hw,
            .makeOutputStream =
                [this] {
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
        s.hosted = false;
        s.engineTapThread = false;
        s.version = "1.0";
        return s;
    }

    AppModel& make(std::optional<bool> demo = std::nullopt) { return make(services(), demo); }
    AppModel& make(AppModel::Services s, std::optional<bool> demo = std::nullopt)
    {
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
        return std::ranges::find(lines, text) != lines.end();
    }
    std::vector<SystemEvent> events(const std::string& title) const
    {
        std::vector<SystemEvent> out;
        auto rows = app->store().context().fetch<SystemEvent>();
        if (rows)
            for (const auto& row : *rows)
                if (row->title == title)
                    out.push_back(*row);
        return out;
    }

    QTemporaryDir temp;
    std::filesystem::path support;
    Defaults defaults{std::filesystem::path(temp.path().toStdString()) / "defaults.json"};
    FakeClock clock;
    FakeExecutor executor{clock};
    SimulatedAudioHardware hw;
    SimulatedSleepInhibitor sleep;
    SimulatedSystemNotifications notifications;
    SimulatedBluetoothDevices bluetooth;
    SimulatedShortcutsTool shortcuts;
    ManualRunner runner;
    std::unique_ptr<AppModel> app;
};

} // namespace orvane::test

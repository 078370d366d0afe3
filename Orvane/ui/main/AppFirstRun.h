#pragma once
// The first-run sheet's view of the application object: the engine's pinned device, the output
// devices, pinning a device, applying a built-in preset, and the host's sleep and power facts
// read off the main thread from the given readers. Says `changed` when the pin or the device
// list changes, so the sheet redraws its rows. Main thread.

#include "Orvane/ui/main/FirstRunModel.h"

#include <QObject>

namespace orvane {

class AppModel;
class HostSleepSettings;
class PowerSources;

class AppFirstRun final : public QObject, public FirstRunApp {
    Q_OBJECT

public:
    struct HostReaders {
        PowerSources& power;
        HostSleepSettings& sleep;
        // Runs the blocking read; empty: the global thread pool.
        std::function<void(std::function<void()>)> runInBackground;
    };
    AppFirstRun(AppModel& app, HostReaders host, QObject* parent = nullptr);

    std::optional<std::string> pinnedDeviceUID() const override;
    std::optional<std::string> pinnedDeviceName() const override;
    std::vector<AudioDevice> outputDevices() const override;
    void selectPADevice(const std::string& uid) override;
    void applyPreset(const std::string& name) override;
    void readHostChecks(std::function<void(HostChecks)> done) override;

signals:
    void changed();

private:
    AppModel& app_;
    HostReaders host_;
};

} // namespace orvane

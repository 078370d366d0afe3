/*
 * Passes the first-run sheet's questions and choices on to the application object, its engine and
 * its device monitor. It stores no device state of its own, so each getter reads the current
 * value, and one signal tells the sheet when to ask again.
 */
#include "Orvane/ui/main/AppFirstRun.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"

namespace orvane {

AppFirstRun::AppFirstRun(AppModel& app, HostReaders host, QObject* parent)
    : QObject(parent), app_(app), host_(std::move(host))
{
    connect(&app_.engine(), &PAEngine::pinnedDeviceChanged, this, &AppFirstRun::changed);
    connect(&app_.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, &AppFirstRun::changed);
}

std::optional<std::string> AppFirstRun::pinnedDeviceUID() const
{
    return app_.engine().pinnedDeviceUID();
}

std::optional<std::string> AppFirstRun::pinnedDeviceName() const
{
    return app_.engine().pinnedDeviceName();
}

std::vector<AudioDevice> AppFirstRun::outputDevices() const
{
    return app_.monitor().outputDevices();
}

void AppFirstRun::selectPADevice(const std::string& uid)
{
    app_.selectPADevice(uid);
}

void AppFirstRun::applyPreset(const std::string& name)
{
    // The name must match a built-in preset exactly; an unknown name changes nothing. The first
    // match is applied and ends the search.
    for (const auto& preset : PresetStore::builtInPresets())
        if (preset.name == name) {
            app_.applyPreset(preset);
            return;
        }
}

void AppFirstRun::readHostChecks(std::function<void(HostChecks)> done)
{
    HostChecks::readInBackground(host_.power, host_.sleep, this, std::move(done), host_.runInBackground);
}

} // namespace orvane

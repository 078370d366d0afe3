/*
 * Finds audio devices by uid and moves or reads the default output and the alert output. The four
 * public setters all go through setDefault, which looks the device up afresh on each call and
 * refreshes the monitor only once the write has succeeded. Volume writes and name lookups use the
 * same search but carry on when the device is gone.
 */
#include "Orvane/devices/LiveIsolationHAL.h"

#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/DeviceProperties.h"

namespace orvane {

std::expected<void, CoreAudioError> LiveIsolationHAL::setDefault(DefaultDeviceRole role, std::string_view uid,
                                                                 bool keepStreams)
{
    auto device = AudioDevice::find(hardware, uid);
    if (!device)
        return std::unexpected(CoreAudioError::notFound("device " + std::string(uid)));
    // The id comes from the lookup just above, so callers can keep a uid on record and need not
    // hold a device id.
    auto made = keepStreams ? deviceProperty::setDefaultDeviceKeepingStreams(hardware, role, device->id)
                            : deviceProperty::setDefaultDevice(hardware, role, device->id);
    if (!made)
        return made;
    monitor.refresh();
    return {};
}

std::expected<void, CoreAudioError> LiveIsolationHAL::setDefaultOutput(std::string_view uid)
{
    return setDefault(DefaultDeviceRole::output, uid, false);
}

std::expected<void, CoreAudioError> LiveIsolationHAL::setSystemOutput(std::string_view uid)
{
    return setDefault(DefaultDeviceRole::systemOutput, uid, false);
}

std::expected<void, CoreAudioError> LiveIsolationHAL::restoreDefaultOutput(std::string_view uid)
{
    return setDefault(DefaultDeviceRole::output, uid, true);
}

std::expected<void, CoreAudioError> LiveIsolationHAL::restoreSystemOutput(std::string_view uid)
{
    return setDefault(DefaultDeviceRole::systemOutput, uid, true);
}

void LiveIsolationHAL::setVolume(std::string_view uid, float value)
{
    if (auto device = AudioDevice::find(hardware, uid))
        (void)hardware.setOutputVolume(device->id, value);
}

std::optional<AudioDevice> LiveIsolationHAL::currentDefault(DefaultDeviceRole role)
{
    // The read can succeed and still name no device, so kAudioNoDevice is tested separately from a
    // failed read.
    auto id = deviceProperty::defaultDevice(hardware, role);
    if (!id || *id == kAudioNoDevice)
        return std::nullopt;
    return AudioDevice::read(hardware, *id);
}

std::string LiveIsolationHAL::nameOf(std::string_view uid)
{
    if (auto device = AudioDevice::find(hardware, uid))
        return device->name;
    return std::string(uid);
}

} // namespace orvane

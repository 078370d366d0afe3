#pragma once
// The isolation controller's access to the sound server (AudioHardware) and the device monitor:
// default-device moves that refresh the monitor afterwards, the volume write, and reading the
// current defaults. Main thread.

#include "Orvane/devices/AudioDevice.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class AudioDeviceMonitor;

class LiveIsolationHAL {
public:
    LiveIsolationHAL(AudioHardware& hardware, AudioDeviceMonitor& monitor) : hardware(hardware), monitor(monitor) { }

    AudioHardware& hardware;
    AudioDeviceMonitor& monitor;

    // The device becomes the default output (or the alert output), then the monitor refreshes.
    // No such device: notFound "device <uid>"; a failing write passes through unrefreshed.
    std::expected<void, CoreAudioError> setDefaultOutput(std::string_view uid);
    std::expected<void, CoreAudioError> setSystemOutput(std::string_view uid);
    // The same for putting a default back: the streams that play now stay where they play, so
    // no other program's sound follows the default back onto the PA.
    std::expected<void, CoreAudioError> restoreDefaultOutput(std::string_view uid);
    std::expected<void, CoreAudioError> restoreSystemOutput(std::string_view uid);
    // Writes the scalar volume; no such device or a failing write does nothing.
    void setVolume(std::string_view uid, float value);

    // The current default of a role as a record: none when the read fails, gives no device,
    // or the device has no record.
    std::optional<AudioDevice> currentDefault(DefaultDeviceRole role);
    // The device's name, or the identifier itself when no device has it.
    std::string nameOf(std::string_view uid);

private:
    std::expected<void, CoreAudioError> setDefault(DefaultDeviceRole role, std::string_view uid, bool keepStreams);
};

} // namespace orvane

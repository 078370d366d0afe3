#pragma once
// The device layer's typed reads and writes of device properties over the sound server
// (AudioHardware): a device's identifier and name, the defaults, mute, volume and exclusive
// use, each failure as CoreAudioError whose context names the property ("get 'dOut'",
// "set 'mute'"). Main thread.

#include "Orvane/platform/AudioHardware.h"
#include "Orvane/platform/CoreAudioError.h"

#include <expected>

namespace orvane::deviceProperty {

template <class T> using Result = std::expected<T, CoreAudioError>;

// 'uid ' or 'lnam' of a device: "get string", or "string property" not found for no string.
Result<std::string> deviceUID(AudioHardware& hardware, AudioObjectID device);
Result<std::string> deviceName(AudioHardware& hardware, AudioObjectID device);

// The device id of a default ('dOut', 'sOut', 'dIn '); kAudioNoDevice when there is none.
Result<AudioObjectID> defaultDevice(AudioHardware& hardware, DefaultDeviceRole role);
Result<void> setDefaultDevice(AudioHardware& hardware, DefaultDeviceRole role, AudioObjectID device);
// The same, the streams that play now staying on the devices they play to.
Result<void> setDefaultDeviceKeepingStreams(AudioHardware& hardware, DefaultDeviceRole role, AudioObjectID device);

Result<bool> outputMute(AudioHardware& hardware, AudioObjectID device);
Result<void> setOutputMute(AudioHardware& hardware, AudioObjectID device, bool muted);
Result<float> outputVolume(AudioHardware& hardware, AudioObjectID device);
Result<void> setOutputVolume(AudioHardware& hardware, AudioObjectID device, float volume);

// The exclusive owner's process id, -1 when free; writing -1 releases.
Result<std::int32_t> hogModeOwner(AudioHardware& hardware, AudioObjectID device);
Result<void> setHogModeOwner(AudioHardware& hardware, AudioObjectID device, std::int32_t pid);

} // namespace orvane::deviceProperty

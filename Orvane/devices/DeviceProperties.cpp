/*
 * Forwards each property read or write to the hardware interface and turns a failure into a
 * CoreAudioError. Three local helpers do the translation: one for values, one for writes and one
 * for strings. The caller of the first two passes the selector that the error names, so it has to
 * match the property actually accessed. Nothing is cached or retried here.
 */
#include "Orvane/devices/DeviceProperties.h"

namespace orvane::deviceProperty {

namespace {

template <class T> Result<T> got(HardwareResult<T> result, std::uint32_t selector)
{
    if (!result)
        return std::unexpected(CoreAudioError::getFailed(result.error(), selector));
    return std::move(*result);
}

Result<void> set(HardwareResult<void> result, std::uint32_t selector)
{
    if (!result)
        return std::unexpected(CoreAudioError::setFailed(result.error(), selector));
    return {};
}

// There are two layers to unwrap: the call can fail, or succeed without a string. Each gets its
// own error, so callers can tell a hardware failure from an absent name or UID.
Result<std::string> string(HardwareResult<std::optional<std::string>> result)
{
    if (!result)
        return std::unexpected(CoreAudioError::status(result.error(), "get string"));
    if (!*result)
        return std::unexpected(CoreAudioError::notFound("string property"));
    return std::move(**result);
}

} // namespace

Result<std::string> deviceUID(AudioHardware& hardware, AudioObjectID device)
{
    return string(hardware.deviceUID(device));
}

Result<std::string> deviceName(AudioHardware& hardware, AudioObjectID device)
{
    return string(hardware.deviceName(device));
}

// Having no default device is a success that carries kAudioNoDevice, so callers must check the
// value as well as the result.
Result<AudioObjectID> defaultDevice(AudioHardware& hardware, DefaultDeviceRole role)
{
    return got(hardware.defaultDevice(role), defaultDeviceSelector(role));
}

Result<void> setDefaultDevice(AudioHardware& hardware, DefaultDeviceRole role, AudioObjectID device)
{
    return set(hardware.setDefaultDevice(role, device), defaultDeviceSelector(role));
}

// Reports the same selector as setDefaultDevice, so the selector in an error does not show which
// of the two calls failed.
Result<void> setDefaultDeviceKeepingStreams(AudioHardware& hardware, DefaultDeviceRole role, AudioObjectID device)
{
    return set(hardware.setDefaultDeviceKeepingStreams(role, device), defaultDeviceSelector(role));
}

Result<bool> outputMute(AudioHardware& hardware, AudioObjectID device)
{
    return got(hardware.outputMute(device), audioSelector::mute);
}

Result<void> setOutputMute(AudioHardware& hardware, AudioObjectID device, bool muted)
{
    return set(hardware.setOutputMute(device, muted), audioSelector::mute);
}

Result<float> outputVolume(AudioHardware& hardware, AudioObjectID device)
{
    return got(hardware.outputVolume(device), audioSelector::virtualMainVolume);
}

Result<void> setOutputVolume(AudioHardware& hardware, AudioObjectID device, float volume)
{
    return set(hardware.setOutputVolume(device, volume), audioSelector::virtualMainVolume);
}

Result<std::int32_t> hogModeOwner(AudioHardware& hardware, AudioObjectID device)
{
    return got(hardware.hogModeOwner(device), audioSelector::hogMode);
}

Result<void> setHogModeOwner(AudioHardware& hardware, AudioObjectID device, std::int32_t pid)
{
    return set(hardware.setHogModeOwner(device, pid), audioSelector::hogMode);
}

} // namespace orvane::deviceProperty

/*
 * Supplies the base behaviour a backend inherits unless it overrides it, built from the
 * interface's own virtual calls. Reading all devices takes the id list and then reads each device
 * in turn, and the alive check searches that same list.
 */
#include "Orvane/platform/AudioHardware.h"

#include <algorithm>

namespace orvane {

std::uint32_t defaultDeviceSelector(DefaultDeviceRole role)
{
    switch (role) {
    case DefaultDeviceRole::output:
        return audioSelector::defaultOutputDevice;
    case DefaultDeviceRole::systemOutput:
        return audioSelector::defaultSystemOutputDevice;
    case DefaultDeviceRole::input:
        return audioSelector::defaultInputDevice;
    }
    return 0;
}

DeviceProperties AudioHardware::deviceProperties(AudioObjectID device)
{
    DeviceProperties p;
    p.id = device;
    p.uid = deviceUID(device);
    // The first test catches a failed read, the second a server that answered with no string.
    // Either way the later fields keep their initial unspecified status.
    if (!p.uid || !*p.uid)
        return p;
    p.name = deviceName(device);
    if (!p.name || !*p.name)
        return p;
    p.outputChannels = channelCount(device, AudioScope::output);
    p.inputChannels = channelCount(device, AudioScope::input);
    p.transportType = transportType(device);
    p.isHidden = isHidden(device);
    p.nominalSampleRate = nominalSampleRate(device);
    p.outputLatencyFrames = outputLatencyFrames(device);
    return p;
}

HardwareResult<std::vector<DeviceProperties>> AudioHardware::allDeviceProperties()
{
    auto ids = deviceIDs();
    if (!ids)
        return std::unexpected(ids.error());
    std::vector<DeviceProperties> all;
    // A device whose reads fail still gets an entry carrying its failures, so the result matches
    // the id list in length and order.
    for (AudioObjectID id : *ids)
        all.push_back(deviceProperties(id));
    return all;
}

HardwareResult<void> AudioHardware::setDefaultDeviceKeepingStreams(DefaultDeviceRole role, AudioObjectID device)
{
    return setDefaultDevice(role, device);
}

HardwareResult<bool> AudioHardware::deviceIsAlive(AudioObjectID device)
{
    auto ids = deviceIDs();
    if (!ids)
        return std::unexpected(ids.error());
    // An unlisted device is a successful false, not an error.
    return std::find(ids->begin(), ids->end(), device) != ids->end();
}

} // namespace orvane

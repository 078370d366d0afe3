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

HardwareResult<bool> AudioHardware::deviceIsAlive(AudioObjectID device)
{
    auto ids = deviceIDs();
    if (!ids)
        return std::unexpected(ids.error());
    return std::find(ids->begin(), ids->end(), device) != ids->end();
}

} // namespace orvane

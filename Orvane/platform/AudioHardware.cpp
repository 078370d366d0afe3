#include "Orvane/platform/AudioHardware.h"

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

} // namespace orvane

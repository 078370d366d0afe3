/*
 * Builds the message for a failed pin, whichever error type the variant holds.
 */
#include "Orvane/engine/PinError.h"

namespace orvane {

std::string PinError::errorDescription() const
{
    return deviceName +
        " is this computer's own output. It can be the PA only while Orvane Silent Output is installed (Settings ▸ "
        "Speakers ▸ Install Silent Output…). Otherwise plug in a USB audio device for the PA.";
}

std::string describe(const PinFailure& failure)
{
    // The generic lambda compiles only while every alternative of PinFailure has an
    // errorDescription().
    return std::visit([](const auto& error) { return error.errorDescription(); }, failure);
}

} // namespace orvane

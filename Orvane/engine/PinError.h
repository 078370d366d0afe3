#pragma once
// Why pinning an output device failed: a device that cannot be the PA (one error for every
// reason), or the sound server's error while binding or starting the stream.

#include "Orvane/platform/CoreAudioError.h"

#include <string>
#include <variant>

namespace orvane {

struct PinError {
    enum class Kind { builtInNotAllowed };
    Kind kind = Kind::builtInNotAllowed;
    std::string deviceName;

    static PinError builtInNotAllowed(std::string name) { return {Kind::builtInNotAllowed, std::move(name)}; }
    std::string errorDescription() const;
    bool operator==(const PinError&) const = default;
};

// What PAEngine::pin fails with.
using PinFailure = std::variant<PinError, CoreAudioError>;
std::string describe(const PinFailure& failure);

} // namespace orvane

#pragma once
// What the isolation controller reads of the PA engine: which device it plays to, whether it
// runs there, and the zone devices. The engine implements it; the controller only reads.

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class PAOutputState {
public:
    virtual ~PAOutputState() = default;
    // The device the engine is pinned to; none while no PA device is chosen.
    virtual std::optional<std::string> pinnedDeviceUID() const = 0;
    virtual std::optional<std::string> pinnedDeviceName() const = 0;
    virtual bool isRunning() const = 0;
    // The pinned device went away.
    virtual bool deviceMissing() const = 0;
    // The devices that make up the zones; empty without zones.
    virtual std::vector<std::string> memberUIDs() const = 0;
};

} // namespace orvane

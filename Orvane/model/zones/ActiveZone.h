#pragma once
// A zone as the engine and the playback service see it: its output channels on the device the
// engine plays zones to (the zones aggregate, or the one zone device), or missing.

#include "Orvane/model/sound/ZoneSound.h"

#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct ZoneOutput;
struct ZoneRoute;

struct ActiveZone {
    QUuid id; // the ZoneOutput row's id
    std::string name;
    std::vector<std::int64_t> channels; // empty while the device is missing
    bool missing = false;
    std::optional<std::string> deviceName;
    ZoneSound sound;

    // In zone order, the connected zones a request plays in: every one without a route,
    // otherwise those whose channel list is one of the route's.
    static std::vector<ActiveZone> zonesInRoute(const std::optional<ZoneRoute>& route,
                                                const std::vector<ActiveZone>& zones);

    bool operator==(const ActiveZone&) const = default;
};

// Output channel count of a connected device (2 for one whose record cannot be read); nothing
// for a device that is not connected.
using ZoneDeviceChannels = std::function<std::optional<std::int64_t>(const std::string& deviceUID)>;

// The active zones of the zone rows (in zone order). The connected zone devices, in the order
// they first appear, are numbered one after another as the aggregate numbers its members; a
// lone device starts at 0. A zone takes its stored channels that exist on its device, or the
// first two outputs ([0] on a one-output device) for the whole box, shifted by its device's
// first channel.
std::vector<ActiveZone> activeZones(const std::vector<ZoneOutput>& rows, const ZoneDeviceChannels& outputChannels);

} // namespace orvane

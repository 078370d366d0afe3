#pragma once
// Which zones one play request plays in, the output channel map of the zones, and the chime
// plan of a zoned request. Pure functions of their arguments.

#include "Orvane/model/values/ChimeChoice.h"

#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct ActiveZone;

struct ZoneRoute {
    std::vector<std::vector<std::int64_t>> zones; // channel lists of the connected chosen zones
    std::vector<std::string> names;               // every chosen zone, connected or not

    // No route (play everywhere) when no chosen id names a zone, or when every zone is chosen
    // and connected. A route without zones means every chosen zone is missing.
    static std::optional<ZoneRoute> make(const std::vector<QUuid>& zoneIDs, const std::vector<ActiveZone>& zones);

    bool operator==(const ZoneRoute&) const = default;
};

// One entry per device output (at least two): 0 left, 1 right, -1 silent. Each list's first
// channel takes left and its others right; a later list wins where lists share a channel.
std::vector<std::int32_t> zoneChannelMap(const std::vector<std::vector<std::int64_t>>& channelLists,
                                         std::int64_t outputChannels);

// Exactly one of the two: the chime for every zone, or one chime per zone's channel list.
struct ChimePlan {
    std::optional<ChimeChoice> single;
    std::map<std::vector<std::int64_t>, ChimeChoice> perZone; // only when single is absent

    bool operator==(const ChimePlan&) const = default;
};

// The item's own chime wins; otherwise each zone's chime (its sound's, else the default), one
// for all when they agree.
ChimePlan zoneChimes(const std::optional<ChimeChoice>& ownChime, const ChimeChoice& defaultChime,
                     const std::vector<ActiveZone>& zones);

} // namespace orvane

#pragma once
// The zones that one cue or one Quick Board slot plays in.

#include "Orvane/model/store/Schema.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class ZoneTargetKind { cue, slot };

std::string_view rawValue(ZoneTargetKind kind);
std::optional<ZoneTargetKind> zoneTargetKindFromRaw(std::string_view word);

struct ZoneTarget {
    QUuid id;
    std::string kindRaw; // "cue" or "slot"
    std::string key;     // the cue's id (upper-case) or the slot number in decimal
    std::vector<QUuid> zoneIDs;

    static const EntityDescription<ZoneTarget>& schemaMetadata();
    bool operator==(const ZoneTarget&) const = default;
};

} // namespace orvane

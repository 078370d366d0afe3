#pragma once
// The older zone rows: channel groups of the PA device (Zone) and whole boxes (ZoneDevice).
// Only the move into ZoneOutput reads them; nothing writes new ones.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct Zone {
    QUuid id;
    QUuid profileID;
    std::string name;
    std::vector<std::int64_t> channels;
    std::int64_t order = 0;

    static const EntityDescription<Zone>& schemaMetadata();
    bool operator==(const Zone&) const = default;
};

struct ZoneDevice {
    QUuid id;
    QUuid profileID;
    std::string deviceUID;
    std::string deviceName;
    std::string zoneName;
    std::int64_t order = 0;

    static const EntityDescription<ZoneDevice>& schemaMetadata();
    bool operator==(const ZoneDevice&) const = default;
};

} // namespace orvane

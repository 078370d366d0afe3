#pragma once
// A speaker-line run on a venue map; `site` holds the owning Site's id.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct WireRun {
    QUuid id;
    std::optional<QUuid> site;
    std::optional<std::string> zoneLabel;
    QByteArray pathData; // JSON array of {"lat","lon"} points
    std::int64_t gaugeAWG = 0;
    double dropAllowanceFt = 0;
    bool isFuture = false;

    static const EntityDescription<WireRun>& schemaMetadata();
    bool operator==(const WireRun&) const = default;
};

} // namespace orvane

#pragma once
// A pole on a venue map; `site` holds the owning Site's id.

#include "Orvane/model/store/Schema.h"

#include <optional>
#include <string>

namespace orvane {

struct Pole {
    QUuid id;
    std::optional<QUuid> site;
    std::string label;
    double lat = 0;
    double lon = 0;
    double heightFt = 0;
    bool placedFromPhone = false;
    bool isFuture = false;

    static const EntityDescription<Pole>& schemaMetadata();
    bool operator==(const Pole&) const = default;
};

} // namespace orvane

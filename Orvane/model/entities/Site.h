#pragma once
// A venue map of the coverage planner. Its poles and wire runs point back at it by id.

#include "Orvane/model/store/Schema.h"

#include <optional>
#include <string>

namespace orvane {

struct Site {
    QUuid id;
    std::string name;
    std::optional<QUuid> profileID;
    double centerLat = 0;
    double centerLon = 0;
    double spanMeters = 0;
    double spanNorthSouthMeters = 0;
    QByteArray buildings; // GeoJSON
    QByteArray streets;   // GeoJSON
    std::optional<TimePoint> mapFetchedAt;
    double ambientDB = 0;
    double buildingLossDB = 0;
    double sensitivityOffsetDB = 0;
    double listenerHeightFt = 0;
    double ampRatedW = 0;
    std::optional<double> headEndLat;
    std::optional<double> headEndLon;
    std::optional<QByteArray> workOrderData;

    static const EntityDescription<Site>& schemaMetadata();
    bool operator==(const Site&) const = default;
};

} // namespace orvane

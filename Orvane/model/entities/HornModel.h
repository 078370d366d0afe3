#pragma once
// A horn loudspeaker type of the coverage planner.

#include "Orvane/model/store/Schema.h"

#include <string>
#include <vector>

namespace orvane {

struct HornModel {
    QUuid id;
    std::string name;
    double sensitivityDB = 0;
    std::vector<double> taps; // watts
    double hCoverageDeg = 0;
    double vCoverageDeg = 0;

    static const EntityDescription<HornModel>& schemaMetadata();
    bool operator==(const HornModel&) const = default;
};

} // namespace orvane

#pragma once
// Cable-length tags of the wire runs on the planner's map: at every pole a run passes and at
// its end, the feet of cable from the run's start.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <string>
#include <vector>

namespace orvane {

struct RunTag {
    std::string key; // run id text + "|" + path index
    GeoPoint point;
    double feet = 0;
    int level = 0; // position among the tags at the same spot (five-decimal coordinates)
    bool operator==(const RunTag&) const = default;

    // Runs by zone (missing as empty), then id text; within a run in path order. Reads only;
    // store errors read as no poles or no runs.
    static std::vector<RunTag> tags(ModelContext& context, const Site& site);
};

} // namespace orvane

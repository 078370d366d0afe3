#pragma once
// The operator's work order heading kept with a venue map: title, scope paragraph and whether
// the job is an all-aerial installation. Main thread (it reads and writes the live site).

#include "Orvane/coverage/model/CoverageRelations.h"

#include <string>

namespace orvane {

struct WorkOrderInfo {
    std::string title = "Aerial Audio Cable Installation";
    std::string scope;
    bool aerial = true;
    bool operator==(const WorkOrderInfo&) const = default;
};

// The stored heading, or the defaults when there is none or it is not an object holding a text
// "title", a text "scope" and a Boolean "aerial". Never writes.
WorkOrderInfo workOrderInfo(const Site& site);

// Stores the heading as compact JSON through the observed setter; the caller saves.
void setWorkOrderInfo(ModelContext& context, const Live<Site>& site, const WorkOrderInfo& info);

} // namespace orvane

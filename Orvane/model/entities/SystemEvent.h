#pragma once
// One row of the system event log. Written only by LibraryStore::logSystemEvent.

#include "Orvane/model/store/Schema.h"

#include <string>

namespace orvane {

struct SystemEvent {
    QUuid id; // not unique
    TimePoint at;
    std::string title;
    std::string outcomeRaw;
    std::string source;
    std::string detail;

    static const EntityDescription<SystemEvent>& schemaMetadata();
    bool operator==(const SystemEvent&) const = default;
};

} // namespace orvane

#pragma once
// What loading the zones needs of the application object, which owns the zone list, the zones
// aggregate and the active zones.

#include "Orvane/model/entities/ZoneOutput.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LibraryStore;
struct OutputProfile;

class ZoneHost {
public:
    virtual ~ZoneHost() = default;
    // Publishes the profile's zones as the application's zone list.
    virtual void setZoneList(std::vector<ZoneOutput> zones) = 0;
    // Builds the zones aggregate and the active zones from the zone list.
    virtual void updateZoneAggregate() = 0;
    // No zones: destroys the aggregate and clears the active zones and the engine's zones.
    virtual void clearZones() = 0;
};

// Moves the profile's older zone rows first (onto the profile's PA device, named after the
// device the engine has pinned, else "PA device"), then publishes the profile's zones and
// builds or clears the active zones.
void reloadZones(LibraryStore& store, const OutputProfile& profile, const std::optional<std::string>& pinnedDeviceName,
                 ZoneHost& host);

} // namespace orvane

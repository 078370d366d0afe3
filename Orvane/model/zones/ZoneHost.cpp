/*
 * Loads a profile's zones from the store and hands them to the host, which then updates or clears
 * its aggregate.
 */
#include "Orvane/model/zones/ZoneHost.h"

#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/store/LibraryStore.h"

namespace orvane {

void reloadZones(LibraryStore& store, const OutputProfile& profile, const std::optional<std::string>& pinnedDeviceName,
                 ZoneHost& host)
{
    // Runs before the zones are read, so the list below reflects its result.
    store.migrateLegacyZones(profile.id, profile.deviceUID, pinnedDeviceName.value_or("PA device"));
    std::vector<ZoneOutput> zones;
    for (const auto& z : store.zoneOutputs(profile.id))
        zones.push_back(*z);
    // Taken before the move, which leaves the vector's contents unspecified.
    const bool any = !zones.empty();
    host.setZoneList(std::move(zones));
    if (any)
        host.updateZoneAggregate();
    else
        host.clearZones();
}

} // namespace orvane

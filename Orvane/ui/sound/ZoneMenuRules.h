#pragma once
// The rules of the zone menu, which chooses the zones something plays in: a list of zone ids in
// the order chosen, empty for all zones. Choosing every zone one by one is the same as all
// zones, so it becomes the empty list. Pure; main thread or any.

#include "Orvane/model/zones/ActiveZone.h"

#include <QUuid>

#include <string>
#include <vector>

namespace orvane {

struct ZoneMenuRules {
    // The names of the chosen zones in zone order, joined by ", "; "All zones" when none is.
    static std::string summary(const std::vector<ActiveZone>& zones, const std::vector<QUuid>& ids);
    // A zone's toggle: on only when the list names it (all zones: every toggle off).
    static bool isOn(const std::vector<QUuid>& ids, const QUuid& zone);
    // The list after switching one zone on (appended) or off (every occurrence removed);
    // the empty list when the result names every zone.
    static std::vector<QUuid> setZone(const std::vector<ActiveZone>& zones, std::vector<QUuid> ids, const QUuid& zone,
                                      bool on);
};

} // namespace orvane

/*
 * Works on the list of chosen zone ids behind the zone menu, without keeping any state. An empty
 * list stands for all zones, so setZone folds a complete choice back into it.
 */
#include "Orvane/ui/sound/ZoneMenuRules.h"

#include <algorithm>
#include <set>

namespace orvane {

std::string ZoneMenuRules::summary(const std::vector<ActiveZone>& zones, const std::vector<QUuid>& ids)
{
    std::string text;
    for (const auto& zone : zones)
        if (isOn(ids, zone.id))
            text += (text.empty() ? "" : ", ") + zone.name;
    return text.empty() ? "All zones" : text;
}

bool ZoneMenuRules::isOn(const std::vector<QUuid>& ids, const QUuid& zone)
{
    return std::ranges::find(ids, zone) != ids.end();
}

std::vector<QUuid> ZoneMenuRules::setZone(const std::vector<ActiveZone>& zones, std::vector<QUuid> ids,
                                          const QUuid& zone, bool on)
{
    if (on)
        ids.push_back(zone);
    else
        std::erase(ids, zone);
    std::set<QUuid> all;
    for (const auto& z : zones)
        all.insert(z.id);
    // Compared as sets, so order and duplicates don't matter: with zones A and B, switching B on
    // in [A] gives [A, B], which becomes [].
    if (!all.empty() && std::set<QUuid>(ids.begin(), ids.end()) == all)
        ids.clear();
    return ids;
}

} // namespace orvane

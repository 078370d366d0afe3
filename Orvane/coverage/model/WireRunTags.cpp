/*
 * Walks each wire run from its start, adding up the feet, and emits a tag at path points close to
 * a pole and at the last point. Runs are sorted first because the levels are handed out in
 * visiting order from one map shared by the runs.
 */
#include "Orvane/coverage/model/WireRunTags.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/TextRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace orvane {

std::vector<RunTag> RunTag::tags(ModelContext& context, const Site& site)
{
    constexpr double kNearPoleMeters = 3;
    constexpr double kMetersPerFoot = 0.3048;

    std::vector<GeoPoint> poles;
    if (auto fetched = polesOf(context, site.id))
        for (const auto& p : *fetched)
            poles.push_back(GeoPoint{p->lat, p->lon});

    LiveList<WireRun> runs;
    if (auto fetched = wireRunsOf(context, site.id))
        runs = std::move(*fetched);
    struct Keyed {
        QString zone;
        QString id;
        Live<WireRun> run;
    };
    std::vector<Keyed> keyed;
    // Braced initializers are evaluated left to right, so the zone and id are read before the run
    // is moved away; keep the run as the last field.
    for (auto& run : runs)
        keyed.push_back({QString::fromStdString(run->zoneLabel.value_or(std::string())),
                         QString::fromStdString(json::uuidText(run->id)), std::move(run)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (const int c = compareScalars(a.zone, b.zone))
            return c < 0;
        // The id settles ties, so levels at a shared spot do not depend on the fetch order.
        return compareScalars(a.id, b.id) < 0;
    });

    std::map<std::string, int> spots;
    std::vector<RunTag> out;
    for (const Keyed& k : keyed) {
        const std::vector<GeoPoint> path = wireRunPath(*k.run);
        double feet = 0;
        // Starting at 1 leaves the run's start untagged, and a path of fewer than two points gives
        // no tags.
        for (std::size_t i = 1; i < path.size(); ++i) {
            // Added before the tag test, so untagged bends count too: two 30.48 m segments give
            // 200 ft at the end.
            feet += distanceMeters(path[i - 1].lat, path[i - 1].lon, path[i].lat, path[i].lon) / kMetersPerFoot;
            const GeoPoint& point = path[i];
            const bool tagged = i + 1 == path.size() || std::any_of(poles.begin(), poles.end(), [&](const GeoPoint& p) {
                                    return distanceMeters(p.lat, p.lon, point.lat, point.lon) < kNearPoleMeters;
                                });
            if (!tagged)
                continue;
            // A new spot starts at 0 and the tag takes the count before it rises, so tags there
            // get 0, 1, 2. The spot is the path point's rounded position, not the pole's.
            int& count = spots[fmt::format("{:.5f}|{:.5f}", point.lat, point.lon)];
            out.push_back(RunTag{k.id.toStdString() + "|" + std::to_string(i), point, feet, count});
            ++count;
        }
    }
    return out;
}

} // namespace orvane

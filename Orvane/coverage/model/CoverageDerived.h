#pragma once
// Values derived from the stored coverage records: a run's path, a site's frame and estimate
// inputs, the canonical pole order, the default horn type and the starting values of a new map.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// The run's path, decoded afresh; empty when its data does not decode.
std::vector<GeoPoint> wireRunPath(const WireRun& run);
// Replaces the run's path data as one change ("[]" for a path that cannot be written).
void setWireRunPath(ModelContext& context, const Live<WireRun>& run, const std::vector<GeoPoint>& path);
// A new run, in no context yet; its owner is set by the creator after inserting it.
WireRun makeWireRun(const QUuid& id, std::optional<std::string> zoneLabel, const std::vector<GeoPoint>& path,
                    std::int64_t gaugeAWG, double dropAllowanceFt);

// The site's metric frame: 1 m cells; a north-south span that is not above 0 means square.
GeoFrame siteGeoFrame(const Site& site);

struct EngineInputs {
    double ambientDB = 0;
    double buildingLossDB = 0;
    double sensitivityOffsetDB = 0;
    double listenerHeightMeters = 0;
    bool operator==(const EngineInputs&) const = default;
};
EngineInputs siteEngineInputs(const Site& site);

// The head-end (amplifier rack) position, when both of its coordinates are set.
std::optional<GeoPoint> siteHeadEnd(const Site& site);

// "Generic 15 W paging horn" with a fresh id, inserted nowhere.
HornModel defaultHornModel();

// A new map as the planner starts it: 350 m by 280 m unless given, empty map data, crowd noise
// 72 dB, building loss 12 dB, listeners' ears at 5 ft, no amp rating, no head-end. The name is
// the typed one, or the place text when none was typed.
Site makeNewSite(const std::optional<QUuid>& profileID, const std::string& typedName, const std::string& placeText,
                 double centerLat, double centerLon, double spanMeters = 350, double spanNorthSouthMeters = 280);

// The one canonical pole order of a site: all poles, future ones included, by label compared
// by Unicode scalar values, then by id text; stable.
Fetched<Pole> sortedPoles(ModelContext& context, const Site& site);

// The horns of the poles, pole after pole, each pole's horns in the order the store gives them.
Fetched<Horn> hornsOfPoles(ModelContext& context, const LiveList<Pole>& poles);

} // namespace orvane

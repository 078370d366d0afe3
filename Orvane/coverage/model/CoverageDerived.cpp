/*
 * Turns stored coverage records into the values the rest of the model works with, and builds new
 * records with their starting values. Paths go through the GeoPoint encoding in both directions,
 * so a run holds bytes rather than points. The builders return plain records that belong to no
 * context, while the list functions read through the context and hand a failed fetch back to the
 * caller.
 */
#include "Orvane/coverage/model/CoverageDerived.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/GeoFeatures.h"

#include <algorithm>

namespace orvane {

std::vector<GeoPoint> wireRunPath(const WireRun& run)
{
    return decodeGeoPath(run.pathData);
}

void setWireRunPath(ModelContext& context, const Live<WireRun>& run, const std::vector<GeoPoint>& path)
{
    if (!run)
        return;
    const QByteArray data = encodeGeoPath(path);
    // Writing the same bytes again still counts as a write for those who watch the path.
    if (run->pathData == data)
        context.touch(run, {"pathData"});
    else
        context.modify(run, [&](WireRun& r) { r.pathData = data; });
}

WireRun makeWireRun(const QUuid& id, std::optional<std::string> zoneLabel, const std::vector<GeoPoint>& path,
                    std::int64_t gaugeAWG, double dropAllowanceFt)
{
    WireRun run;
    run.id = id;
    run.zoneLabel = std::move(zoneLabel);
    run.pathData = encodeGeoPath(path);
    run.gaugeAWG = gaugeAWG;
    run.dropAllowanceFt = dropAllowanceFt;
    return run;
}

GeoFrame siteGeoFrame(const Site& site)
{
    // A NaN span fails this comparison too and falls back to the east-west span: 350 with a
    // north-south span of 0 gives a 350 by 350 frame.
    const double northSouth = site.spanNorthSouthMeters > 0 ? site.spanNorthSouthMeters : site.spanMeters;
    return GeoFrame{site.centerLat, site.centerLon, site.spanMeters, northSouth, 1.0};
}

EngineInputs siteEngineInputs(const Site& site)
{
    // The height is stored in feet but passed on in metres: 5 ft becomes 1.524 m.
    return EngineInputs{site.ambientDB, site.buildingLossDB, site.sensitivityOffsetDB, site.listenerHeightFt * 0.3048};
}

std::optional<GeoPoint> siteHeadEnd(const Site& site)
{
    // Tests whether the values are present, not what they are, so a coordinate of 0 counts as set.
    if (!site.headEndLat || !site.headEndLon)
        return std::nullopt;
    return GeoPoint{*site.headEndLat, *site.headEndLon};
}

HornModel defaultHornModel()
{
    return HornModel{QUuid::createUuid(), "Generic 15 W paging horn", 108, {1.9, 3.75, 7.5, 15, 30}, 90, 60};
}

Site makeNewSite(const std::optional<QUuid>& profileID, const std::string& typedName, const std::string& placeText,
                 double centerLat, double centerLon, double spanMeters, double spanNorthSouthMeters)
{
    Site site;
    site.id = QUuid::createUuid();
    // Just an empty name falls back to the place text; a name of spaces counts as typed.
    site.name = typedName.empty() ? placeText : typedName;
    site.profileID = profileID;
    site.centerLat = centerLat;
    site.centerLon = centerLon;
    site.spanMeters = spanMeters;
    site.spanNorthSouthMeters = spanNorthSouthMeters;
    site.buildings = emptyFeatureCollection();
    site.streets = emptyFeatureCollection();
    site.ambientDB = 72;
    site.buildingLossDB = 12;
    site.sensitivityOffsetDB = 0;
    site.listenerHeightFt = 5;
    site.ampRatedW = 0;
    return site;
}

Fetched<Pole> sortedPoles(ModelContext& context, const Site& site)
{
    auto poles = polesOf(context, site.id);
    if (!poles)
        return poles;
    // UTF-8 text compares byte by byte in the order of its scalar values.
    struct Keyed {
        // Holds each pole's sort keys, so the id text is made once per pole instead of at every
        // comparison.
        std::string label;
        std::string id;
        Live<Pole> pole;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(poles->size());
    for (auto& pole : *poles)
        keyed.push_back({pole->label, json::uuidText(pole->id), pole});
    // Labels are compared as text, not as numbers, so "P10" comes before "P2". Equal labels fall
    // to the id text, which keeps the order independent of how the store returns the poles.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.label != b.label)
            return a.label < b.label;
        return a.id < b.id;
    });
    LiveList<Pole> out;
    out.reserve(keyed.size());
    for (auto& k : keyed)
        out.push_back(std::move(k.pole));
    return out;
}

Fetched<Horn> hornsOfPoles(ModelContext& context, const LiveList<Pole>& poles)
{
    LiveList<Horn> horns;
    // Makes one fetch per pole. The first failure is returned and drops the horns gathered so far,
    // so a caller never takes a partial list for a full one.
    for (const auto& pole : poles) {
        auto onPole = hornsOf(context, pole->id);
        if (!onPole)
            return onPole;
        horns.insert(horns.end(), onPole->begin(), onPole->end());
    }
    return horns;
}

} // namespace orvane

#pragma once
// The installation crew's view of one venue map, built at export and dropped afterwards: the
// cable runs of the job (zones) with their lengths, corners and speaker groups, the runs left
// for a later job, the points to mark, the material pull list and the crew-lead flags, with the
// texts the work order prints from them. Main thread (it reads the live site once); the built
// plan is a plain value.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoPoint.h"
#include "Orvane/coverage/model/WorkOrderInfo.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

struct WorkOrderPlan {
    struct SpeakerGroup {
        QString pole;
        int count = 0;
        double alongFt = 0;
        std::vector<double> aims;
        bool isEnd = false;
        GeoPoint point;
        bool operator==(const SpeakerGroup&) const = default;

        // "2 speakers near head-end", "1 terminal speaker at ~612 ft: 1 aimed East".
        QString summary() const;
    };

    struct Zone {
        QString name;
        std::optional<std::int64_t> number;
        std::int64_t gaugeAWG = 0;
        double measuredFt = 0;
        double planFt = 0;
        std::vector<double> anchorsFt;
        int spans = 0;
        std::vector<SpeakerGroup> groups;
        int speakers = 0;
        double tapW = 0;
        std::vector<GeoPoint> path;
        bool operator==(const Zone&) const = default;

        // The zone of a current run, its poles and horns read from the context.
        static Zone make(ModelContext& context, const WireRun& run, const Site& site);

        QString groupsText() const;
        QString anchorsText() const;
        QString anchorText(double anchorFt) const;
    };

    struct FutureRun {
        QString name;
        double lengthFt = 0;
        std::vector<GeoPoint> path;
        bool operator==(const FutureRun&) const = default;
    };

    struct Point {
        QString name;
        GeoPoint point;
        bool operator==(const Point&) const = default;
    };

    struct Material {
        QString item;
        QString part;
        QString qty;
        QString usedFor;
        bool operator==(const Material&) const = default;
    };

    struct Flag {
        QString title;
        QString text;
        bool operator==(const Flag&) const = default;
    };

    Live<Site> site;
    WorkOrderInfo info;
    std::vector<Zone> zones;
    std::vector<FutureRun> futureRuns;
    std::vector<Point> points;
    std::vector<Material> materials;
    std::vector<Flag> flags;

    // Builds the whole plan; cannot fail (unreadable records count as absent). The site's poles,
    // horns and runs are read once, here.
    static WorkOrderPlan make(ModelContext& context, const Live<Site>& site);

    QString scopeText() const;
    // Where the horn sits along its run, for the tap log ("Near head-end", "~240 ft", ...).
    QString hornPositionText(ModelContext& context, const Horn& horn) const;
    std::optional<GeoPoint> headEndPoint() const { return headEnd_; }

    // Feet of cable per gauge (plan length plus 10 ft of drop per speaker), by ascending gauge.
    static std::map<std::int64_t, double> cableByGauge(const std::vector<Zone>& zones);
    // The quantity text and the feet that quantity holds.
    static std::pair<QString, double> cablePackaging(double feet);
    static std::vector<Material> makeMaterials(const std::vector<Zone>& zones, int totalSpeakers);
    static std::vector<Flag> makeFlags(const std::vector<Zone>& zones, const Site& site);

private:
    std::optional<GeoPoint> headEnd_;
};

// The route length of a path in feet (great-circle segments); 0 below two points.
double pathLengthFeet(const std::vector<GeoPoint>& path);

// Feet of path a that runs with path b from their first points, while corresponding points lie
// within 5 m of each other.
double sharedCorridorFeet(const std::vector<GeoPoint>& a, const std::vector<GeoPoint>& b);

// Two zones (in zone order) whose paths run together for more than 50 ft, with that length
// rounded half away from zero to a multiple of 10 ft.
struct SharedCorridor {
    QString first;
    QString second;
    QString feetText;
    bool operator==(const SharedCorridor&) const = default;
};
std::vector<SharedCorridor> sharedCorridors(const std::vector<WorkOrderPlan::Zone>& zones);

// The part number of a cable gauge, or none.
std::optional<QString> cablePartNumber(std::int64_t gaugeAWG);

// A value rounded half away from zero to a multiple of 10, in plain digits ("130").
QString roundedTensText(double feet);

// The road flag's fixed texts: the venue state's route prefix that a road's "ref" rewrites
// ("PA 23" -> "PA-23") and the short name of that state's road authority.
inline constexpr const char* kStateRoutePrefix = "PA";
inline constexpr const char* kStateRoadAuthority = "PennDOT";

} // namespace orvane

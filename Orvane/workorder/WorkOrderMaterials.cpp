// The material pull list and the crew-lead flags of a work order plan.

#include "Orvane/workorder/WorkOrderPlan.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/GeoFeatures.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/LocationLine.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Plain digits of a real: truncated toward zero.
QString digits(double value)
{
    return wholeNumberText(std::trunc(value));
}

// The pull list puts the word back once, in front of the joined names: "Zone 1" and "Zone 2"
// become "Zones 1 + 2".
QString withoutZoneWord(const QString& name)
{
    return QString(name).remove(QStringLiteral("Zone "));
}

double packageFeet(double feet)
{
    return WorkOrderPlan::cablePackaging(feet).second;
}

QString zoneNamesOfGauge(const std::vector<WorkOrderPlan::Zone>& zones, std::int64_t gauge, bool shortNames)
{
    QStringList names;
    for (const auto& zone : zones)
        if (zone.gaugeAWG == gauge)
            names << (shortNames ? withoutZoneWord(zone.name) : zone.name);
    return names.join(QStringLiteral(" + "));
}

// Metres from the frame's centre, x to the east and y to the south. Points may only be compared
// when they were converted with the same frame.
struct Plane {
    double x = 0;
    double y = 0;
};

Plane toPlane(const GeoPoint& p, const GeoFrame& frame)
{
    return Plane{(p.lon - frame.centerLon) * std::cos(frame.centerLat * kPi / 180.0) * kMetersPerDegree,
                 (frame.centerLat - p.lat) * kMetersPerDegree};
}

// t is the place of the nearest point along the segment, 0 at p and 1 at q, clamped so that it
// stays between the ends. With p (0, 0), q (10, 0) and v (13, 4), t comes to 1.3, is held at 1,
// and the distance is 5. The 1e-9 floor avoids 0 / 0 where p and q coincide; t is then 0.
double distanceToSegment(Plane v, Plane p, Plane q)
{
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double t = std::clamp(((v.x - p.x) * dx + (v.y - p.y) * dy) / std::max(dx * dx + dy * dy, 1e-9), 0.0, 1.0);
    return std::hypot(v.x - (p.x + t * dx), v.y - (p.y + t * dy));
}

double distanceToPolyline(Plane v, const std::vector<Plane>& line)
{
    if (line.size() == 1)
        return std::hypot(v.x - line[0].x, v.y - line[0].y);
    // An empty line leaves this at infinity, so it is near nothing.
    double best = INFINITY;
    for (std::size_t i = 1; i < line.size(); ++i)
        best = std::min(best, distanceToSegment(v, line[i - 1], line[i]));
    return best;
}

// A key that is absent or holds something other than text gives none, so a numeric ref makes
// roadLabel fall through to the name.
std::optional<QString> textProperty(const Json& properties, const char* key)
{
    const auto found = properties.find(key);
    if (found == properties.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// The ref wins over the name, with its number tied on by a hyphen: "SR 12" becomes "SR-12". The
// last text is worded so that the flag's sentences still read whole.
QString roadLabel(const Json& properties)
{
    if (const auto ref = textProperty(properties, "ref")) {
        const QString prefix = QString::fromLatin1(kStateRoutePrefix);
        return QString(*ref)
            .replace(prefix + QLatin1Char(' '), prefix + QLatin1Char('-'))
            .replace(QStringLiteral("SR "), QStringLiteral("SR-"));
    }
    if (const auto name = textProperty(properties, "name"))
        return *name;
    return QStringLiteral("a state or county road");
}

} // namespace

// None for a gauge not listed; makeMaterials then leaves the part number blank.
std::optional<QString> cablePartNumber(std::int64_t gaugeAWG)
{
    switch (gaugeAWG) {
    case 16:
        return QStringLiteral("West Penn AQ225 (alt. Windy City 002120)");
    case 14:
        return QStringLiteral("West Penn AQ226 (alt. Windy City 002130)");
    default:
        return std::nullopt;
    }
}

// Adds 10 ft of drop cable for each speaker: 480 ft with 6 speakers gives 540. The map keeps the
// gauges ascending, and a lower AWG number means thicker wire; makeFlags relies on that order to
// find the thinnest and the heaviest.
std::map<std::int64_t, double> WorkOrderPlan::cableByGauge(const std::vector<Zone>& zones)
{
    std::map<std::int64_t, double> totals;
    for (const Zone& zone : zones)
        totals[zone.gaugeAWG] += zone.planFt + 10.0 * zone.speakers;
    return totals;
}

// Gives the text for the list and the feet it holds. The limits are inclusive: 500 ft fits the
// spool, 1,000 ft fits one box, 1,001 ft takes two boxes holding 2,000. A total of 0 still gives
// one spool.
std::pair<QString, double> WorkOrderPlan::cablePackaging(double feet)
{
    if (feet <= 500)
        return {QStringLiteral("1 × 500 ft spool"), 500};
    if (feet <= 1000)
        return {QStringLiteral("1 × 1,000 ft box"), 1000};
    const double boxes = std::ceil(feet / 1000.0);
    return {digits(boxes) + QStringLiteral(" × 1,000 ft box"), boxes * 1000};
}

// One cable row per gauge, thickest first, then five fixed rows that appear even without zones.
// The speaker cable is counted with drops; messenger and ties go by the planned feet alone.
std::vector<WorkOrderPlan::Material> WorkOrderPlan::makeMaterials(const std::vector<Zone>& zones, int totalSpeakers)
{
    double planTotal = 0;
    long long spans = 0;
    for (const Zone& zone : zones) {
        planTotal += zone.planFt;
        spans += zone.spans;
    }
    std::vector<Material> rows;
    for (const auto& [gauge, total] : cableByGauge(zones)) {
        const QString names = zoneNamesOfGauge(zones, gauge, true);
        rows.push_back(Material{
            QString::number(gauge) + QStringLiteral(" AWG 2-c UV/outdoor cable, black PE, 19-strand OFC"),
            cablePartNumber(gauge).value_or(QString()),
            cablePackaging(total).first,
            QStringLiteral("Zone") + (names.contains(QLatin1Char('+')) ? QStringLiteral("s") : QString()) +
                QLatin1Char(' ') + names + QStringLiteral(" (~") + digits(total) + QStringLiteral(" ft with drops)"),
        });
    }
    // Rounded up, with at least one: 1,240 / 500 = 2.48 gives 3 spools.
    const double spools = std::max(1.0, std::ceil(planTotal / 500.0));
    rows.push_back(Material{QStringLiteral("1/8\" galvanized aircraft cable, 7×19, 1,700 lb break"),
                            QStringLiteral("Everbilt GAC18-500"), digits(spools) + QStringLiteral(" × 500 ft spools"),
                            QStringLiteral("Messenger, all zones")});
    rows.push_back(Material{QStringLiteral("1/8\" wire rope clip & thimble kit, galvanized"),
                            QStringLiteral("National Hardware N208-120"), QStringLiteral("1 pack (100)"),
                            QStringLiteral("Every messenger termination")});
    rows.push_back(Material{QStringLiteral("1/2\" × 9\" galvanized jaw-to-jaw turnbuckles"),
                            QStringLiteral("Everbilt 800164"), QString::number(spans) + QStringLiteral(" each"),
                            QStringLiteral("Messenger tensioning, one per span. See the flags.")});
    // One tie every 15 in, the middle of the range in the note, and 1,000 to a pack: 1,300 ft is
    // 15,600 in, so 1,040 ties and 2 packs.
    const double ties = std::max(1.0, std::ceil(planTotal * 12.0 / 15.0 / 1000.0));
    rows.push_back(Material{QStringLiteral("8\" heavy-duty UV-black cable ties, 50 lb"),
                            QStringLiteral("T&B TY253MX (alt. Ideal 78-508)"),
                            digits(ties) + QStringLiteral(" pack") + (ties > 1 ? QStringLiteral("s") : QString()) +
                                QStringLiteral(" (1,000)"),
                            QStringLiteral("Lashing every 12–18 in")});
    // Three per speaker, 25 to a pack: 24 speakers need 72, which is 2.88 packs, so 3.
    const double connectors = std::max(1.0, std::ceil(totalSpeakers * 3.0 / 25.0));
    rows.push_back(Material{QStringLiteral("Silicone gel-filled IP67 waterproof connectors"),
                            QStringLiteral("King Innovation 61135 (DryConn)"),
                            digits(connectors) + QStringLiteral(" pack") +
                                (connectors > 1 ? QStringLiteral("s") : QString()) + QStringLiteral(" (25 ea)"),
                            QStringLiteral("All speaker tap splices")});
    return rows;
}

// Walks both paths from their starts, pairing vertices by index, and stops at the first pair 5 m
// or more apart. The length is measured along a: legs of 30 m and 40 m before the paths part give
// 70 / 0.3048, about 230 ft. The test of the previous pair matters only for k = 1, since later
// ones have passed it already. A path with fewer than two vertices shares nothing.
double sharedCorridorFeet(const std::vector<GeoPoint>& a, const std::vector<GeoPoint>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double feet = 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (!(distanceMeters(a[k].lat, a[k].lon, b[k].lat, b[k].lon) < 5) ||
            !(distanceMeters(a[k - 1].lat, a[k - 1].lon, b[k - 1].lat, b[k - 1].lon) < 5))
            break;
        feet += distanceMeters(a[k - 1].lat, a[k - 1].lon, a[k].lat, a[k].lon) / 0.3048;
    }
    return feet;
}

// Compares each pair of zones once, so three zones on one corridor give three entries. A shared
// stretch of 50 ft or less is not reported.
std::vector<SharedCorridor> sharedCorridors(const std::vector<WorkOrderPlan::Zone>& zones)
{
    std::vector<SharedCorridor> out;
    for (std::size_t i = 0; i < zones.size(); ++i)
        for (std::size_t j = i + 1; j < zones.size(); ++j) {
            const double shared = sharedCorridorFeet(zones[i].path, zones[j].path);
            if (shared > 50)
                out.push_back(SharedCorridor{zones[i].name, zones[j].name, roundedTensText(shared)});
        }
    return out;
}

// Works from the same totals, package sizes and span counts as makeMaterials, so the flags agree
// with the pull list; change those rules in one place. The turnbuckle and clearance flags are
// added even without zones, the others only when their condition holds.
std::vector<WorkOrderPlan::Flag> WorkOrderPlan::makeFlags(const std::vector<Zone>& zones, const Site& site)
{
    std::vector<Flag> flags;
    const auto totals = cableByGauge(zones);

    // Tight cable, thinnest gauge first.
    for (auto it = totals.rbegin(); it != totals.rend(); ++it) {
        const auto [gauge, total] = *it;
        const double held = packageFeet(total);
        const double left = held - total;
        // Tight means less than a tenth of the package is left: 920 ft out of 1,000 leaves 80 and
        // is flagged, 900 leaves exactly 100 and is not.
        if (!(0.1 * held > left))
            continue;
        QString body = zoneNamesOfGauge(zones, gauge, false) + QStringLiteral(" need ~") + digits(total) +
            QStringLiteral(" ft of ") + QString::number(gauge) + QStringLiteral(" AWG with drops, off ") +
            digits(held) + QStringLiteral(" ft of cable, leaving ~") + digits(left) +
            QStringLiteral(" ft for slack and service loops.");
        // The first key is the thickest wire in the job. When its package has enough left for the
        // shortest zone of the tight gauge, drops included, the flag suggests moving that zone.
        // With 700 ft of 14 AWG used out of 1,000, 300 ft remain, and a 16 AWG zone of 220 ft with
        // 6 speakers needs 280, so it fits.
        const auto heaviest = totals.begin();
        if (heaviest->first < gauge) {
            const double heavyLeft = packageFeet(heaviest->second) - heaviest->second;
            const Zone* shortest = nullptr;
            for (const Zone& zone : zones)
                if (zone.gaugeAWG == gauge && (!shortest || zone.planFt < shortest->planFt))
                    shortest = &zone;
            if (shortest && heavyLeft >= shortest->planFt + 10.0 * shortest->speakers)
                body += QStringLiteral(" Fix with no purchase: run ") + shortest->name +
                    QStringLiteral(" on the leftover ") + QString::number(heaviest->first) + QStringLiteral(" AWG (~") +
                    digits(heavyLeft) + QStringLiteral(" ft left). Heavier gauge is fine.");
        }
        flags.push_back(Flag{QString::number(gauge) + QStringLiteral(" AWG cable is tight."), body});
    }

    // Longer than one messenger spool.
    for (const Zone& zone : zones) {
        if (!(zone.planFt > 500))
            continue;
        QString body = QStringLiteral("Messenger comes in 500 ft spools; ") + zone.name + QStringLiteral(" is ~") +
            digits(zone.planFt) +
            QStringLiteral(" ft. Dead-end (terminate and restart) the messenger at an anchor point");
        // The furthest anchor that one spool still reaches: from 120, 310, 480 and 610 it picks
        // 480. An anchor at exactly 500 does not count, and with none the sentence goes without an
        // example.
        std::optional<double> corner;
        for (double anchor : zone.anchorsFt)
            if (anchor < 500 && (!corner || anchor > *corner))
                corner = anchor;
        if (corner)
            body += QStringLiteral(", such as the ~") + groupedNumberText(*corner) + QStringLiteral(" ft corner");
        body += QStringLiteral(". Do not rely on a clip splice mid-span to carry tension.");
        flags.push_back(Flag{zone.name + QStringLiteral(" is longer than one messenger spool."), body});
    }

    // Turnbuckles.
    long long spans = 0;
    QStringList perZone;
    for (const Zone& zone : zones) {
        spans += zone.spans;
        perZone << QString(zone.name).replace(QStringLiteral("Zone "), QStringLiteral("Z")) + QStringLiteral(": ") +
                QString::number(zone.spans);
    }
    // Stays empty when no corridor is shared. Each sentence brings its own leading space, so the
    // text around it joins up either way.
    QString corridorText;
    for (const SharedCorridor& shared : sharedCorridors(zones))
        corridorText += QLatin1Char(' ') + shared.first + QStringLiteral(" and ") + shared.second +
            QStringLiteral(" follow the same corridor for the first ~") + shared.feetText +
            QStringLiteral(" ft: sharing one messenger there saves spans.");
    flags.push_back(
        Flag{QStringLiteral("Count turnbuckles against anchor points."),
             QStringLiteral("The route has up to ") + QString::number(spans) + QStringLiteral(" spans (") +
                 perZone.join(QStringLiteral(", ")) + QStringLiteral(").") + corridorText +
                 QStringLiteral(" The pull list has one turnbuckle per span; fewer are needed where corners are "
                                "pass-through supports. Confirm the anchor plan on site.")});

    flags.push_back(Flag{
        QStringLiteral("Clearance and pole permission."),
        QStringLiteral("Confirm the minimum height with the venue before hanging. Common guidance is ≥15.5 ft over "
                       "any drive or vehicle path and ≥9.5 ft over pedestrian-only areas. If any support is a pole "
                       "carrying electric service, get the pole owner's OK and follow their attachment and bonding "
                       "requirements.")});

    // The road flags below are raised per zone, so without zones the streets need not be read.
    if (zones.empty())
        return flags;
    struct Road {
        QString label;
        std::vector<Plane> line;
    };
    const GeoFrame frame = siteGeoFrame(site);
    std::vector<Road> roads;
    for (const GeoFeature& feature : readGeoFeatures(site.streets)) {
        const auto highway = textProperty(feature.properties, "highway");
        // Only these three road classes are kept; a street of another class, or without one,
        // raises no flag.
        if (!highway ||
            (*highway != QLatin1String("trunk") && *highway != QLatin1String("primary") &&
             *highway != QLatin1String("secondary")))
            continue;
        Road road{roadLabel(feature.properties), {}};
        // The first ring serves as the road's line. A feature without rings keeps an empty line
        // and is skipped in the loop below.
        if (!feature.rings.empty())
            for (const GeoPoint& p : feature.rings.front())
                road.line.push_back(toPlane(p, frame));
        roads.push_back(std::move(road));
    }
    for (const Zone& zone : zones) {
        if (zone.path.size() < 2)
            continue;
        std::vector<Plane> points;
        // Starts at 1, so the path's first point is not measured and a road beside it alone raises
        // no flag.
        for (std::size_t i = 1; i < zone.path.size(); ++i)
            points.push_back(toPlane(zone.path[i], frame));
        for (const Road& road : roads) {
            if (road.line.empty())
                continue;
            // The zone's vertices are measured against the road's whole line, its segments
            // included. One vertex less than 12 m away is enough.
            const bool near = std::any_of(points.begin(), points.end(),
                                          [&](Plane v) { return distanceToPolyline(v, road.line) < 12; });
            if (!near)
                continue;
            flags.push_back(Flag{zone.name + QStringLiteral(" runs at ") + road.label + QLatin1Char('.'),
                                 QStringLiteral("Part of ") + zone.name + QStringLiteral(" runs along or crosses ") +
                                     road.label +
                                     QStringLiteral(". Confirm whether a span over or along it needs the road "
                                                    "authority's approval (") +
                                     QString::fromLatin1(kStateRoadAuthority) +
                                     QStringLiteral(" for a state route), and plan traffic control for the lift "
                                                    "before working there.")});
        }
    }
    return flags;
}

} // namespace orvane

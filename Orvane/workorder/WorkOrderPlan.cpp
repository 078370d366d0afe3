/*
 * Turns the live records of one site into the plain values of a work order and words the sentences
 * printed from them. WorkOrderPlan::make builds a zone for each current run through Zone::make,
 * sorts the zones, settles the head-end and the points to mark, and only then derives materials
 * and flags, which read the finished zones. Corners, speaker groups and run ends are all held in
 * feet along the same path, so the text methods can compare them directly.
 */
#include "Orvane/workorder/WorkOrderPlan.h"

#include "Orvane/base/QtText.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CompassName.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/model/TextRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane {
namespace {

// Only exactly 1 keeps the singular, so an empty plan reads "0 zones".
QString plural(const QString& word, long long n)
{
    return n == 1 ? word : word + QLatin1Char('s');
}

} // namespace

double pathLengthFeet(const std::vector<GeoPoint>& path)
{
    double meters = 0;
    // Starting at the second point lets an empty path or a single point fall through with a length
    // of 0.
    for (std::size_t i = 1; i < path.size(); ++i)
        meters += distanceMeters(path[i - 1].lat, path[i - 1].lon, path[i].lat, path[i].lon);
    return meters / 0.3048;
}

QString roundedTensText(double feet)
{
    // For example 125 becomes 12.5, then 13, then "130", while 124 becomes "120".
    return wholeNumberText(roundHalfAway(feet / 10.0) * 10.0);
}

WorkOrderPlan::Zone WorkOrderPlan::Zone::make(ModelContext& context, const WireRun& run, const Site& site)
{
    Zone zone;
    zone.path = wireRunPath(run);
    zone.measuredFt = pathLengthFeet(zone.path);
    double running = 0;
    // Only the inner points are anchors, so four points give two anchors and two points give none.
    // The bound is written i + 1 < size because size - 1 would wrap around on an empty path.
    for (std::size_t i = 1; i + 1 < zone.path.size(); ++i) {
        running +=
            distanceMeters(zone.path[i - 1].lat, zone.path[i - 1].lon, zone.path[i].lat, zone.path[i].lon) / 0.3048;
        zone.anchorsFt.push_back(running);
    }
    for (const Live<Pole>& pole : orEmpty(sortedPoles(context, site))) {
        if (pole->isFuture)
            continue;
        LiveList<Horn> zoneHorns;
        // Labels are compared as optionals, so a run without a label collects the horns without
        // one.
        for (const Live<Horn>& horn : orEmpty(hornsOf(context, pole->id)))
            if (horn->zoneLabel == run.zoneLabel)
                zoneHorns.push_back(horn);
        if (zoneHorns.empty())
            continue;
        // The label order fixes the order of the aims, and so the order in which summary() lists
        // them.
        std::stable_sort(zoneHorns.begin(), zoneHorns.end(),
                         [](const Live<Horn>& a, const Live<Horn>& b) { return a->label < b->label; });
        SpeakerGroup group;
        group.pole = qs(pole->label);
        group.count = int(zoneHorns.size());
        for (const Live<Horn>& horn : zoneHorns) {
            group.aims.push_back(horn->aimDeg);
            // A horn that is switched off still counts as a speaker to install but adds no tap
            // power.
            if (horn->isOn)
                zone.tapW += horn->tapW;
        }
        group.alongFt = distanceAlongPathFeet(zone.path, pole->lat, pole->lon);
        // On a 612 ft run a group at 590 ft has 22 ft left and is an end group; one at 582 ft has
        // exactly 30 left and is not.
        group.isEnd = zone.measuredFt - group.alongFt < 30;
        group.point = GeoPoint{pole->lat, pole->lon};
        zone.groups.push_back(std::move(group));
    }
    std::stable_sort(zone.groups.begin(), zone.groups.end(),
                     [](const SpeakerGroup& a, const SpeakerGroup& b) { return a.alongFt < b.alongFt; });
    zone.name = run.zoneLabel ? qs(*run.zoneLabel) : QStringLiteral("Wire run");
    zone.number = numberAfterWord(QStringLiteral("zone"), lowercased(zone.name));
    zone.gaugeAWG = run.gaugeAWG;
    // The plan length adds 5 % and rounds up to a full ten: 612 ft gives 642.6 and so 650.
    zone.planFt = std::ceil(zone.measuredFt * 1.05 / 10.0) * 10.0;
    zone.spans = zone.path.empty() ? 0 : int(zone.path.size()) - 1;
    for (const SpeakerGroup& group : zone.groups)
        zone.speakers += group.count;
    return zone;
}

WorkOrderPlan WorkOrderPlan::make(ModelContext& context, const Live<Site>& site)
{
    WorkOrderPlan plan;
    plan.site = site;
    plan.info = workOrderInfo(*site);
    const LiveList<WireRun> runs = orEmpty(wireRunsOf(context, site->id));
    for (const Live<WireRun>& run : runs) {
        if (!run->isFuture)
            plan.zones.push_back(Zone::make(context, *run, *site));
        else {
            std::vector<GeoPoint> path = wireRunPath(*run);
            const double length = pathLengthFeet(path);
            plan.futureRuns.push_back(
                FutureRun{run->zoneLabel ? qs(*run->zoneLabel) : QStringLiteral("Future"), length, std::move(path)});
        }
    }
    // Zones without a number sort as 999, behind the lower numbers, and equal numbers fall back to
    // the name. This order also decides each zone's palette colour when the zone is looked up in
    // the list by position.
    std::stable_sort(plan.zones.begin(), plan.zones.end(), [](const Zone& a, const Zone& b) {
        const std::int64_t na = a.number.value_or(999);
        const std::int64_t nb = b.number.value_or(999);
        if (na != nb)
            return na < nb;
        return compareScalars(a.name, b.name) < 0;
    });

    plan.headEnd_ = siteHeadEnd(*site);
    // Without a head-end on the site, the start of the first current run stands in. That is the
    // first in the order of the records, not of the sorted zones, and an empty path there leaves
    // the head-end unset.
    if (!plan.headEnd_) {
        const auto firstCurrent =
            std::find_if(runs.begin(), runs.end(), [](const Live<WireRun>& r) { return !r->isFuture; });
        if (firstCurrent != runs.end()) {
            const std::vector<GeoPoint> path = wireRunPath(**firstCurrent);
            if (!path.empty())
                plan.headEnd_ = path.front();
        }
    }
    if (plan.headEnd_)
        plan.points.push_back(Point{QStringLiteral("Head-end / amp rack"), *plan.headEnd_});
    for (const Live<Pole>& pole : orEmpty(sortedPoles(context, *site))) {
        const LiveList<Horn> horns = orEmpty(hornsOf(context, pole->id));
        // A point is named after the zone of the pole's first horn when there is one, otherwise
        // after the pole: two horns in "Zone 3" give "Zone 3 – 2 speakers". A future pole gets no
        // count.
        QString base = qs(pole->label);
        if (!horns.empty() && horns.front()->zoneLabel)
            base = qs(*horns.front()->zoneLabel);
        const QString name = pole->isFuture ? base + QStringLiteral(" future (not in scope)")
                                            : base + QStringLiteral(" – ") + QString::number(horns.size()) +
                QLatin1Char(' ') + plural(QStringLiteral("speaker"), static_cast<long long>(horns.size()));
        plan.points.push_back(Point{name, GeoPoint{pole->lat, pole->lon}});
    }

    int speakers = 0;
    for (const Zone& zone : plan.zones)
        speakers += zone.speakers;
    plan.materials = makeMaterials(plan.zones, speakers);
    plan.flags = makeFlags(plan.zones, *site);
    return plan;
}

QString WorkOrderPlan::scopeText() const
{
    if (!info.scope.empty())
        return qs(info.scope);
    // The total uses the measured lengths, not planFt, because the sentence states the route and
    // not the cable to pull.
    double feet = 0;
    int speakers = 0;
    for (const Zone& zone : zones) {
        feet += zone.measuredFt;
        speakers += zone.speakers;
    }
    QString out = QStringLiteral("Install the PA speaker distribution network from the amplifier rack: ") +
        QString::number(zones.size()) + QLatin1Char(' ') +
        plural(QStringLiteral("zone"), static_cast<long long>(zones.size())) + QStringLiteral(", ~") +
        groupedNumberText(feet) + QStringLiteral(" ft of cable route, ") + QString::number(speakers) +
        QLatin1Char(' ') + plural(QStringLiteral("speaker"), speakers) + QLatin1Char('.');
    if (info.aerial)
        out += QStringLiteral(" 100% aerial installation: a 1/8\" galvanized steel messenger carries all tension; the "
                              "audio cable is lashed to it and carries zero load. No trenching, burying or ground "
                              "disturbance.");
    return out;
}

QString WorkOrderPlan::hornPositionText(ModelContext& context, const Horn& horn) const
{
    const Live<Pole> pole = poleOf(context, horn);
    if (!pole)
        return {};
    const QString poleLabel = qs(pole->label);
    if (horn.zoneLabel) {
        const QString zoneName = qs(*horn.zoneLabel);
        // Zones and groups are matched by their printed names, so a horn's label must equal the
        // zone name exactly. A horn that matches no zone or group is placed by its pole label
        // instead.
        const auto zone = std::find_if(zones.begin(), zones.end(), [&](const Zone& z) { return z.name == zoneName; });
        if (zone != zones.end()) {
            const auto group = std::find_if(zone->groups.begin(), zone->groups.end(),
                                            [&](const SpeakerGroup& g) { return g.pole == poleLabel; });
            if (group != zone->groups.end()) {
                // This test comes before the end test, so the last group of a 40 ft run reads
                // "Near head-end" and not "End".
                if (group->alongFt < 60)
                    return QStringLiteral("Near head-end");
                return (group->isEnd ? QStringLiteral("End ~") : QStringLiteral("~")) +
                    groupedNumberText(group->alongFt) + QStringLiteral(" ft");
            }
        }
    }
    return poleLabel;
}

QString WorkOrderPlan::SpeakerGroup::summary() const
{
    const std::set<double> distinct(aims.begin(), aims.end());
    QString clause;
    // Aims are listed when at least two differ, or when a lone speaker has an aim other than 0.
    // Two speakers both at 90 therefore get no clause.
    if (distinct.size() >= 2 || (count == 1 && !aims.empty() && aims.front() != 0)) {
        QStringList parts;
        for (double aim : aims)
            parts << QStringLiteral("1 aimed ") + compassName(aim);
        clause = QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    QString line = QString::number(count) + QLatin1Char(' ');
    // At exactly 60 ft neither special wording applies, and the line reads "at ~60 ft".
    if (isEnd && alongFt > 60)
        line += QStringLiteral("terminal ");
    line += plural(QStringLiteral("speaker"), count);
    line += alongFt < 60 ? QStringLiteral(" near head-end")
                         : QStringLiteral(" at ~") + groupedNumberText(alongFt) + QStringLiteral(" ft");
    return line + clause;
}

QString WorkOrderPlan::Zone::groupsText() const
{
    QStringList lines;
    for (const SpeakerGroup& group : groups)
        lines << group.summary();
    return lines.join(QLatin1Char('\n'));
}

QString WorkOrderPlan::Zone::anchorText(double anchorFt) const
{
    QString out = QStringLiteral("~") + groupedNumberText(anchorFt) + QStringLiteral(" ft");
    // The groups are sorted by distance, so of several within 15 ft the one closest to the
    // head-end is named, not the one closest to the corner. For a corner at 240 ft and two
    // speakers on pole P4 at 250 ft this gives "~240 ft (P4 2-spkr)".
    for (const SpeakerGroup& group : groups) {
        if (std::abs(group.alongFt - anchorFt) < 15 && !group.isEnd) {
            out += QStringLiteral(" (") + group.pole + QLatin1Char(' ') + QString::number(group.count) +
                QStringLiteral("-spkr)");
            break;
        }
    }
    return out;
}

QString WorkOrderPlan::Zone::anchorsText() const
{
    // A path with fewer than three points has no corners, so there is no list to print.
    if (anchorsFt.empty())
        return QStringLiteral("Head → speaker point (single span)");
    QStringList parts;
    for (double anchor : anchorsFt)
        parts << anchorText(anchor);
    parts << QStringLiteral("end ~") + groupedNumberText(measuredFt) + QStringLiteral(" ft");
    return parts.join(QStringLiteral(" · "));
}

} // namespace orvane

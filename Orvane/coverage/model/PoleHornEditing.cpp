/*
 * Adds poles and their horns to a site, or copies an existing pole, giving the new objects labels
 * not yet in use. addPole settles the pole's label and height, inserts it, then adds horns one by
 * one, aimed along the nearest street. duplicatePole lets addPole make a pole without horns and
 * then copies the horns itself. Both rely on each object being inserted and linked before the next
 * label is chosen, because nextHornLabel reads the stored horns anew each time.
 */
#include "Orvane/coverage/model/PoleHornEditing.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoFeatures.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane {
namespace {

constexpr double kStreetReachMeters = 60;
constexpr double kDuplicateOffsetMeters = 12;

// Shortens a zone label for use inside other labels: one with zone number 2 becomes "Z2", and one
// without a number is used unchanged. The result is empty only when there is no zone.
std::optional<std::string> zoneTextOf(const std::optional<std::string>& zoneLabel)
{
    if (!zoneLabel)
        return std::nullopt;
    if (const auto n = zoneNumber(QString::fromStdString(*zoneLabel)))
        return "Z" + std::to_string(*n);
    return zoneLabel;
}

// `number` itself when no label in `taken` is prefix + number, else the next free one.
std::string firstFree(const std::set<std::string>& taken, const std::string& prefix, std::int64_t number)
{
    while (taken.contains(prefix + std::to_string(number)))
        ++number;
    return prefix + std::to_string(number);
}

std::optional<std::int64_t> plainInteger(const QString& piece)
{
    return parseDecimalInteger(piece);
}

} // namespace

// Gives the direction of the closest street segment within reach, in degrees clockwise from north,
// from 0 up to but not including 360. The direction follows the order of the street's points, so
// the same street drawn the other way gives the opposite bearing.
std::optional<double> nearestStreetBearing(const QByteArray& streets, double lat, double lon)
{
    const double cosLat = std::cos(lat * kPi / 180);
    std::optional<double> bearing;
    double best = 0;
    for (const GeoFeature& feature : readGeoFeatures(streets)) {
        for (const auto& points : feature.rings) {
            std::optional<GeoPoint> previous;
            for (const GeoPoint& p : points) {
                // A repeated point would make a segment of no length, which has no direction and
                // would be reported as due north.
                if (previous && *previous == p)
                    continue;
                if (previous) {
                    const double ax = (previous->lon - lon) * cosLat * kMetersPerDegree;
                    const double ay = (previous->lat - lat) * kMetersPerDegree;
                    const double bx = (p.lon - lon) * cosLat * kMetersPerDegree;
                    const double by = (p.lat - lat) * kMetersPerDegree;
                    const double dx = bx - ax;
                    const double dy = by - ay;
                    const double lengthSquared = dx * dx + dy * dy;
                    double t = lengthSquared > 0 ? -(ax * dx + ay * dy) / lengthSquared : 0;
                    t = std::clamp(t, 0.0, 1.0);
                    const double d = std::hypot(ax + t * dx, ay + t * dy);
                    // An empty `bearing` also marks that nothing has been found yet; `best` has no
                    // meaning until then.
                    if (d < kStreetReachMeters && (!bearing || d < best)) {
                        best = d;
                        // East is passed first and north second, which turns the angle into a
                        // compass bearing: a segment running due west has dx < 0 and dy = 0,
                        // giving -90, which becomes 270 on the next line.
                        double b = std::atan2(dx, dy) * 180 / kPi;
                        b = std::fmod(b + 360, 360);
                        bearing = b >= 360 ? 0 : b;
                    }
                }
                previous = p;
            }
        }
    }
    return bearing;
}

// Two numbering schemes: with a zone, one count runs over all the site's horns in that zone;
// without one, the label is built from the pole's number and its horn count. Either way the
// candidate is moved on past labels already used on the site. Nothing is reserved, so the caller
// must insert the horn before asking for another label.
std::string nextHornLabel(ModelContext& context, const Site& site, const std::optional<std::string>& zoneLabel,
                          const Pole& pole)
{
    const LiveList<Horn> horns = orEmpty(storedHornOrder(context, site));
    std::set<std::string> taken;
    for (const auto& h : horns)
        taken.insert(h->label);

    if (zoneLabel) {
        const std::string zone = *zoneTextOf(zoneLabel);
        std::optional<std::int64_t> largest;
        for (const auto& h : horns) {
            // Compares the stored zone labels, not their short forms. Two spellings that shorten
            // to the same text are counted apart, and the check against `taken` keeps their labels
            // from colliding.
            if (h->zoneLabel != zoneLabel)
                continue;
            const QStringList pieces = QString::fromStdString(h->label).split(u'-', Qt::SkipEmptyParts);
            if (pieces.isEmpty())
                continue;
            // Only the last piece counts: "Z2-7" gives 7. A label that does not end in a number
            // has no part in the count.
            if (const auto n = plainInteger(pieces.last()))
                largest = std::max(largest.value_or(*n), *n);
        }
        // Continues after the largest number and leaves gaps open: after Z2-1 and Z2-5 comes Z2-6.
        // A zone with no numbered horn starts at 1.
        const std::int64_t next = largest ? (*largest < INT64_MAX ? *largest + 1 : *largest) : 1;
        return firstFree(taken, zone + "-", next);
    }

    const QStringList words = QString::fromStdString(pole.label).split(u' ', Qt::SkipEmptyParts);
    std::optional<std::int64_t> n;
    if (!words.isEmpty())
        n = plainInteger(words.last());
    // When the pole's label does not end in a number, its place in the sorted list, counted from
    // 1, is used instead. A pole missing from that list gets the list's length.
    if (!n) {
        const LiveList<Pole> sorted = orEmpty(sortedPoles(context, site));
        const auto at =
            std::find_if(sorted.begin(), sorted.end(), [&](const Live<Pole>& p) { return p->id == pole.id; });
        n = at == sorted.end() ? std::int64_t(sorted.size()) : std::int64_t(at - sorted.begin()) + 1;
    }
    // The third horn of "Pole 7" is offered "P7-3", and a later number if that is taken.
    const std::size_t onPole = orEmpty(hornsOf(context, pole.id)).size();
    return firstFree(taken, "P" + std::to_string(*n) + "-", std::int64_t(onPole) + 1);
}

// Returns null, with nothing inserted, when there is no site or its poles cannot be fetched.
// `templatePole` may be null; otherwise it gives the height, and its first horn gives the zone,
// tilt and tap.
Live<Pole> addPole(ModelContext& context, const Live<Site>& site, int hornCount, const Live<Pole>& templatePole,
                   double lat, double lon)
{
    if (!site)
        return nullptr;
    auto fetchedPoles = polesOf(context, site->id);
    // Going on with an empty list would make every label look free and could produce duplicates.
    if (!fetchedPoles)
        return nullptr;
    const LiveList<Pole>& poles = *fetchedPoles;

    Live<Horn> templateHorn;
    if (templatePole) {
        const LiveList<Horn> horns = orEmpty(hornsOf(context, templatePole->id));
        if (!horns.empty())
            templateHorn = horns.front();
    }
    const std::optional<std::string> zone = templateHorn ? templateHorn->zoneLabel : std::nullopt;
    const std::optional<std::string> zoneText = zoneTextOf(zone);

    std::set<std::string> poleLabels;
    for (const auto& p : poles)
        poleLabels.insert(p->label);
    std::string label;
    if (zoneText) {
        if (!poleLabels.contains(*zoneText))
            label = *zoneText;
        // The plain zone text is tried first, then a letter after it: "Z2", "Z2a" and so on to
        // "Z2z". The loop ends as soon as a label is set.
        for (char letter = 'a'; label.empty() && letter <= 'z'; ++letter)
            if (!poleLabels.contains(*zoneText + letter))
                label = *zoneText + letter;
        // All 27 forms are taken, so numbering takes over. It starts after the count of poles
        // whose first horn is in this zone: 30 such poles give "Z2-31".
        if (label.empty()) {
            std::int64_t sameZone = 0;
            for (const auto& p : poles) {
                const LiveList<Horn> horns = orEmpty(hornsOf(context, p->id));
                if (!horns.empty() && horns.front()->zoneLabel == zone)
                    ++sameZone;
            }
            label = firstFree(poleLabels, *zoneText + "-", sameZone + 1);
        }
    } else {
        label = firstFree(poleLabels, "Pole ", std::int64_t(poles.size()) + 1);
    }

    const double height = templatePole ? templatePole->heightFt : mountHeightFt(context, *site);
    const double siteTilt = downtiltDeg(context, *site);
    const LiveList<Horn> siteHorns = orEmpty(storedHornOrder(context, *site));
    // The model comes from the site's first horn, even when a template horn supplies the other
    // values.
    const std::optional<QUuid> model = siteHorns.empty() ? std::nullopt : siteHorns.front()->model;

    const Live<Pole> pole =
        context.insert(Pole{QUuid::createUuid(), std::nullopt, label, lat, lon, height, false, false});
    // The link must be set before the horns are made, since nextHornLabel may look for this pole
    // among the site's poles.
    context.modify(pole, [&](Pole& p) { p.site = site->id; });

    // With no street in reach the first horn faces north.
    const double baseAim = roundHalfAway(nearestStreetBearing(site->streets, lat, lon).value_or(0));
    for (int j = 0; j < hornCount; ++j) {
        const std::string hornLabel = nextHornLabel(context, *site, zone, *pole);
        const double tilt = templateHorn ? templateHorn->tiltDeg : siteTilt;
        const double tap = templateHorn ? templateHorn->tapW : 15;
        // Horns alternate between the two directions of the street: a base of 30 gives 30, 210,
        // 30. The remainder also turns a base rounded up to 360 into 0.
        const double aim = std::fmod(j * 180.0 + baseAim, 360.0);
        const Live<Horn> horn =
            context.insert(Horn{QUuid::createUuid(), std::nullopt, model, hornLabel, zone, aim, tilt, tap, true});
        context.modify(horn, [&](Horn& h) { h.pole = pole->id; });
    }
    return pole;
}

Live<Pole> duplicatePole(ModelContext& context, const Live<Site>& site, const Live<Pole>& pole)
{
    if (!site || !pole)
        return nullptr;
    // Dividing by the length of a degree of longitude at this latitude keeps the shift at 12 m
    // eastward wherever the site lies.
    const double lon = pole->lon + kDuplicateOffsetMeters / (kMetersPerDegree * std::cos(pole->lat * kPi / 180));
    // No horns are asked for, but the original still serves as template, so the copy gets its
    // height and a label from its zone.
    const Live<Pole> copy = addPole(context, site, 0, pole, pole->lat, lon);
    if (!copy)
        return nullptr;
    context.modify(copy, [&](Pole& p) { p.isFuture = pole->isFuture; });

    // Horns are labelled in the order they are copied, so sorting by label gives the copies
    // numbers in the same order as the originals.
    LiveList<Horn> horns = orEmpty(hornsOf(context, pole->id));
    std::stable_sort(horns.begin(), horns.end(), [](const Live<Horn>& a, const Live<Horn>& b) {
        return localizedStandardCompare(a->label, b->label) < 0;
    });
    for (const auto& horn : horns) {
        // Copying the whole record carries over the model, zone, aim, tilt, tap and on state. The
        // identity, the pole link and the label must then be replaced, or the copy would clash
        // with the original.
        Horn made = *horn;
        made.id = QUuid::createUuid();
        made.pole.reset();
        made.label = nextHornLabel(context, *site, horn->zoneLabel, *copy);
        const Live<Horn> live = context.insert(std::move(made));
        context.modify(live, [&](Horn& h) { h.pole = copy->id; });
    }
    return copy;
}

} // namespace orvane

/*
 * Builds the short text that tells where a horn stands. hornLocationLine starts from the zone or
 * pole label, finds the distance along a wire run or else from the head-end, and adds the nearest
 * street or crossing. The geometry helpers put the position in question at the origin of a flat
 * frame, so the nearest point of a line is simply the one closest to zero.
 */
#include "Orvane/coverage/model/LocationLine.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/GeoFeatures.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/TextRules.h"

#include <QStringList>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace orvane {
namespace {

struct Plane {
    double x = 0;
    double y = 0;
};

// A flat frame about (lat, lon): x east, y south, metres.
Plane toPlane(const GeoPoint& p, double lat, double lon)
{
    // A degree of longitude shrinks with the cosine of the latitude: at 60 degrees it spans half
    // the metres it does at the equator. The frame holds only for short distances around the
    // position.
    return Plane{(p.lon - lon) * std::cos(lat * kPi / 180.0) * kMetersPerDegree, (lat - p.lat) * kMetersPerDegree};
}

bool startsNumeric(const QString& text)
{
    // Whole code points are compared, so a numeric character stored as a surrogate pair is not cut
    // in half.
    const QList<uint> scalars = text.toUcs4();
    return !scalars.isEmpty() && isNumericCharacter(char32_t(scalars.front()));
}

} // namespace

QString groupedNumberText(double value)
{
    const double rounded = roundHalfAway(value);
    // The comparisons are negated so that NaN takes the plain path too. The upper bound keeps the
    // cast to a 64-bit integer below in range.
    if (!(rounded >= 1000) || !(rounded < 9.2e18))
        return wholeNumberText(rounded);
    // One formatter per thread; the POSIX locale has no grouping of its own, so it groups as the
    // root locale does.
    thread_local std::unique_ptr<icu::NumberFormat> format = [] {
        icu::Locale locale = icu::Locale::getDefault();
        if (std::strcmp(locale.getVariant(), "POSIX") == 0)
            locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> made(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status))
            made.reset();
        if (made) {
            made->setGroupingUsed(true);
            made->setMaximumFractionDigits(0);
        }
        return made;
    }();
    // A formatter that could not be made stays null for this thread, and its numbers are then
    // written without grouping.
    if (!format)
        return wholeNumberText(rounded);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(rounded), text);
    // Both string types hold UTF-16, so the units are copied as they are, before `text` goes out
    // of scope.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

double distanceAlongPathFeet(const std::vector<GeoPoint>& path, double lat, double lon)
{
    if (path.size() < 2)
        return 0;
    double best = std::numeric_limits<double>::infinity();
    double bestAlong = 0;
    double before = 0; // length of the segments already passed
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Plane a = toPlane(path[i - 1], lat, lon);
        const Plane b = toPlane(path[i], lat, lon);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double lengthSquared = dx * dx + dy * dy;
        double t = 0;
        // The share of the segment at which it comes closest to the origin. From (-10, 5) to (30,
        // 5) it is 400 / 1600 = 0.25, which gives the point (0, 5), 5 m away. Clamping keeps the
        // point on the segment, and a segment of no length keeps t at 0.
        if (lengthSquared > 0)
            t = std::clamp(-(a.x * dx + a.y * dy) / lengthSquared, 0.0, 1.0);
        const double nx = a.x + t * dx;
        const double ny = a.y + t * dy;
        const double distance = std::hypot(nx, ny);
        const double length = std::sqrt(lengthSquared);
        // Strictly less, so on a tie the place reached first along the path wins. If the nearest
        // point lies halfway along a 20 m segment that follows one of 30 m, the result is 40 m,
        // about 131 ft.
        if (distance < best) {
            best = distance;
            bestAlong = before + t * length;
        }
        before += length;
    }
    return bestAlong / 0.3048;
}

std::optional<QString> nearestStreetText(const QByteArray& streets, double lat, double lon)
{
    struct Near {
        double d;
        QString name;
    };
    // One entry per named feature, so a street drawn in several pieces can appear several times
    // until the names are compared below.
    std::vector<Near> near;
    for (const GeoFeature& feature : readGeoFeatures(streets)) {
        if (feature.properties.empty())
            continue;
        const auto name = feature.properties.find("name");
        if (name == feature.properties.end() || !name->is_string())
            continue;
        double d = std::numeric_limits<double>::infinity();
        for (const auto& ring : feature.rings) {
            for (std::size_t i = 1; i < ring.size(); ++i) {
                const Plane p = toPlane(ring[i - 1], lat, lon);
                const Plane q = toPlane(ring[i], lat, lon);
                const double dx = q.x - p.x;
                const double dy = q.y - p.y;
                // The small floor avoids a division by zero when two neighbouring points coincide.
                const double t = std::clamp(-(p.x * dx + p.y * dy) / std::max(dx * dx + dy * dy, 1e-9), 0.0, 1.0);
                d = std::min(d, std::hypot(p.x + t * dx, p.y + t * dy));
            }
        }
        // A feature without any segment still has an infinite distance and drops out here.
        if (d < 25)
            near.push_back({d, QString::fromStdString(name->get<std::string>())});
    }
    // Sorting first means the entry kept for each name below is that street's nearest piece.
    std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.d < b.d; });

    std::vector<Near> kept;
    QStringList seen;
    for (const Near& n : near) {
        // Without this, two nearby pieces of one street would read as a crossing of the street
        // with itself.
        const QString shortName = shortStreetName(n.name);
        if (seen.contains(shortName))
            continue;
        seen << shortName;
        kept.push_back(n);
    }
    if (kept.empty())
        return std::nullopt;
    // The second street has a tighter limit than the first: streets at 8 m and 15 m make a
    // crossing, while at 8 m and 22 m only the first is named.
    if (kept.size() >= 2 && kept[1].d < 20) {
        QString a = streetBaseName(kept[0].name);
        QString b = streetBaseName(kept[1].name);
        // A numbered street goes second, so "5th" and "Main" read "Main & 5th" whichever is
        // nearer.
        if (startsNumeric(a) && !b.isEmpty() && !startsNumeric(b))
            std::swap(a, b);
        return a + QStringLiteral(" & ") + b;
    }
    return shortStreetName(kept[0].name);
}

QString hornLocationLine(ModelContext& context, const Horn& horn, const Site& site)
{
    const Live<Pole> pole = poleOf(context, horn);
    QString prefix;
    if (horn.zoneLabel)
        prefix = QString::fromStdString(*horn.zoneLabel);
    else if (pole)
        prefix = QString::fromStdString(pole->label);
    else
        prefix = QStringLiteral("No zone");
    const QString separator = QStringLiteral(" \u00B7 ");
    if (!pole)
        return prefix;
    if (pole->isFuture)
        return prefix + separator + QStringLiteral("future, not in this job");

    std::optional<double> distanceFt;
    // The first run in the list that is not future and shares the horn's zone decides, even if
    // another passes closer to the pole.
    if (auto runs = wireRunsOf(context, site.id)) {
        for (const auto& run : *runs) {
            if (!run->isFuture && run->zoneLabel == horn.zoneLabel) {
                distanceFt = distanceAlongPathFeet(wireRunPath(*run), pole->lat, pole->lon);
                break;
            }
        }
    }
    // Only without such a run is the straight line from the head-end used, which can be shorter
    // than the wire.
    if (!distanceFt) {
        if (const auto headEnd = siteHeadEnd(site))
            distanceFt = distanceMeters(headEnd->lat, headEnd->lon, pole->lat, pole->lon) / 0.3048;
    }
    // Here the street and the distance are both left out. With no distance known, the line goes on
    // to the street alone.
    if (distanceFt && *distanceFt < 60)
        return prefix + separator + QStringLiteral("near head-end");

    QStringList tail;
    if (const auto street = nearestStreetText(site.streets, pole->lat, pole->lon))
        tail << *street;
    // Rounded to the nearest ten feet: 243 gives "~240 ft".
    if (distanceFt)
        tail << QStringLiteral("~") + groupedNumberText(roundHalfAway(*distanceFt / 10) * 10) + QStringLiteral(" ft");

    // Joining only the parts that have text leaves no stray separator when the zone label is empty
    // or nothing is known about the place.
    QStringList parts;
    if (!prefix.isEmpty())
        parts << prefix;
    if (!tail.isEmpty())
        parts << tail.join(QStringLiteral(", "));
    return parts.join(separator);
}

} // namespace orvane

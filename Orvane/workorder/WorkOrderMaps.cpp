/*
 * Draws the route map and the coverage map of a site. Both take an area in metres, ask the
 * snapshotter for imagery if there is one, and otherwise fill a grey canvas. That choice also
 * yields project, which turns latitude and longitude into pixels, so the layers above need not
 * know which background is in use. Drawing order is stacking order: areas and lines come first,
 * markers and their labels later. Both end in finish(), which closes the painter and converts the
 * pixels.
 */
#include "Orvane/workorder/WorkOrderMaps.h"

#include "Orvane/coverage/engine/CoverageHorns.h"
#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/model/LocationLine.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane::WorkOrderPDF {
namespace {

constexpr double kM = kMetersPerDegree;
constexpr double kRouteWidth = 1400;
constexpr double kRouteHeight = 1050;
constexpr double kCoverageWidth = 1048;

// Gives a null image for a side outside 1 to 20000 pixels, which the callers turn into no map. A
// new image holds uninitialised pixels, so each caller fills it before drawing.
QImage canvas(int width, int height)
{
    if (width < 1 || height < 1 || width > 20000 || height > 20000)
        return {};
    // Drawn in the raster engine's own format, handed out as RGBA (finish()).
    return QImage(width, height, QImage::Format_ARGB32_Premultiplied);
}

MapImage finish(QPainter& painter, MapImage image)
{
    // Painting ends before the conversion, which can replace the pixel buffer the painter draws
    // into.
    painter.end();
    image.image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    return image;
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QString shortZone(const QString& name)
{
    return QString(name).replace(QStringLiteral("Zone "), QStringLiteral("Z"));
}

// Needs at least one point, as the path starts at points.front(); the callers skip runs with fewer
// than two.
QPainterPath polyline(const std::vector<QPointF>& points)
{
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

} // namespace

QString groupLabel(const WorkOrderPlan::Zone& zone, const WorkOrderPlan::SpeakerGroup& group)
{
    QString label =
        shortZone(zone.name) + QStringLiteral(" · ") + QString::number(group.count) + QStringLiteral(" spkrs");
    // Under 60 ft the distance is left out, and the end mark with it. From there it is rounded to
    // tens: 1,237 / 10 = 123.7 rounds to 124 and shows as 1,240.
    if (group.alongFt >= 60) {
        label += QStringLiteral(" @ ~") + groupedNumberText(roundHalfAway(group.alongFt / 10.0) * 10.0) +
            QStringLiteral(" ft");
        if (group.isEnd)
            label += QStringLiteral(" (end)");
    }
    return label;
}

RouteRegion routeRegion(const WorkOrderPlan& plan)
{
    std::vector<GeoPoint> all;
    for (const auto& zone : plan.zones)
        all.insert(all.end(), zone.path.begin(), zone.path.end());
    for (const auto& run : plan.futureRuns)
        all.insert(all.end(), run.path.begin(), run.path.end());
    for (const auto& point : plan.points)
        all.push_back(point.point);
    // With nothing to show, the site's centre stands in, so the minimum and maximum below have an
    // element to point at.
    if (all.empty())
        all.push_back(GeoPoint{plan.site->centerLat, plan.site->centerLon});
    const auto [minLat, maxLat] =
        std::minmax_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.lat < b.lat; });
    const auto [minLon, maxLon] =
        std::minmax_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.lon < b.lon; });
    RouteRegion region;
    region.centerLat = (minLat->lat + maxLat->lat) / 2;
    region.centerLon = (minLon->lon + maxLon->lon) / 2;
    // A degree of longitude shrinks with the cosine of the latitude: at 60° it spans half the
    // metres of a degree of latitude.
    region.metersPerDegreeLon = kM * std::cos(region.centerLat * kPi / 180.0);
    // The floors of 60 by 45 m keep a single point from giving an area of size zero. Points spread
    // over 300 by 100 m give 360 by 130 m.
    region.widthMeters = std::max(60.0, (maxLon->lon - minLon->lon) * region.metersPerDegreeLon * 1.2);
    region.heightMeters = std::max(45.0, (maxLat->lat - minLat->lat) * kM * 1.3);
    // Only the side that is too short grows, so no collected point is pushed out. 360 / 130 is
    // about 2.77, over 4:3, so the height becomes 270 m. The shape matches the 1400 by 1050
    // canvas.
    if (region.widthMeters / region.heightMeters > 4.0 / 3.0)
        region.heightMeters = region.widthMeters * 3.0 / 4.0;
    else
        region.widthMeters = region.heightMeters * 4.0 / 3.0;
    return region;
}

std::optional<MapImage> routeMapImage(ModelContext& context, const WorkOrderPlan& plan, MapSnapshotter* snapshotter)
{
    const RouteRegion region = routeRegion(plan);
    std::optional<MapSnapshot> snap;
    if (snapshotter)
        snap = snapshotter->snapshot(SnapshotRequest{region.centerLat, region.centerLon, region.heightMeters / kM,
                                                     region.widthMeters / region.metersPerDegreeLon, kRouteWidth,
                                                     kRouteHeight});
    MapImage out;
    std::function<QPointF(double, double)> project;
    // A snapshot without an image counts as none here: the plain canvas uses the region's own
    // projection and no credit is set.
    if (snap && !snap->image.isNull()) {
        out.image = canvas(snap->image.width(), snap->image.height());
        if (out.image.isNull())
            return std::nullopt;
        out.image.fill(Qt::transparent);
        QPainter background(&out.image);
        background.drawImage(QRectF(0, 0, out.image.width(), out.image.height()), snap->image);
        const double s = out.image.width() / kRouteWidth;
        project = [s, pointFor = snap->pointFor](double lat, double lon) {
            return snapshotProjection(pointFor(lat, lon), s);
        };
        out.credit = snap->credit;
    } else {
        out.image = canvas(int(kRouteWidth), int(kRouteHeight));
        if (out.image.isNull())
            return std::nullopt;
        out.image.fill(grey(0.6));
        project = [region](double lat, double lon) { return frameProjection(region, lat, lon); };
    }
    const double W = out.image.width();
    const double H = out.image.height();
    // One unit of the 1400-wide drawing in pixels: 1 on the plain canvas, 2 on an image 2800
    // pixels wide.
    const double u = W / kRouteWidth;
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::Antialiasing);
    auto points = [&](const std::vector<GeoPoint>& path, double shift = 0) {
        std::vector<QPointF> out;
        for (const GeoPoint& p : path)
            out.push_back(project(p.lat, p.lon) + QPointF(shift, shift));
        return out;
    };
    auto stroke = [&](const QPainterPath& path, const QColor& colour, double width, bool dashed) {
        QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (dashed) // 14u on, 10u off, in units of the pen's width
            pen.setDashPattern({14 * u / width, 10 * u / width});
        painter.strokePath(path, pen);
    };

    for (const auto& run : plan.futureRuns) {
        if (run.path.size() < 2)
            continue;
        const QPainterPath path = polyline(points(run.path));
        // The wider white stroke leaves a 2u edge on each side of the grey one. The dash lengths
        // do not depend on the pen's width, so the two strokes stay in step.
        stroke(path, Qt::white, 10 * u, true);
        stroke(path, grey(0.45), 6 * u, true);
    }
    const long long n = static_cast<long long>(plan.zones.size());
    for (long long z = 0; z < n; ++z) {
        const auto& zone = plan.zones[std::size_t(z)];
        if (zone.path.size() < 2)
            continue;
        // Zones on the same corridor would hide one another, so each is shifted by 9u times its
        // place from the middle: three zones get -9u, 0 and 9u, two get -9u and 0. The count is
        // signed because z - n / 2 goes below zero.
        const QPainterPath path = polyline(points(zone.path, double(z - n / 2) * 9 * u));
        stroke(path, Qt::white, 10 * u, false);
        stroke(path, zoneSwatchColor(zone, plan.zones), 6 * u, false);
    }
    painter.setPen(QPen(Qt::black, 2 * u));
    painter.setBrush(Qt::white);
    // Inner vertices only, at their unshifted positions. Writing i + 1 < size() avoids the
    // unsigned wrap that size() - 1 would give on an empty path.
    for (const auto& zone : plan.zones)
        for (std::size_t i = 1; i + 1 < zone.path.size(); ++i) {
            const QPointF c = project(zone.path[i].lat, zone.path[i].lon);
            painter.drawRect(QRectF(c.x() - 7 * u, c.y() - 7 * u, 14 * u, 14 * u));
        }
    for (const auto& zone : plan.zones)
        for (const auto& group : zone.groups) {
            const QPointF p = project(group.point.lat, group.point.lon);
            painter.setPen(QPen(Qt::white, 3 * u));
            painter.setBrush(zoneSwatchColor(zone, plan.zones));
            painter.drawEllipse(p, 11 * u, 11 * u);
            drawOutlinedLabel(painter, groupLabel(zone, group), 21 * u, true, p.x() + 16 * u, p.y() - 13 * u);
        }
    for (const Live<Pole>& pole : orEmpty(sortedPoles(context, *plan.site))) {
        if (!pole->isFuture)
            continue;
        const QPointF p = project(pole->lat, pole->lon);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey(0.85));
        painter.drawEllipse(p, 10 * u, 10 * u);
        // The zone label of the first horn names the pole; without one the pole's own label is
        // used.
        const LiveList<Horn> horns = orEmpty(hornsOf(context, pole->id));
        const QString base = !horns.empty() && horns.front()->zoneLabel
            ? QString::fromStdString(*horns.front()->zoneLabel)
            : QString::fromStdString(pole->label);
        drawOutlinedLabel(painter, shortZone(base) + QStringLiteral(" future (not in scope)"), 21 * u, true,
                          p.x() + 16 * u, p.y() - 13 * u);
    }
    if (const auto head = plan.headEndPoint()) {
        const QPointF p = project(head->lat, head->lon);
        painter.setPen(QPen(Qt::black, 2 * u));
        painter.setBrush(QColor::fromRgbF(1.0f, 0.84f, 0.0f));
        painter.drawRect(QRectF(p.x() - 13 * u, p.y() - 13 * u, 26 * u, 26 * u));
        drawOutlinedLabel(painter, QStringLiteral("HEAD-END / AMP RACK"), 21 * u, true, p.x() - 170 * u,
                          p.y() - 50 * u);
    }
    // North arrow.
    const QPointF c(W - 60 * u, 60 * u);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(c, 30 * u, 30 * u);
    painter.setBrush(Qt::black);
    // Image y grows downward, so the tip lies at minus 22u; the point at plus 7u notches the tail.
    painter.drawPolygon(QPolygonF{{c.x(), c.y() - 22 * u},
                                  {c.x() + 11 * u, c.y() + 14 * u},
                                  {c.x(), c.y() + 7 * u},
                                  {c.x() - 11 * u, c.y() + 14 * u}});
    // Scale bar: 100 ft.
    const double L = 30.48 / region.widthMeters * W;
    const QRectF box(24 * u, H - 56 * u, L + 30 * u, 40 * u);
    painter.fillRect(box, withAlpha(Qt::white, 0.9));
    painter.fillRect(QRectF(box.left() + 15 * u, box.bottom() - 14 * u, L, 6 * u), Qt::black);
    drawMapText(painter, QStringLiteral("0"), 15 * u, false, box.left() + 12 * u, box.top() + 2 * u, Qt::black);
    drawMapText(painter, QStringLiteral("100 ft"), 15 * u, false, box.left() + L - 20 * u, box.top() + 2 * u,
                Qt::black);
    // The credit of the imagery drawn, right-aligned in the bottom-right corner.
    if (!out.credit.isEmpty()) {
        const double width = mapTextWidth(out.credit, 13 * u, false);
        drawMapText(painter, out.credit, 13 * u, false, W - 12 * u - width, H - 26 * u, Qt::white);
    }
    return finish(painter, std::move(out));
}

std::optional<MapImage> coverageMapImage(ModelContext& context, const CoverageSession& session, const Site& site,
                                         MapSnapshotter* snapshotter)
{
    const GeoFrame& frame = session.frame();
    const double lat0 = frame.centerLat;
    const double lon0 = frame.centerLon;
    const double E = frame.spanEastWest;
    const double N = frame.spanNorthSouth;
    const double cosLat = std::cos(lat0 * kPi / 180.0);
    // The height that keeps the frame's proportions at this width: 400 m east-west by 300 m
    // north-south gives 1048 * 300 / 400 = 786. A span of zero leads to infinity, NaN or 0, and
    // the check below turns each of them away.
    const double hpt = kCoverageWidth * N / E;
    if (!std::isfinite(hpt) || !(hpt >= 1))
        return std::nullopt;
    std::optional<MapSnapshot> snap;
    if (snapshotter)
        snap = snapshotter->snapshot(SnapshotRequest{lat0, lon0, N / kM, E / (kM * cosLat), kCoverageWidth, hpt});
    MapImage out;
    std::function<QPointF(double, double)> project;
    // Unlike on the route map, a snapshot without an image still supplies the projection, here
    // over grey with s = 1.
    if (snap) {
        double s = 1;
        if (!snap->image.isNull()) {
            out.image = canvas(snap->image.width(), snap->image.height());
            if (out.image.isNull())
                return std::nullopt;
            out.image.fill(Qt::transparent);
            QPainter background(&out.image);
            background.drawImage(QRectF(0, 0, out.image.width(), out.image.height()), snap->image);
            s = out.image.width() / kCoverageWidth;
            out.credit = snap->credit;
        } else {
            out.image = canvas(int(kCoverageWidth), int(std::floor(hpt)));
            if (out.image.isNull())
                return std::nullopt;
            out.image.fill(grey(0.55));
        }
        // pointFor's y is flipped against the height before scaling: with hpt 786 and s 2, a y of
        // 786 lands on row 0 and a y of 0 on row 1572.
        project = [s, hpt, pointFor = snap->pointFor](double lat, double lon) {
            const QPointF p = pointFor(lat, lon);
            return QPointF(p.x() * s, (hpt - p.y()) * s);
        };
    } else {
        // The projection scales to the whole number of rows, not to hpt, so the frame fills the
        // canvas exactly, from (0, 0) at the north-west to (1048, rows) at the south-east.
        const double rows = std::floor(hpt);
        out.image = canvas(int(kCoverageWidth), int(rows));
        if (out.image.isNull())
            return std::nullopt;
        out.image.fill(grey(0.55));
        project = [=](double lat, double lon) {
            return QPointF(((lon - lon0) * kM * cosLat + E / 2) / E * kCoverageWidth,
                           ((lat0 - lat) * kM + N / 2) / N * rows);
        };
    }
    const double u = out.image.width() / 1000.0;
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame's corners go through project as well, so the heat image lands on its own ground
    // area even if the picture shows more than the frame.
    const QPointF northWest = project(lat0 + (N / 2) / kM, lon0 - (E / 2) / (kM * cosLat));
    const QPointF southEast = project(lat0 - (N / 2) / kM, lon0 + (E / 2) / (kM * cosLat));
    const QRectF frameRect(northWest, southEast);

    if (const auto& heat = session.heatmap(); heat && heat->width > 0 && heat->height > 0) {
        // This image borrows the heat map's bytes without copying them, so it must not outlive
        // heat. Four bytes a pixel give the row length.
        const QImage heatImage(heat->rgba.data(), heat->width, heat->height, heat->width * 4,
                               QImage::Format_RGBA8888_Premultiplied);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frameRect, heatImage);
        painter.restore();
    }
    painter.setPen(QPen(withAlpha(Qt::white, 0.8), 1.2 * u));
    painter.setBrush(Qt::NoBrush);
    for (const Outline& outline : session.outlines()) {
        if (outline.size() < 3)
            continue;
        QPolygonF polygon;
        // Outline points are metres from the frame's north-west corner, x to the east and y to the
        // south: (E / 2, N / 2) gives back lat0, lon0.
        for (const FramePoint& p : outline)
            polygon << project(lat0 - (p.y - N / 2) / kM, lon0 + (p.x - E / 2) / (kM * cosLat));
        painter.drawPolygon(polygon);
    }
    // 25 m on the ground in pixels, the same wedge radius for each horn.
    const double R = frameRect.width() / E * 25;
    if (auto horns = coverageHorns(context, site)) {
        for (const auto& [horn, values] : *horns) {
            if (!horn->isOn)
                continue;
            const Live<Pole> pole = poleOf(context, *horn);
            if (!pole)
                continue;
            const QPointF c = project(pole->lat, pole->lon);
            // The aim is a compass bearing, while angle 0 points right and y grows downward, hence
            // the 90 taken off: aim 0 points up, aim 90 points right.
            const double a = (horn->aimDeg - 90) * kPi / 180.0;
            const double h = values.hCoverageDeg / 2 * kPi / 180.0;
            QPainterPath wedge(c);
            constexpr int kSteps = 48;
            // The arc is drawn as 48 short chords from a - h to a + h. A horn covering 90° and
            // aimed north sweeps from -135° to -45°.
            for (int i = 0; i <= kSteps; ++i) {
                const double angle = a - h + 2 * h * i / kSteps;
                wedge.lineTo(c + R * QPointF(std::cos(angle), std::sin(angle)));
            }
            wedge.closeSubpath();
            painter.fillPath(wedge, withAlpha(Qt::white, 0.25));
            painter.setPen(QPen(Qt::black, 3 * u));
            painter.drawLine(c, c + 1.15 * R * QPointF(std::cos(a), std::sin(a)));
        }
    }
    // Drawn after the wedges, so the dots and names stay on top of them.
    for (const Live<Pole>& pole : orEmpty(sortedPoles(context, site))) {
        const QPointF p = project(pole->lat, pole->lon);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(p, 10 * u, 10 * u);
        painter.setBrush(Qt::black);
        painter.drawEllipse(p, 5 * u, 5 * u);
        drawMapText(painter, QString::fromStdString(pole->label), 22 * u, true, p.x() + 13 * u, p.y() - 32 * u,
                    Qt::white, 22 * u * 0.03);
    }
    return finish(painter, std::move(out));
}

} // namespace orvane::WorkOrderPDF

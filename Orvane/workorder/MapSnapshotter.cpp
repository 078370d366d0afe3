/*
 * Turns a snapshot request into a background image, either by drawing a site's stored buildings
 * and streets or by following a script. Both kinds attach the same linear coordinate conversion to
 * their result, and the local renderer draws through it, so marks placed later with that
 * conversion line up with the picture. The local renderer parses its two feature sets once, at
 * construction, while the scripted one moves on with each request it records. An empty optional
 * means no snapshot.
 */
#include "Orvane/workorder/MapSnapshotter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvane {

std::function<QPointF(double, double)> linearPointFor(const SnapshotRequest& r)
{
    // Captures the request by value because the function lives on inside the snapshot after this
    // call returns. The centre maps to the middle: with a span of 0.02° over 400 points, a
    // longitude 0.005° east of the centre gives x = 200 + 0.25 × 400 = 300.
    return [r](double lat, double lon) {
        return QPointF(r.widthPoints / 2 + (lon - r.centerLon) / r.spanLonDeg * r.widthPoints,
                       r.heightPoints / 2 + (lat - r.centerLat) / r.spanLatDeg * r.heightPoints);
    };
}

LocalMapSnapshotter::LocalMapSnapshotter(const QByteArray& buildings, const QByteArray& streets, double density)
    : buildings_(readGeoFeatures(buildings)), streets_(readGeoFeatures(streets)), density_(density)
{
}

QString LocalMapSnapshotter::credit()
{
    return QStringLiteral("Buildings and streets © OpenStreetMap contributors");
}

std::optional<MapSnapshot> LocalMapSnapshotter::snapshot(const SnapshotRequest& request)
{
    // Written as negated comparisons so that a NaN span is turned away along with zero and
    // negative ones.
    if ((buildings_.empty() && streets_.empty()) || !(request.spanLatDeg > 0) || !(request.spanLonDeg > 0))
        return std::nullopt;
    const int width = int(std::lround(request.widthPoints * density_));
    const int height = int(std::lround(request.heightPoints * density_));
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        return std::nullopt;
    MapSnapshot out{QImage(width, height, QImage::Format_RGBA8888_Premultiplied), linearPointFor(request), credit()};
    if (out.image.isNull())
        return std::nullopt;
    out.image.fill(QColor(232, 228, 218));
    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::Antialiasing);
    auto pixel = [&](const GeoPoint& p) {
        const QPointF pt = out.pointFor(p.lat, p.lon);
        // Points count upwards from the lower edge but image rows count downwards, hence the flip
        // before scaling: with a height of 300 and density 2, y = 100 becomes row 400.
        return QPointF(pt.x() * density_, (request.heightPoints - pt.y()) * density_);
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    for (const GeoFeature& street : streets_)
        for (const auto& line : street.rings) {
            if (line.size() < 2)
                continue;
            QPainterPath path(pixel(line.front()));
            for (std::size_t i = 1; i < line.size(); ++i)
                path.lineTo(pixel(line[i]));
            painter.strokePath(path, QPen(QColor(255, 255, 255), 6 * density_, Qt::SolidLine, Qt::RoundCap));
        }
    painter.setPen(QPen(QColor(150, 140, 130), 1 * density_));
    painter.setBrush(QColor(200, 192, 180));
    for (const GeoFeature& building : buildings_)
        for (const auto& ring : building.rings) {
            if (ring.size() < 3)
                continue;
            QPolygonF polygon;
            for (const GeoPoint& p : ring)
                polygon << pixel(p);
            painter.drawPolygon(polygon);
        }
    return out;
}

SimMapSnapshotter::SimMapSnapshotter() : script_{Answer{}}
{
}

SimMapSnapshotter::SimMapSnapshotter(std::vector<Answer> script) : script_(std::move(script))
{
}

std::optional<MapSnapshot> SimMapSnapshotter::snapshot(const SnapshotRequest& request)
{
    // Chosen before the request is recorded, so the first request takes entry 0. An empty script
    // gives a default answer.
    const Answer answer = script_.empty() ? Answer{} : script_[std::min(requests_.size(), script_.size() - 1)];
    requests_.push_back(request);
    switch (answer.outcome) {
    case Outcome::fail:
        return std::nullopt;
    case Outcome::deliverWithoutBitmap:
        return MapSnapshot{QImage(), linearPointFor(request), answer.credit};
    case Outcome::deliver:
        break;
    }
    QImage image(int(std::lround(request.widthPoints * answer.density)),
                 int(std::lround(request.heightPoints * answer.density)), QImage::Format_RGBA8888_Premultiplied);
    image.fill(answer.fill);
    return MapSnapshot{image, linearPointFor(request), answer.credit};
}

} // namespace orvane

/*
 * Turns stored building and street GeoJSON into 256-point map tiles, painted on demand.
 * setMapData() projects the rings to world fractions once and keeps them with their bounds; tile()
 * then only scales, shifts and paints the shapes near the tile asked for. The two share the parsed
 * shapes and metersPerFraction_, which converts street widths from metres to points. New data
 * raises revision_, which tells holders of earlier tiles that those are out of date.
 */
#include "Orvane/coverage/ui/views/LocalMapTiles.h"

#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/engine/OSMImport.h"
#include "Orvane/coverage/ui/MapViewport.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

const QColor kBuildingFill(0x3b, 0x41, 0x46);
const QColor kBuildingEdge(0x52, 0x59, 0x5f);
const QColor kStreet(0x6e, 0x72, 0x6c);

constexpr double kDefaultStreetMeters = 10;
constexpr double kWidestStreetMeters = 60;

// A known highway class decides first, then a finite numeric width, then 10 m. Both looked-up
// widths are held to 1 to 60 m, so a width of 75 gives 60. tile() counts on that upper limit for
// its margin.
double streetWidthMeters(const Json& properties)
{
    const auto& defaults = OSMImport::streetWidths();
    if (properties.is_object()) {
        if (const auto it = properties.find("highway"); it != properties.end() && it->is_string())
            if (const auto found = defaults.find(it->get<std::string>()); found != defaults.end())
                return std::clamp(found->second, 1.0, kWidestStreetMeters);
        if (const auto it = properties.find("width"); it != properties.end() && it->is_number()) {
            const double w = it->get<double>();
            if (std::isfinite(w))
                return std::clamp(w, 1.0, kWidestStreetMeters);
        }
    }
    return kDefaultStreetMeters;
}

QRectF boundsOf(const std::vector<QPointF>& points)
{
    if (points.empty())
        return {};
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Edges count, and so do flat rectangles (a street running due east has no height).
bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

void LocalMapTiles::setMapData(const QByteArray& buildings, const QByteArray& streets)
{
    // Without the revision_ check, a first call with two empty arrays would look unchanged and
    // leave metersPerFraction_ and revision_ at 0.
    if (buildings == buildingsData_ && streets == streetsData_ && revision_ > 0)
        return;
    buildingsData_ = buildings;
    streetsData_ = streets;
    buildings_.clear();
    streets_.clear();
    double latSum = 0;
    std::size_t latCount = 0;
    const auto shapes = [&](const QByteArray& data, std::vector<Shape>& into, bool street) {
        for (const auto& feature : GeoJSON::parseFeatures(data))
            for (const auto& ring : feature.rings) {
                Shape shape;
                shape.points.reserve(ring.size());
                for (const auto& p : ring) {
                    if (!std::isfinite(p.lat) || !std::isfinite(p.lon))
                        continue;
                    shape.points.push_back(MapViewport::worldFraction(p));
                    latSum += p.lat;
                    ++latCount;
                }
                // Skipped points can leave too little to draw: a line needs two points, an outline
                // three. The path built in tile() reads points[0] and relies on this.
                if (shape.points.size() < (street ? 2u : 3u))
                    continue;
                shape.bounds = boundsOf(shape.points);
                shape.widthMeters = street ? streetWidthMeters(feature.properties) : 0;
                into.push_back(std::move(shape));
            }
    };
    shapes(buildings, buildings_, false);
    shapes(streets, streets_, true);
    // East-west metres shrink with the cosine of the latitude, so one mean serves the whole site:
    // at 60 degrees a world fraction spans half the metres it does at the equator. With no points
    // the equator stands in, which avoids dividing by a zero count.
    const double lat = latCount ? latSum / double(latCount) : 0;
    metersPerFraction_ = 360 * kMetersPerDegree * std::cos(lat * kPi / 180);
    ++revision_;
}

QColor LocalMapTiles::groundColor()
{
    return QColor(0x24, 0x29, 0x26);
}

QImage LocalMapTiles::tile(int z, int x, int y)
{
    QImage image(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(groundColor());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = kTileSize * std::exp2(z); // points per world fraction
    // Multiplied as doubles because x * 256 overflows an int from x = 2^23 on, a column that
    // exists from zoom 24.
    const QPointF origin(double(x) * kTileSize, double(y) * kTileSize);
    // Strokes may reach past the tile; shapes within this margin still draw their part.
    const double pointsPerMeter = metersPerFraction_ > 0 ? scale / metersPerFraction_ : 0;
    // In world fractions, like the bounds. At 0.1 points per metre it comes to 60 * 0.1 + 2 = 8
    // points, more than the 3 points that half of the widest street reaches.
    const double margin = (kWidestStreetMeters * pointsPerMeter + 2) / scale;
    const QRectF tileWorld(origin / scale, QSizeF(kTileSize, kTileSize) / scale);
    const QRectF reach = tileWorld.adjusted(-margin, -margin, margin, margin);

    // Moves world points into this tile: at zoom 1 the scale is 512, so a point at fraction 0.75
    // in column 1 lands at 384 - 256 = 128, the middle.
    const auto path = [&](const Shape& shape, bool close) {
        QPainterPath p;
        p.moveTo(shape.points[0] * scale - origin);
        for (std::size_t i = 1; i < shape.points.size(); ++i)
            p.lineTo(shape.points[i] * scale - origin);
        if (close)
            p.closeSubpath();
        return p;
    };

    for (const auto& street : streets_) {
        if (!overlaps(street.bounds, reach))
            continue;
        // The floor of 1.5 points keeps streets visible when zoomed out: at 0.1 points per metre a
        // 10 m street would be only 1 point wide.
        QPen pen(kStreet, std::max(1.5, street.widthMeters * pointsPerMeter));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path(street, false), pen);
    }
    const QPen edge(kBuildingEdge, 1);
    // Buildings come after the streets so that their fill covers a street stroke widened into
    // them.
    for (const auto& building : buildings_) {
        if (!overlaps(building.bounds, reach))
            continue;
        const QPainterPath outline = path(building, true);
        painter.fillPath(outline, kBuildingFill);
        painter.strokePath(outline, edge);
    }
    return image;
}

QString LocalMapTiles::attribution() const
{
    return QStringLiteral("Buildings and streets © OpenStreetMap contributors");
}

} // namespace orvane

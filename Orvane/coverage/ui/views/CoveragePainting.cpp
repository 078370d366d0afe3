#include "Orvane/coverage/ui/views/CoveragePainting.h"

#include "Orvane/coverage/ui/CanvasPointer.h"
#include "Orvane/coverage/ui/MapViewport.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {

const QColor kOrange = QColor::fromRgbF(1, 0.68f, 0.24f);
const QColor kGold = QColor::fromRgbF(1, 0.84f, 0);
const QColor kNearBlack = QColor::fromRgbF(1.0f / 15, 1.0f / 15, 1.0f / 15);

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}

QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath polyline(const std::vector<QPointF>& points)
{
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

void disc(QPainter& painter, QPointF centre, double diameter, const QBrush& fill, const QPen& outline = Qt::NoPen)
{
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

void square(QPainter& painter, QPointF centre, double side, const QBrush& fill, const QPen& outline)
{
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawRect(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
}

} // namespace

QImage heatmapToImage(const HeatmapImage& heatmap)
{
    if (heatmap.width <= 0 || heatmap.height <= 0 ||
        heatmap.rgba.size() != std::size_t(heatmap.width) * std::size_t(heatmap.height) * 4)
        return {};
    QImage image(heatmap.width, heatmap.height, QImage::Format_RGBA8888_Premultiplied);
    for (int row = 0; row < heatmap.height; ++row)
        std::copy_n(heatmap.rgba.data() + std::size_t(row) * std::size_t(heatmap.width) * 4,
                    std::size_t(heatmap.width) * 4, image.scanLine(row));
    return image;
}

void paintCoverageOverlay(QPainter& painter, const MapViewport& map, const CoverageOverlayContent& content,
                          ScaledHeatImage* scaled)
{
    if (!content.frame)
        return;
    const GeoFrame& frame = *content.frame;
    if (!(frame.spanEastWest > 0) || !(frame.spanNorthSouth > 0))
        return;
    const QRectF r = map.rectFor(frame.bounds());
    const double sx = r.width() / frame.spanEastWest;
    const double sy = r.height() / frame.spanNorthSouth;

    if (!content.image.isNull()) {
        // The grid rounds the spans up to whole cells, so the image may reach past the east and
        // south edges by less than a cell; its top-left corner is the frame's north-west one.
        const CoverageGrid grid = frame.grid();
        const QRectF target(r.left(), r.top(), grid.width * grid.cellMeters * sx, grid.height * grid.cellMeters * sy);
        const QSize size = target.size().toSize();
        const QSize window = painter.window().size();
        constexpr qint64 kMostWindows = 4;
        if (scaled && !size.isEmpty() &&
            qint64(size.width()) * size.height() <= kMostWindows * window.width() * window.height()) {
            if (scaled->source != content.image.cacheKey() || scaled->size != size)
                *scaled = {content.image.cacheKey(), size,
                           content.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)};
            painter.drawImage(target.topLeft().toPoint(), scaled->image);
        } else {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, content.image);
            painter.restore();
        }
    }

    if (!content.outlines)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(white(0.7), kOutlineWidth));
    const QRectF visible = painter.viewport();
    for (const auto& outline : *content.outlines) {
        if (outline.size() < 3)
            continue;
        QPolygonF polygon;
        polygon.reserve(qsizetype(outline.size()));
        for (const auto& p : outline)
            polygon << QPointF(r.left() + p.x * sx, r.top() + p.y * sy);
        if (polygon.boundingRect().intersects(visible))
            painter.drawPolygon(polygon);
    }
    painter.restore();
}

QColor toQColor(const CoverageColor& color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

QPainterPath wedgePath(QPointF pole, double radius, double aimDeg, double widthDeg)
{
    // QPainter counts angles anticlockwise on screen from 3 o'clock; our aims run clockwise from
    // 12 o'clock. The arc runs clockwise on screen from aim - width / 2 to aim + width / 2.
    QPainterPath path;
    path.moveTo(pole);
    path.arcTo(QRectF(pole.x() - radius, pole.y() - radius, 2 * radius, 2 * radius), 90 - aimDeg + widthDeg / 2,
               -widthDeg);
    path.closeSubpath();
    return path;
}

QList<qreal> dashPattern(std::initializer_list<double> lengthsInPoints, double penWidth)
{
    QList<qreal> pattern;
    for (const double length : lengthsInPoints)
        pattern << length / penWidth;
    return pattern;
}

CanvasPainter::CanvasPainter()
{
    labelFont_ = QGuiApplication::font();
    labelFont_.setPixelSize(14);
    labelFont_.setBold(true);
    tagFont_ = QGuiApplication::font();
    tagFont_.setPixelSize(11);
    tagFont_.setWeight(QFont::DemiBold);
}

std::shared_ptr<const CanvasPainter::Sprite> CanvasPainter::sprite(const QString& key, QSize size, QPointF anchor,
                                                                   const std::function<void(QPainter&)>& draw)
{
    // Labels, aims and zoom levels come and go; the cache is dropped whole when it grows past them.
    constexpr qsizetype kMostSprites = 8192;
    if (const auto it = sprites_.constFind(key); it != sprites_.constEnd())
        return *it;
    if (sprites_.size() >= kMostSprites)
        sprites_.clear();
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(anchor);
        draw(p);
    }
    auto made = std::make_shared<const Sprite>(Sprite{std::move(image), anchor});
    sprites_.insert(key, made);
    return made;
}

void CanvasPainter::place(QPainter& painter, const Sprite& sprite, QPointF at)
{
    painter.drawImage(
        QPoint(int(std::lround(at.x() - sprite.anchor.x())), int(std::lround(at.y() - sprite.anchor.y()))),
        sprite.image);
}

void CanvasPainter::paint(QPainter& painter, const CanvasScene& s, MapTool tool, const CanvasGeometry& g)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selecting = tool == MapTool::select;
    const QRectF window = QRectF(painter.window());
    const auto visible = [&](QPointF p, double reach) {
        return window.adjusted(-reach, -reach, reach, reach).contains(p);
    };

    const auto points = [&](const std::vector<GeoPoint>& coordinates) {
        std::vector<QPointF> out;
        out.reserve(coordinates.size());
        for (const auto& c : coordinates)
            out.push_back(g.pointFor(c));
        return out;
    };

    // Wire runs: a dark casing under the zone's colour; a future run dashed 6 on, 5 off.
    std::vector<std::vector<QPointF>> runPoints;
    runPoints.reserve(s.runs.size());
    painter.setBrush(Qt::NoBrush);
    for (const auto& run : s.runs) {
        runPoints.push_back(points(run.points));
        const auto& line = runPoints.back();
        if (line.size() < 2)
            continue;
        QPolygonF polygon(line.begin(), line.end());
        if (!polygon.boundingRect().adjusted(-4, -4, 4, 4).intersects(window))
            continue;
        const QPainterPath path = polyline(line);
        QPen casing = roundPen(black(0.5), 6);
        QPen colour = roundPen(toQColor(run.color), 4);
        if (run.dashed) {
            casing.setDashPattern(dashPattern({6, 5}, 6));
            colour.setDashPattern(dashPattern({6, 5}, 4));
        }
        painter.strokePath(path, casing);
        painter.strokePath(path, colour);
    }

    // The line being drawn; no dot at its last point (the pointer).
    if (s.draft.size() >= 2) {
        const auto draft = points(s.draft);
        const QPainterPath path = polyline(draft);
        painter.strokePath(path, roundPen(black(0.6), 5));
        QPen dashes = roundPen(s.draftIsMeasure ? white(1) : kOrange, 3);
        dashes.setDashPattern(dashPattern({8, 5}, 3));
        painter.strokePath(path, dashes);
        const auto dot =
            sprite(QStringLiteral("dot"), {9, 9}, {4.5, 4.5}, [](QPainter& p) { disc(p, {}, 7, white(1)); });
        for (std::size_t i = 0; i + 1 < draft.size(); ++i)
            place(painter, *dot, draft[i]);
    }

    // Coverage wedges and aim lines; small ones as sprites (their aim kept to half a degree).
    std::vector<QPointF> polePoints;
    polePoints.reserve(s.poles.size());
    for (const auto& pole : s.poles) {
        const QPointF p = g.pointFor(pole.coordinate);
        polePoints.push_back(p);
        const double ppm = g.pointsPerMeter(pole.coordinate);
        const double radius = ppm * kWedgeMeters;
        const bool poleSelected = s.selectedPole == pole.id;
        const double aimLine =
            poleSelected && selecting && !pole.future ? g.aimHandleDistance(pole.coordinate) : 1.15 * radius;
        const double reach = std::max(radius, aimLine) + 3;
        if (!visible(p, reach))
            continue;
        for (const auto& horn : pole.horns) {
            const bool hornSelected = s.selectedHorn == horn.id;
            const double fill = !horn.on ? 0.06 : hornSelected ? 0.55 : 0.22;
            const double edge = horn.on ? 1 : 0.4;
            const double edgeWidth = hornSelected ? 3 : 1.5;
            const auto draw = [&](QPainter& q, double r, double aim, double line) {
                const QPainterPath wedge = wedgePath({}, r, aim, horn.widthDeg);
                q.fillPath(wedge, white(fill));
                q.strokePath(wedge, roundPen(white(edge), edgeWidth));
                q.setPen(roundPen(kNearBlack, 2.5));
                q.drawLine(QPointF(), aimPoint({}, aim, line));
            };
            // Sprites stay under 96 rows: taller fills are split across threads by the raster
            // engine, which costs more than it saves at this size.
            if (reach <= 44) {
                const double r = std::round(radius * 2) / 2;
                const double aim = std::round(horn.aimDeg * 2) / 2;
                const double line = std::round(aimLine * 2) / 2;
                const int half = int(std::ceil(std::max(r, line))) + 3;
                const QString key = QStringLiteral("wedge|%1|%2|%3|%4|%5|%6|%7")
                                        .arg(r)
                                        .arg(aim)
                                        .arg(horn.widthDeg)
                                        .arg(line)
                                        .arg(fill)
                                        .arg(edge)
                                        .arg(edgeWidth);
                place(painter,
                      *sprite(key, {2 * half, 2 * half}, {double(half), double(half)},
                              [&](QPainter& q) { draw(q, r, aim, line); }),
                      p);
            } else {
                painter.save();
                painter.translate(p);
                draw(painter, radius, horn.aimDeg, aimLine);
                painter.restore();
            }
        }
    }

    if (s.headEnd && visible(g.pointFor(*s.headEnd), 10))
        place(painter,
              *sprite(QStringLiteral("head-end"), {20, 20}, {10, 10},
                      [](QPainter& p) { square(p, {}, 16, kGold, roundPen(black(1), 2)); }),
              g.pointFor(*s.headEnd));

    // Run handles: the corners and middles a press can take.
    if (selecting) {
        const auto corner = sprite(QStringLiteral("corner"), {14, 14}, {7, 7},
                                   [](QPainter& p) { square(p, {}, 10, white(1), roundPen(black(1), 1.5)); });
        const auto middle = sprite(QStringLiteral("middle"), {12, 12}, {6, 6},
                                   [](QPainter& p) { disc(p, {}, 8, black(0.45), roundPen(white(1), 1.5)); });
        for (const auto& run : runPoints) {
            for (std::size_t i = 1; i < run.size(); ++i)
                if (visible(run[i], 7) && vertexIsFree(polePoints, run[i]))
                    place(painter, *corner, run[i]);
            for (std::size_t i = 1; i < run.size(); ++i) {
                const QPointF half = (run[i - 1] + run[i]) / 2;
                if (visible(half, 6) && pointDistance(run[i - 1], run[i]) > kMidpointMinSegment)
                    place(painter, *middle, half);
            }
        }
    }

    // Pole markers; later poles cover earlier labels, as hit-testing takes the last first.
    for (std::size_t i = 0; i < s.poles.size(); ++i) {
        const auto& pole = s.poles[i];
        const QPointF p = polePoints[i];
        if (!visible(p, 300))
            continue;
        const bool selected = s.selectedPole == pole.id;
        const QColor core = toQColor(pole.color);
        place(painter,
              *sprite(QStringLiteral("pole|%1|%2").arg(core.rgba()).arg(selected), {34, 34}, {17, 17},
                      [&](QPainter& q) {
                          disc(q, {}, 19, white(1));
                          disc(q, {}, 14, core);
                          if (selected)
                              disc(q, {}, 28, Qt::NoBrush, roundPen(kOrange, 3));
                      }),
              p);
        // The label reads white with a dark edge over any map; its top-left sits at (12, -24).
        const QString key = QStringLiteral("label|") + pole.label;
        auto label = sprites_.value(key);
        if (!label) {
            QPainterPath text;
            text.addText(0, QFontMetricsF(labelFont_).ascent(), labelFont_, pole.label);
            const QRectF bounds = text.boundingRect().adjusted(-2, -2, 2, 2);
            const QPen edge = roundPen(black(0.85), labelFont_.pixelSize() * 0.09);
            label = sprite(key, bounds.size().toSize() + QSize(2, 2), -bounds.topLeft(), [&](QPainter& q) {
                q.strokePath(text, edge);
                q.fillPath(text, white(1));
            });
        }
        place(painter, *label, p + QPointF(12, -24));
    }

    // Aim handles of the selected pole.
    if (selecting && s.selectedPole)
        if (const auto* pole = s.pole(*s.selectedPole); pole && !pole->future) {
            const QPointF p = g.pointFor(pole->coordinate);
            const double d = g.aimHandleDistance(pole->coordinate);
            for (const auto& horn : pole->horns) {
                const bool selected = s.selectedHorn == horn.id;
                place(painter,
                      *sprite(QStringLiteral("aim|%1").arg(selected), {24, 24}, {12, 12},
                              [&](QPainter& q) { disc(q, {}, selected ? 18 : 14, kOrange, roundPen(black(1), 2)); }),
                      aimPoint(p, horn.aimDeg, d));
            }
        }

    // Tags hang centred below their spot, 14 points down, 18 points apart by level.
    for (const auto& tag : s.tags) {
        const QPointF p = g.pointFor(tag.coordinate);
        if (!visible(p, 200))
            continue;
        auto plate = sprites_.value(QStringLiteral("tag|") + tag.text);
        if (!plate) {
            const QSizeF size = QFontMetricsF(tagFont_).size(Qt::TextSingleLine, tag.text);
            const QSize image(int(std::ceil(size.width())) + 10, int(std::ceil(size.height())) + 4);
            plate = sprite(QStringLiteral("tag|") + tag.text, image, {size.width() / 2 + 5, 0}, [&](QPainter& q) {
                q.translate(-(size.width() / 2 + 5), 0);
                q.setPen(Qt::NoPen);
                q.setBrush(black(0.78));
                q.drawRoundedRect(QRectF(0, 0, size.width() + 10, size.height() + 4), 4, 4);
                q.setFont(tagFont_);
                q.setPen(white(1));
                q.drawText(QRectF(5, 2, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, tag.text);
            });
        }
        place(painter, *plate, QPointF(p.x(), p.y() + 14 + 18 * tag.level));
    }
    painter.restore();
}

} // namespace orvane

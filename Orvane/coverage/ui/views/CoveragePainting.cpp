/*
 * Draws the two layers that lie over the map tiles. paintCoverageOverlay() stretches the heat
 * image and the outlines from the frame's metres to the viewport, and CanvasPainter::paint() draws
 * the scene from back to front, so the order of its blocks decides what covers what. Positions
 * come from MapViewport and CanvasGeometry, while marker sizes and line widths are fixed in screen
 * points and do not grow with the zoom. Both functions save the painter's state and restore it.
 */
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

// Needs at least one point, since front() of an empty vector is undefined; both callers check for
// two.
QPainterPath polyline(const std::vector<QPointF>& points)
{
    QPainterPath path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

// Sets both pen and brush, so nothing left by an earlier shape shows through. drawEllipse() takes
// radii, hence the halves, and an outline straddles the edge: diameter 28 with a pen of 3 reaches
// 15.5 from the centre.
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

// Returns a null image, which paintCoverageOverlay() skips, unless the buffer holds exactly four
// bytes a pixel: 3 by 2 needs 24. The product is taken in size_t so that it cannot overflow int.
// The bytes are copied as they are, so their colours must already be multiplied by alpha.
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

void paintCoverageOverlay(QPainter& painter, const MapViewport& map, const CoverageOverlayContent& content)
{
    if (!content.frame)
        return;
    const GeoFrame& frame = *content.frame;
    // Written as a negated comparison so that a NaN span is turned away along with zero and
    // negative ones, before the divisions below.
    if (!(frame.spanEastWest > 0) || !(frame.spanNorthSouth > 0))
        return;
    const QRectF r = map.rectFor(frame.bounds());
    // Screen points per metre along each axis: a frame 250 m wide shown 500 points wide gives 2,
    // and an outline point at x = 10 lands 20 points right of the frame's left edge.
    const double sx = r.width() / frame.spanEastWest;
    const double sy = r.height() / frame.spanNorthSouth;

    if (!content.image.isNull()) {
        // The grid rounds the spans up to whole cells, so the image may reach past the east and
        // south edges by less than a cell; its top-left corner is the frame's north-west one.
        const CoverageGrid grid = frame.grid();
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With 2 m cells, a span of 101 m takes 51 cells, so the image is drawn 102 m wide.
        // Squeezing it into r instead would shift the cells against the outlines.
        painter.drawImage(
            QRectF(r.left(), r.top(), grid.width * grid.cellMeters * sx, grid.height * grid.cellMeters * sy),
            content.image);
        painter.restore();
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
        // Outlines wholly out of view are skipped. A polygon whose bounding box has no width or no
        // height is skipped too, since an empty rectangle intersects nothing.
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
    // An aim of 90 (east) with a width of 60 starts at 90 - 90 + 30 = 30 and sweeps -60, ending at
    // -30, centred on 3 o'clock. arcTo() first draws the line from the pole to the arc's start;
    // closing the path draws the other side.
    path.arcTo(QRectF(pole.x() - radius, pole.y() - radius, 2 * radius, 2 * radius), 90 - aimDeg + widthDeg / 2,
               -widthDeg);
    path.closeSubpath();
    return path;
}

// Qt measures dashes in pen widths, so lengths in points are divided by the width. penWidth must
// be the width of the pen that gets the pattern, and not zero.
QList<qreal> dashPattern(std::initializer_list<double> lengthsInPoints, double penWidth)
{
    QList<qreal> pattern;
    for (const double length : lengthsInPoints)
        pattern << length / penWidth;
    return pattern;
}

CanvasPainter::CanvasPainter()
{
    // Sizes are set in pixels, not font points, so that the label offsets in paint() fit whatever
    // the screen's DPI.
    labelFont_ = QGuiApplication::font();
    labelFont_.setPixelSize(14);
    labelFont_.setBold(true);
    tagFont_ = QGuiApplication::font();
    tagFont_.setPixelSize(11);
    tagFont_.setWeight(QFont::DemiBold);
}

// The reference points into the cache and holds only until the next call, which may insert or
// clear; paint() makes its translated copy at once.
const QPainterPath& CanvasPainter::labelPath(const QString& label)
{
    // Poles rarely change their labels; the cache is dropped whole when it grows past them.
    constexpr qsizetype kMostLabels = 4096;
    if (const auto it = labelPaths_.constFind(label); it != labelPaths_.constEnd())
        return *it;
    if (labelPaths_.size() >= kMostLabels)
        labelPaths_.clear();
    QPainterPath path;
    // addText() places the baseline, so moving down by the ascent puts the top of the text line at
    // y = 0.
    path.addText(0, QFontMetricsF(labelFont_).ascent(), labelFont_, label);
    return *labelPaths_.insert(label, path);
}

void CanvasPainter::paint(QPainter& painter, const CanvasScene& s, MapTool tool, const CanvasGeometry& g)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selecting = tool == MapTool::select;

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
        // Stored before the length test, so short runs stay in the list; the handle loops below
        // start at index 1 and find nothing in them.
        runPoints.push_back(points(run.points));
        if (runPoints.back().size() < 2)
            continue;
        const QPainterPath path = polyline(runPoints.back());
        QPen casing = roundPen(black(0.5), 6);
        QPen line = roundPen(toQColor(run.color), 4);
        if (run.dashed) {
            // Each pattern is divided by its own pen's width: 1 and 0.83 for the casing, 1.5 and
            // 1.25 for the line. Both come to 6 and 5 points, so the dashes coincide.
            casing.setDashPattern(dashPattern({6, 5}, 6));
            line.setDashPattern(dashPattern({6, 5}, 4));
        }
        painter.strokePath(path, casing);
        painter.strokePath(path, line);
    }

    // The line being drawn; no dot at its last point (the pointer).
    if (s.draft.size() >= 2) {
        const auto draft = points(s.draft);
        const QPainterPath path = polyline(draft);
        painter.strokePath(path, roundPen(black(0.6), 5));
        QPen dashes = roundPen(s.draftIsMeasure ? white(1) : kOrange, 3);
        dashes.setDashPattern(dashPattern({8, 5}, 3));
        painter.strokePath(path, dashes);
        for (std::size_t i = 0; i + 1 < draft.size(); ++i)
            disc(painter, draft[i], 7, white(1));
    }

    // Coverage wedges and aim lines.
    std::vector<QPointF> polePoints;
    polePoints.reserve(s.poles.size());
    for (const auto& pole : s.poles) {
        const QPointF p = g.pointFor(pole.coordinate);
        polePoints.push_back(p);
        // Taken at each pole, because the Mercator scale changes with latitude.
        const double ppm = g.pointsPerMeter(pole.coordinate);
        const double radius = ppm * kWedgeMeters;
        const bool poleSelected = s.selectedPole == pole.id;
        // Where aim handles will be drawn, the line ends at the handle's centre, using the same
        // distance; elsewhere it runs 15% past the wedge, so a radius of 40 gives 46.
        const double aimLine =
            poleSelected && selecting && !pole.future ? g.aimHandleDistance(pole.coordinate) : 1.15 * radius;
        for (const auto& horn : pole.horns) {
            const bool hornSelected = s.selectedHorn == horn.id;
            const QPainterPath wedge = wedgePath(p, radius, horn.aimDeg, horn.widthDeg);
            // Being off is tested first, so a selected horn that is off keeps the faint fill and
            // shows its selection only by the thicker edge.
            painter.fillPath(wedge, white(!horn.on ? 0.06 : hornSelected ? 0.55 : 0.22));
            painter.strokePath(wedge, roundPen(white(horn.on ? 1 : 0.4), hornSelected ? 3 : 1.5));
            painter.setPen(roundPen(kNearBlack, 2.5));
            painter.drawLine(p, aimPoint(p, horn.aimDeg, aimLine));
        }
    }

    if (s.headEnd)
        square(painter, g.pointFor(*s.headEnd), 16, kGold, roundPen(black(1), 2));

    // Run handles: the corners and middles a press can take.
    if (selecting)
        for (const auto& run : runPoints) {
            // Starts at 1, so a run's first point gets no handle.
            for (std::size_t i = 1; i < run.size(); ++i)
                if (vertexIsFree(s, g, run[i]))
                    square(painter, run[i], 10, white(1), roundPen(black(1), 1.5));
            for (std::size_t i = 1; i < run.size(); ++i)
                if (pointDistance(run[i - 1], run[i]) > kMidpointMinSegment)
                    disc(painter, (run[i - 1] + run[i]) / 2, 8, black(0.45), roundPen(white(1), 1.5));
        }

    // Pole markers; later poles cover earlier labels, as hit-testing takes the last first.
    const QPen labelEdge = roundPen(black(0.85), labelFont_.pixelSize() * 0.09);
    for (std::size_t i = 0; i < s.poles.size(); ++i) {
        const auto& pole = s.poles[i];
        const QPointF p = polePoints[i];
        disc(painter, p, 19, white(1));
        disc(painter, p, 14, toQColor(pole.color));
        if (s.selectedPole == pole.id)
            disc(painter, p, 28, Qt::NoBrush, roundPen(kOrange, 3));
        const QPainterPath label = labelPath(pole.label).translated(p.x() + 12, p.y() - 24);
        // The edge is stroked before the fill, so the white letters cover its inner half and keep
        // their shape.
        painter.strokePath(label, labelEdge);
        painter.fillPath(label, white(1));
    }

    // Aim handles of the selected pole.
    if (selecting && s.selectedPole)
        if (const auto* pole = s.pole(*s.selectedPole); pole && !pole->future) {
            const QPointF p = g.pointFor(pole->coordinate);
            const double d = g.aimHandleDistance(pole->coordinate);
            for (const auto& horn : pole->horns)
                disc(painter, aimPoint(p, horn.aimDeg, d), s.selectedHorn == horn.id ? 18 : 14, kOrange,
                     roundPen(black(1), 2));
        }

    // Tags hang below their spot, 18 points apart by level.
    painter.setFont(tagFont_);
    const QFontMetricsF tagMetrics(tagFont_);
    for (const auto& tag : s.tags) {
        const QPointF p = g.pointFor(tag.coordinate);
        const QSizeF size = tagMetrics.size(Qt::TextSingleLine, tag.text);
        // The plate is 10 wider and 4 taller than the text, matching the insets of 5 and 2 below.
        // Level 0 starts 14 below the spot and level 2 at 14 + 36 = 50; text 13 high makes a plate
        // of 17, leaving 1 point between levels.
        const QRectF plate(p.x() - size.width() / 2 - 5, p.y() + 14 + 18 * tag.level, size.width() + 10,
                           size.height() + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(black(0.78));
        painter.drawRoundedRect(plate, 4, 4);
        painter.setPen(white(1));
        painter.drawText(QRectF(plate.x() + 5, plate.y() + 2, size.width(), size.height()),
                         Qt::AlignLeft | Qt::AlignTop, tag.text);
    }
    painter.restore();
}

} // namespace orvane

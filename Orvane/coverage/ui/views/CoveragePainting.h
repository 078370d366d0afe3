#pragma once
// Painting the venue map's two upper layers with QPainter: the coverage overlay (the heat image
// stretched over the site's frame and the building outlines on top) and the drawing canvas (wire
// runs, the line being drawn, coverage wedges and aim lines, the head-end, handles, pole markers
// with labels, and length tags). Everything is in view points, y down; an aim of 0 points up and
// 90 to the right. Main thread.

#include "Orvane/coverage/engine/BuildingMasks.h"
#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/model/GeoFrame.h"
#include "Orvane/coverage/ui/CanvasGeometry.h"
#include "Orvane/coverage/ui/CanvasScene.h"
#include "Orvane/coverage/ui/CoverageSelection.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace orvane {

class MapViewport;

// ---- coverage overlay ---------------------------------------------------------------------------

// What the overlay draws: the session's heat image, outlines and the frame they belong to.
struct CoverageOverlayContent {
    QImage image; // null before the first estimate
    std::shared_ptr<const std::vector<Outline>> outlines;
    std::optional<GeoFrame> frame; // none: nothing is drawn
};

// The session's premultiplied RGBA heat map as an image (row 0 along the north edge).
QImage heatmapToImage(const HeatmapImage& heatmap);

// The outline colour and width (screen points at any zoom).
inline constexpr double kOutlineWidth = 1.2;

// The heat image scaled to the size it was last drawn at: panning and drags draw it by copying.
struct ScaledHeatImage {
    qint64 source = 0; // the image's cache key
    QSize size;
    QImage image;
};

// Draws the heat image and the outlines over the frame's place on the map. With `scaled`, an
// image no larger than a few windows is scaled once per size and then copied.
void paintCoverageOverlay(QPainter& painter, const MapViewport& map, const CoverageOverlayContent& content,
                          ScaledHeatImage* scaled = nullptr);

// ---- canvas ---------------------------------------------------------------------------------------

QColor toQColor(const CoverageColor& color);

// The path of a coverage wedge: from the pole out to an arc of `radius` points around the aim,
// `widthDeg` wide, and back.
QPainterPath wedgePath(QPointF pole, double radius, double aimDeg, double widthDeg);

// A dash of on and off lengths in points as QPainter wants it (in units of the pen's width).
QList<qreal> dashPattern(std::initializer_list<double> lengthsInPoints, double penWidth);

// Paints a scene. The small things drawn many times (pole markers, labels, handles, tags and
// the wedges of small horns) are drawn once into sprites kept between redraws and then copied
// to whole points: a redraw of a large site stays a matter of copies, not of paths. Things
// wholly outside the painter's window are skipped.
class CanvasPainter {
public:
    CanvasPainter();
    void paint(QPainter& painter, const CanvasScene& scene, MapTool tool, const CanvasGeometry& geometry);

private:
    struct Sprite {
        QImage image;
        QPointF anchor; // the sprite's point that goes on the thing's place
    };
    // The sprite under `key`, drawn by `draw` (with the anchor at `anchor`) when missing.
    std::shared_ptr<const Sprite> sprite(const QString& key, QSize size, QPointF anchor,
                                         const std::function<void(QPainter&)>& draw);
    void place(QPainter& painter, const Sprite& sprite, QPointF at);

    QFont labelFont_;
    QFont tagFont_;
    QHash<QString, std::shared_ptr<const Sprite>> sprites_;
};

} // namespace orvane

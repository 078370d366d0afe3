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

void paintCoverageOverlay(QPainter& painter, const MapViewport& map, const CoverageOverlayContent& content);

// ---- canvas ---------------------------------------------------------------------------------------

QColor toQColor(const CoverageColor& color);

// The path of a coverage wedge: from the pole out to an arc of `radius` points around the aim,
// `widthDeg` wide, and back.
QPainterPath wedgePath(QPointF pole, double radius, double aimDeg, double widthDeg);

// A dash of on and off lengths in points as QPainter wants it (in units of the pen's width).
QList<qreal> dashPattern(std::initializer_list<double> lengthsInPoints, double penWidth);

// Paints a scene. Keeps the outline paths of the labels it has drawn, so a redraw sets each
// text once.
class CanvasPainter {
public:
    CanvasPainter();
    void paint(QPainter& painter, const CanvasScene& scene, MapTool tool, const CanvasGeometry& geometry);

private:
    const QPainterPath& labelPath(const QString& label);

    QFont labelFont_;
    QFont tagFont_;
    QHash<QString, QPainterPath> labelPaths_;
};

} // namespace orvane

#pragma once
// The canvas's pointer editing: what lies under a point (hitGrab), how the scene looks while a
// grab is dragged (displayedScene), and the press-drag-release machine that reports moves to
// the map at most every 0.05 s and the drop always. The canvas takes a press only where it hits
// something; everything else goes to the map. Main thread; time from the injected clock.

#include "Orvane/base/Clock.h"
#include "Orvane/coverage/ui/CanvasGeometry.h"
#include "Orvane/coverage/ui/CanvasScene.h"
#include "Orvane/coverage/ui/CoverageSelection.h"

#include <QRectF>

#include <optional>
#include <vector>

namespace orvane {

// Hit radii and limits, in points.
inline constexpr double kAimHandleHitRadius = 12;
inline constexpr double kHeadEndHitRadius = 12;
inline constexpr double kVertexHitRadius = 8;
inline constexpr double kMidpointHitRadius = 7;
inline constexpr double kPoleHitRadius = 13;
// A run point nearer than this to a pole belongs to the pole.
inline constexpr double kVertexOnPolePoints = 4;
// Segments this short on screen have no middle handle.
inline constexpr double kMidpointMinSegment = 40;
// A press turns into a drag once the pointer has moved this far.
inline constexpr double kDragThresholdPoints = 3;
// Moves reach the map at most this often while dragging.
inline constexpr std::chrono::milliseconds kMoveReportInterval{50};

// A run point carried by a pole drag.
struct CarriedCorner {
    QUuid run;
    int index = 0;
    bool operator==(const CarriedCorner&) const = default;
};

// The run points that follow a pole from where it stands: every point of every run less than
// 3 m away.
std::vector<CarriedCorner> cornersNear(const CanvasScene& scene, GeoPoint at);

// The scene with a grab dragged to `at`. A pole takes `carried` along (the corners that were
// attached when the drag began); the head-end takes the first point of each run that started
// within 3 m of it.
CanvasScene applyGrab(const CanvasScene& scene, const CanvasGrab& grab, GeoPoint at,
                      const std::vector<CarriedCorner>& carried);

// What lies under `point` in `scene`, by the precedence of the tool: aim handles of the selected
// current-job pole, the head-end, run points, segment middles (all only in select), then poles
// from the last drawn (select, wire, measure). Nothing in the placing tools.
std::optional<CanvasGrab> hitGrab(const CanvasScene& scene, MapTool tool, const CanvasGeometry& geometry,
                                  QPointF point);

// The points from the second on that can be grabbed: none within 4 points of a pole.
bool vertexIsFree(const CanvasScene& scene, const CanvasGeometry& geometry, QPointF vertex);

// What the canvas tells the map.
struct CanvasEvent {
    enum class Kind { selectPole, move };
    Kind kind = Kind::move;
    CanvasGrab grab;
    GeoPoint coordinate; // move only
    bool done = false;   // move only: the drop
    bool operator==(const CanvasEvent&) const = default;
};

enum class CanvasCursor { arrow, crosshair, pointingHand, openHand, closedHand };

// One accessibility element: a button over a pole or an aim handle.
struct CanvasAccessibleItem {
    QRectF frame;
    QString label;
    bool operator==(const CanvasAccessibleItem&) const = default;
};

class CanvasPointer {
public:
    explicit CanvasPointer(const Clock& clock) : clock_(clock) { }

    // The map's viewport for every conversion; null when the map is gone.
    void setMap(const MapViewport* map) { map_ = map; }
    void setScene(CanvasScene scene) { scene_ = std::move(scene); }
    const CanvasScene& scene() const { return scene_; }
    void setTool(MapTool tool) { tool_ = tool; }
    MapTool tool() const { return tool_; }
    CanvasGeometry geometry() const { return CanvasGeometry(map_); }

    // The newest scene with the held grab applied.
    CanvasScene displayedScene() const;
    std::optional<CanvasGrab> hitGrab(QPointF point) const;

    // A press: true when the canvas takes it (something was hit), false when it goes to the map.
    bool press(QPointF point);
    // A drag step: the move to report, if one is due.
    std::optional<CanvasEvent> drag(QPointF point);
    // The release: the drop, the click on a pole, or nothing. Ends the grab.
    std::optional<CanvasEvent> release();

    CanvasCursor cursorAt(QPointF point) const;
    std::vector<CanvasAccessibleItem> accessibilityItems() const;

    bool holding() const { return grab_.has_value(); }
    const std::optional<CanvasGrab>& grab() const { return grab_; }
    const std::optional<GeoPoint>& grabAt() const { return grabAt_; }
    bool moved() const { return moved_; }

private:
    void endGrab();

    const Clock& clock_;
    const MapViewport* map_ = nullptr;
    CanvasScene scene_;
    MapTool tool_ = MapTool::select;
    std::optional<CanvasGrab> grab_;
    std::optional<GeoPoint> grabAt_;
    std::optional<QPointF> downPoint_;
    bool moved_ = false;
    std::optional<TimePoint> lastSent_; // none: the distant past; kept between drags
    std::vector<CarriedCorner> carried_;
};

} // namespace orvane

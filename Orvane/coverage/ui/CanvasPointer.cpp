/*
 * Finds the grab under a press, follows it through the drag and turns the release into a final
 * move or a pole selection. A grab never alters the stored scene: its position is kept beside it
 * and applied to a copy whenever the scene is shown or hit-tested, so a scene set in mid-drag
 * still shows the held thing under the pointer. Carried corners are fixed at the press and reused
 * for the whole drag. Every release clears the grab, whether or not it yields an event.
 */
#include "Orvane/coverage/ui/CanvasPointer.h"

#include "Orvane/coverage/model/AmpLoad.h"

namespace orvane {

namespace {

bool near(GeoPoint a, GeoPoint b)
{
    return distanceMeters(a.lat, a.lon, b.lat, b.lon) < kAttachMeters;
}

CanvasScene::Run* findRun(CanvasScene& scene, const QUuid& id)
{
    for (auto& run : scene.runs)
        if (run.id == id)
            return &run;
    return nullptr;
}

QPointF middle(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

} // namespace

std::vector<CarriedCorner> cornersNear(const CanvasScene& scene, GeoPoint at)
{
    std::vector<CarriedCorner> out;
    for (const auto& run : scene.runs)
        for (std::size_t i = 0; i < run.points.size(); ++i)
            if (near(run.points[i], at))
                out.push_back({run.id, static_cast<int>(i)});
    return out;
}

CanvasScene applyGrab(const CanvasScene& scene, const CanvasGrab& grab, GeoPoint at,
                      const std::vector<CarriedCorner>& carried)
{
    CanvasScene out = scene;
    switch (grab.kind) {
    case CanvasGrab::Kind::pole:
        for (auto& pole : out.poles)
            if (pole.id == grab.id)
                pole.coordinate = at;
        // Corners are looked up by run id and index because the scene may have been replaced since
        // the press; a run that is gone or now too short is skipped.
        for (const auto& corner : carried)
            if (auto* run = findRun(out, corner.run);
                run && corner.index >= 0 && corner.index < static_cast<int>(run->points.size()))
                run->points[static_cast<std::size_t>(corner.index)] = at;
        break;
    case CanvasGrab::Kind::aim:
        for (auto& pole : out.poles)
            for (auto& horn : pole.horns)
                if (horn.id == grab.id)
                    horn.aimDeg = bearingDegrees(grab.poleCoordinate, at);
        break;
    case CanvasGrab::Kind::vertex:
        if (auto* run = findRun(out, grab.id);
            run && grab.index >= 0 && grab.index < static_cast<int>(run->points.size()))
            run->points[static_cast<std::size_t>(grab.index)] = at;
        break;
    case CanvasGrab::Kind::midpoint:
        // The index names the segment's first point, so the new point goes in just after it: index
        // 1 in a run of three makes a new point 2 and turns the old point 2 into point 3.
        if (auto* run = findRun(out, grab.id);
            run && grab.index >= -1 && grab.index < static_cast<int>(run->points.size()))
            run->points.insert(run->points.begin() + (grab.index + 1), at);
        break;
    case CanvasGrab::Kind::headEnd:
        if (out.headEnd) {
            // Runs are matched against the old position, so it is saved before the head-end is
            // overwritten.
            const GeoPoint before = *out.headEnd;
            out.headEnd = at;
            for (auto& run : out.runs)
                if (!run.points.empty() && near(run.points.front(), before))
                    run.points.front() = at;
        }
        break;
    }
    return out;
}

// The distance is measured on screen, so it depends on the zoom: a point 1 m from a pole belongs
// to the pole at 3 points per metre and is free at 5.
bool vertexIsFree(const CanvasScene& scene, const CanvasGeometry& geometry, QPointF vertex)
{
    for (const auto& pole : scene.poles)
        if (pointDistance(geometry.pointFor(pole.coordinate), vertex) < kVertexOnPolePoints)
            return false;
    return true;
}

// The first match wins, so the order of the tests is the precedence. Runs are finished one at a
// time, which lets a segment middle of an earlier run win over a point of a later one.
std::optional<CanvasGrab> hitGrab(const CanvasScene& scene, MapTool tool, const CanvasGeometry& geometry, QPointF point)
{
    const auto within = [&](QPointF p, double r) { return pointDistance(p, point) <= r; };

    if (tool == MapTool::select) {
        if (scene.selectedPole)
            if (const auto* pole = scene.pole(*scene.selectedPole); pole && !pole->future) {
                const QPointF at = geometry.pointFor(pole->coordinate);
                const double d = geometry.aimHandleDistance(pole->coordinate);
                for (const auto& horn : pole->horns)
                    if (within(aimPoint(at, horn.aimDeg, d), kAimHandleHitRadius))
                        return CanvasGrab::aim(horn.id, pole->coordinate);
            }
        if (scene.headEnd && within(geometry.pointFor(*scene.headEnd), kHeadEndHitRadius))
            return CanvasGrab::headEnd();
        for (const auto& run : scene.runs) {
            std::vector<QPointF> points;
            points.reserve(run.points.size());
            for (const auto& p : run.points)
                points.push_back(geometry.pointFor(p));
            for (std::size_t i = 1; i < points.size(); ++i)
                if (within(points[i], kVertexHitRadius) && vertexIsFree(scene, geometry, points[i]))
                    return CanvasGrab::vertex(run.id, static_cast<int>(i));
            // Beyond 40 points the middle lies more than 20 from either end, so its radius of 7
            // cannot overlap the 8 around the end points.
            for (std::size_t i = 1; i < points.size(); ++i)
                if (pointDistance(points[i - 1], points[i]) > kMidpointMinSegment &&
                    within(middle(points[i - 1], points[i]), kMidpointHitRadius))
                    return CanvasGrab::midpoint(run.id, static_cast<int>(i - 1));
        }
    }
    if (tool == MapTool::select || tool == MapTool::wire || tool == MapTool::measure)
        for (auto pole = scene.poles.rbegin(); pole != scene.poles.rend(); ++pole)
            if (within(geometry.pointFor(pole->coordinate), kPoleHitRadius))
                return CanvasGrab::pole(pole->id);
    return std::nullopt;
}

CanvasScene CanvasPointer::displayedScene() const
{
    // A press alone sets no position, so the scene stays unchanged until a drag step gets past the
    // threshold.
    if (grab_ && grabAt_)
        return applyGrab(scene_, *grab_, *grabAt_, carried_);
    return scene_;
}

std::optional<CanvasGrab> CanvasPointer::hitGrab(QPointF point) const
{
    // The qualifier is needed: inside the class the plain name finds only this member, which hides
    // the free function.
    return orvane::hitGrab(displayedScene(), tool_, geometry(), point);
}

bool CanvasPointer::press(QPointF point)
{
    const auto grab = hitGrab(point);
    if (!grab)
        return false;
    grab_ = grab;
    downPoint_ = point;
    moved_ = false;
    grabAt_.reset();
    carried_.clear();
    // A pole takes along only what hung on it when the drag began: corners it passes on the
    // way stay where they are.
    if (grab->kind == CanvasGrab::Kind::pole)
        if (const auto* pole = scene_.pole(grab->id))
            carried_ = cornersNear(scene_, pole->coordinate);
    return true;
}

std::optional<CanvasEvent> CanvasPointer::drag(QPointF point)
{
    if (!grab_ || !downPoint_)
        return std::nullopt;
    // Only the start of a drag is held to the threshold. Once moved, the pointer may come back
    // within 3 points of the press and still report.
    if (!moved_ && pointDistance(point, *downPoint_) < kDragThresholdPoints)
        return std::nullopt;
    // Outside select a pole stays put. Leaving moved_ false here makes the release count as a
    // click on the pole, however far the pointer went.
    if (grab_->kind == CanvasGrab::Kind::pole && tool_ != MapTool::select)
        return std::nullopt;
    moved_ = true;
    // The position is stored before the interval check, so the displayed scene follows each step
    // even when no report is due.
    grabAt_ = geometry().coordinateAt(point);
    const TimePoint now = clock_.now();
    // With steps at 0, 20, 40 and 60 ms, the first and last are reported; a gap of exactly 50 ms
    // passes. The time outlasts the grab, so a quick second drag may have its first report held
    // back too.
    if (lastSent_ && now - *lastSent_ < kMoveReportInterval)
        return std::nullopt;
    lastSent_ = now;
    return CanvasEvent{CanvasEvent::Kind::move, *grab_, *grabAt_, false};
}

std::optional<CanvasEvent> CanvasPointer::release()
{
    std::optional<CanvasEvent> event;
    if (grab_) {
        // The drop skips the interval check and carries the newest position, including one that
        // drag() withheld. An unmoved grab of anything but a pole yields no event.
        if (moved_ && grabAt_)
            event = CanvasEvent{CanvasEvent::Kind::move, *grab_, *grabAt_, true};
        else if (grab_->kind == CanvasGrab::Kind::pole)
            event = CanvasEvent{CanvasEvent::Kind::selectPole, *grab_, {}, false};
    }
    // This must follow the building of the event, which reads the grab and its position.
    endGrab();
    return event;
}

void CanvasPointer::endGrab()
{
    grab_.reset();
    grabAt_.reset();
    downPoint_.reset();
    moved_ = false;
    carried_.clear();
}

CanvasCursor CanvasPointer::cursorAt(QPointF point) const
{
    // While something is held the hand stays closed, even if the pointer has run off the thing.
    if (grab_)
        return CanvasCursor::closedHand;
    const auto hit = hitGrab(point);
    if (!hit)
        return tool_ == MapTool::select ? CanvasCursor::arrow : CanvasCursor::crosshair;
    // With the wire and measure tools a pole can be clicked but not dragged, so it gets no open
    // hand.
    if (hit->kind == CanvasGrab::Kind::pole && tool_ != MapTool::select)
        return CanvasCursor::pointingHand;
    return CanvasCursor::openHand;
}

std::vector<CanvasAccessibleItem> CanvasPointer::accessibilityItems() const
{
    // Frames follow the stored scene, so they do not move along with a held grab.
    const CanvasGeometry g = geometry();
    std::vector<CanvasAccessibleItem> items;
    for (const auto& pole : scene_.poles) {
        const QPointF p = g.pointFor(pole.coordinate);
        QString label = pole.label;
        label.remove(QStringLiteral(" …"));
        items.push_back({QRectF(p.x() - 10, p.y() - 10, 20, 20), QStringLiteral("Pole ") + label});
    }
    // The conditions and the handle distance match those in hitGrab(), so each aim element lies
    // over a handle that can be grabbed; the two must change together.
    if (tool_ == MapTool::select && scene_.selectedPole)
        if (const auto* pole = scene_.pole(*scene_.selectedPole); pole && !pole->future) {
            const QPointF p = g.pointFor(pole->coordinate);
            const double d = g.aimHandleDistance(pole->coordinate);
            for (const auto& horn : pole->horns) {
                const QPointF h = aimPoint(p, horn.aimDeg, d);
                items.push_back({QRectF(h.x() - 9, h.y() - 9, 18, 18), QStringLiteral("Aim ") + horn.label});
            }
        }
    return items;
}

} // namespace orvane

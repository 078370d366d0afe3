#pragma once
// What the venue map reports to the page, and how the map's own events become those reports:
// canvas drags and clicks on poles, clicks on the empty map and the planner's keys. Main
// thread: every handler runs synchronously from the event that caused it.

#include "Orvane/coverage/ui/CanvasPointer.h"
#include "Orvane/coverage/ui/CoverageSelection.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace orvane {

struct CoverageMapHandlers {
    std::function<void(GeoPoint, bool isDoubleClick)> onClickMap;
    std::function<void(const QUuid& pole, GeoPoint, bool done)> onMovePole;
    std::function<void(const QUuid& pole)> onSelectPole;
    std::function<void()> onDeselect;
    std::function<void(GeoPoint)> onMoveHeadEnd;
    std::function<void(const QUuid& run, int index, GeoPoint)> onMoveVertex;
    std::function<void(const QUuid& run, int index, GeoPoint)> onInsertVertex;
    std::function<void(const QUuid& horn, double bearingDeg, bool done)> onAim;
    std::function<void(std::optional<GeoPoint>, std::optional<QPointF>)> onHover;
    std::function<bool(MapKey)> onKey;
};

// A canvas report as the page hears it: poles and aims on every step, the head-end, corners
// and new corners only at the drop.
void deliverCanvasEvent(const CanvasEvent& event, const CoverageMapHandlers& handlers);

// A click on the map where the canvas hit nothing: a deselect in the select tool, else a click
// at the coordinate (a double click from the second click of a double click on).
void deliverMapClick(MapTool tool, GeoPoint coordinate, int clickCount, const CoverageMapHandlers& handlers);

// The planner's key for a key press, or none when the map handles the key itself (any key with
// Ctrl, Alt or Meta held, and keys the planner does not use). `key` is a Qt::Key; `text` the
// character it types.
std::optional<MapKey> mapKeyFor(int key, Qt::KeyboardModifiers modifiers, const QString& text);

} // namespace orvane

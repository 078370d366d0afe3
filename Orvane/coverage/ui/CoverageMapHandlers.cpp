/*
 * Turns what happens on the venue map into calls on the page's handlers or into planner keys. The
 * functions keep no state: the kind of grab picks the handler, the tool decides what a click on
 * the empty map means, and a key press becomes a value that the caller passes on itself. A handler
 * left empty is skipped, so a page may fill in just the ones it needs.
 */
#include "Orvane/coverage/ui/CoverageMapHandlers.h"

namespace orvane {

void deliverCanvasEvent(const CanvasEvent& event, const CoverageMapHandlers& handlers)
{
    // A selection is answered before the switch, so the kind its grab carries cannot start a move
    // or an aim as well.
    if (event.kind == CanvasEvent::Kind::selectPole) {
        if (handlers.onSelectPole)
            handlers.onSelectPole(event.grab.id);
        return;
    }
    const CanvasGrab& grab = event.grab;
    switch (grab.kind) {
    case CanvasGrab::Kind::pole:
        if (handlers.onMovePole)
            handlers.onMovePole(grab.id, event.coordinate, event.done);
        break;
    case CanvasGrab::Kind::aim:
        // The canvas reports a point but the page wants an angle, so the bearing is taken from the
        // pole's coordinate held in the grab.
        if (handlers.onAim)
            handlers.onAim(grab.id, bearingDegrees(grab.poleCoordinate, event.coordinate), event.done);
        break;
    case CanvasGrab::Kind::vertex:
        if (event.done && handlers.onMoveVertex)
            handlers.onMoveVertex(grab.id, grab.index, event.coordinate);
        break;
    case CanvasGrab::Kind::midpoint:
        if (event.done && handlers.onInsertVertex)
            handlers.onInsertVertex(grab.id, grab.index, event.coordinate);
        break;
    case CanvasGrab::Kind::headEnd:
        if (event.done && handlers.onMoveHeadEnd)
            handlers.onMoveHeadEnd(event.coordinate);
        break;
    }
}

void deliverMapClick(MapTool tool, GeoPoint coordinate, int clickCount, const CoverageMapHandlers& handlers)
{
    if (tool == MapTool::select) {
        if (handlers.onDeselect)
            handlers.onDeselect();
    } else if (handlers.onClickMap) {
        handlers.onClickMap(coordinate, clickCount >= 2);
    }
}

std::optional<MapKey> mapKeyFor(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return MapKey{MapKey::Kind::enter};
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return MapKey{MapKey::Kind::deleteKey};
    case Qt::Key_Escape:
        return MapKey{MapKey::Kind::escape};
    case Qt::Key_Left:
        return MapKey{MapKey::Kind::turn, shift ? -15.0 : -1.0};
    case Qt::Key_Right:
        return MapKey{MapKey::Kind::turn, shift ? 15.0 : 1.0};
    default:
        break;
    }
    // The typed text is checked too, for keyboard layouts where the key that types an m arrives
    // with another key code.
    if (key == Qt::Key_M || text.toLower() == QStringLiteral("m"))
        return MapKey{MapKey::Kind::measure};
    return std::nullopt;
}

} // namespace orvane

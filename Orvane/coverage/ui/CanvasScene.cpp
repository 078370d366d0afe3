/*
 * Finds poles by id and compares grabs.
 */
#include "Orvane/coverage/ui/CanvasScene.h"

namespace orvane {

// The pointer leads into the poles vector, so it must not outlive a change to that vector.
const CanvasScene::Pole* CanvasScene::pole(const QUuid& id) const
{
    for (const auto& p : poles)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Fields that a kind does not use are ignored.
bool CanvasGrab::operator==(const CanvasGrab& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::pole:
    case Kind::aim:
        return id == other.id;
    case Kind::vertex:
    case Kind::midpoint:
        return id == other.id && index == other.index;
    case Kind::headEnd:
        return true;
    }
    return false;
}

} // namespace orvane

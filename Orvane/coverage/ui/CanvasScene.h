#pragma once
// What the drawing canvas over the venue map shows and hit-tests: poles with their horns, wire
// runs, the head-end, length tags and the line being drawn. A plain value, built anew from the
// site at every map update; main thread.

#include "Orvane/coverage/model/GeoPoint.h"
#include "Orvane/coverage/model/ZoneColor.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace orvane {

struct CanvasScene {
    struct Horn {
        QUuid id;
        QString label;
        double aimDeg = 0;   // clockwise from north
        double widthDeg = 0; // horizontal coverage angle
        bool on = false;
        bool operator==(const Horn&) const = default;
    };
    struct Pole {
        QUuid id;
        GeoPoint coordinate;
        QString label; // ends in " …" while the pole's building shadow is worked out
        CoverageColor color;
        bool future = false;
        std::vector<Horn> horns;
        bool shadowPending = false;
        bool operator==(const Pole&) const = default;
    };
    struct Run {
        QUuid id;
        std::vector<GeoPoint> points; // path order; a run from the head-end starts there
        CoverageColor color;
        bool dashed = false;
        bool operator==(const Run&) const = default;
    };
    struct Tag {
        GeoPoint coordinate;
        QString text;
        int level = 0; // row among the tags at one spot, 0 first
        bool operator==(const Tag&) const = default;
    };

    std::vector<Pole> poles; // drawn in order, hit-tested last first
    std::vector<Run> runs;
    std::optional<GeoPoint> headEnd;
    std::vector<Tag> tags;
    std::vector<GeoPoint> draft; // the pointer's position last while drafting
    bool draftIsMeasure = false;
    std::optional<QUuid> selectedPole;
    std::optional<QUuid> selectedHorn;

    bool operator==(const CanvasScene&) const = default;

    // The pole with the id, or null.
    const Pole* pole(const QUuid& id) const;
};

// What the pointer holds on the canvas.
struct CanvasGrab {
    enum class Kind {
        pole,     // a pole marker (id: the pole)
        aim,      // the aim handle of a horn of the selected pole (id: the horn)
        vertex,   // a run point from the second on (id: the run, index: the point)
        midpoint, // a segment's middle (id: the run, index: the segment's first point)
        headEnd,
    };
    Kind kind = Kind::headEnd;
    QUuid id;
    int index = 0;
    GeoPoint poleCoordinate; // aim only: where the horn's pole stands

    static CanvasGrab pole(const QUuid& pole) { return {Kind::pole, pole, 0, {}}; }
    static CanvasGrab aim(const QUuid& horn, GeoPoint poleCoordinate) { return {Kind::aim, horn, 0, poleCoordinate}; }
    static CanvasGrab vertex(const QUuid& run, int index) { return {Kind::vertex, run, index, {}}; }
    static CanvasGrab midpoint(const QUuid& run, int index) { return {Kind::midpoint, run, index, {}}; }
    static CanvasGrab headEnd() { return {}; }

    // Same case and the same thing held; an aim's pole coordinate is not compared.
    bool operator==(const CanvasGrab& other) const;
};

} // namespace orvane

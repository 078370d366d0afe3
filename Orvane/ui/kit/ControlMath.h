#pragma once
// The arithmetic of the kit's meters, faders and knobs, as pure functions. Any thread.

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct ValueRange {
    double lo = 0;
    double hi = 1;
    double span() const { return hi - lo; }
};

// v / step rounded with halves away from zero, times step.
double roundToStep(double value, double step);
// min(hi, max(lo, v)): a value that is not a number gives lo.
double clampToRange(double value, const ValueRange& range);

// ---- LED meter (-60 to 0 dB), computed in 32-bit floating point ----------------------------
std::int64_t ledMeterLitCount(float db, std::int64_t segments);
// The tint when given; else system red for the top two, system orange for the three below them,
// console amber for the rest.
QColor ledMeterSegmentColor(std::int64_t index, std::int64_t segments, const std::optional<QColor>& tint);

// ---- Margin meter (0 to 20 dB), a partly reached segment is lit ----------------------------
std::int64_t marginMeterLitCount(double db, std::int64_t segments);
QColor marginMeterColor(double db);
// db formatted with "%2.0f dB".
std::string marginReadoutText(double db);
// "Feedback margin <whole dB> decibels".
std::string marginAccessibleLabel(double db);

// ---- Horizontal fader ----------------------------------------------------------------------
double horizontalFaderTravel(double width, double cap);
// The cap's left edge for the (clamped) value.
double horizontalFaderCapX(double value, const ValueRange& range, double width, double cap);
// The value a click or drag at pointer x sets: absolute, rounded to the step, clamped.
double horizontalFaderDragValue(double pointerX, const ValueRange& range, double step, double width, double cap);

// ---- Vertical fader ------------------------------------------------------------------------
struct VerticalFaderGeometry {
    double travel = 0;
    double capY = 0;  // top of the cap
    double zeroY = 0; // the value 0, or the bottom of the travel when 0 is outside the range
    int zeroMark = 6; // the scale mark (0 top to 6 bottom) within 1 point of zeroY, -1 for none
};
VerticalFaderGeometry verticalFaderGeometry(double value, const ValueRange& range, double height, double capH);
// A drag that began at startValue, moved translationY points down (negative: up).
double verticalFaderDragValue(double startValue, double translationY, const ValueRange& range, double step,
                              double height, double capH);

// ---- Knob ----------------------------------------------------------------------------------
// Position 0 to 1 of the (clamped) value on a linear or logarithmic scale.
double knobPosition(double value, const ValueRange& range, bool logarithmic);
// The pointer's angle in degrees, clockwise from straight up: -135 at the lowest value, +135 at the highest.
double knobPointerAngle(double position);
// A drag that began at startPosition and moved by (dx, dy) points; a step of 0 or less does not round.
double knobDragValue(double startPosition, double dx, double dy, const ValueRange& range, double step,
                     bool logarithmic);

} // namespace orvane

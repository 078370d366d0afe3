/*
 * Converts between values in a range, positions on a control and the lit segments, colours and
 * texts of the meters. Nothing here keeps state: a control passes its value in to learn where to
 * draw, and passes a pointer position or a drag in to learn the new value. The drag functions
 * round to the step first and clamp last, so a step that does not divide the range evenly cannot
 * push the result past an end.
 */
#include "Orvane/ui/kit/ControlMath.h"

#include "Orvane/ui/kit/ConsolePalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

double roundToStep(double value, double step)
{
    // The step must not be 0, which would give NaN.
    return std::round(value / step) * step; // std::round takes halves away from zero
}

double clampToRange(double value, const ValueRange& range)
{
    // The argument order matters: std::max returns its first argument when the comparison with NaN
    // fails. With the two swapped, NaN would pass through and std::min would turn it into hi.
    return std::min(range.hi, std::max(range.lo, value));
}

namespace {
double clampUnit(double t)
{
    // std::clamp would hand NaN back unchanged.
    if (std::isnan(t))
        return 0;
    return std::clamp(t, 0.0, 1.0);
}
} // namespace

std::int64_t ledMeterLitCount(float db, std::int64_t segments)
{
    // With 12 segments, -31 dB gives 29 / 60 of them, 5.8, which the cast below cuts to 5.
    const float fraction = db < 0.0f ? (std::max(db, -60.0f) + 60.0f) / 60.0f : 1.0f;
    const float lit = float(segments) * fraction;
    return std::int64_t(lit);
}

QColor ledMeterSegmentColor(std::int64_t index, std::int64_t segments, const std::optional<QColor>& tint)
{
    if (tint)
        return *tint;
    if (index >= segments - 2)
        return systemRed();
    if (index >= segments - 5)
        return systemOrange();
    return consoleAmber();
}

std::int64_t marginMeterLitCount(double db, std::int64_t segments)
{
    const double fraction = db < 20 ? std::max(db, 0.0) / 20 : 1.0;
    // With 10 segments, 7 dB gives 3.5, so 4 are lit.
    return std::int64_t(std::ceil(double(segments) * fraction));
}

QColor marginMeterColor(double db)
{
    return db < 6 ? systemOrange() : consoleAmber();
}

std::string marginReadoutText(double db)
{
    char text[64];
    std::snprintf(text, sizeof text, "%2.0f dB", db); // no decimal point, so no locale in play
    return text;
}

std::string marginAccessibleLabel(double db)
{
    // Casting NaN or an infinity to an integer is undefined, so those are answered before the
    // cast.
    if (!std::isfinite(db))
        return "Feedback margin unknown";
    char text[96];
    std::snprintf(text, sizeof text, "Feedback margin %lld decibels", static_cast<long long>(std::trunc(db)));
    return text;
}

double horizontalFaderTravel(double width, double cap)
{
    // The floor of 1 keeps the drag's division away from zero when the cap fills the width.
    return std::max(width - cap, 1.0);
}

double horizontalFaderCapX(double value, const ValueRange& range, double width, double cap)
{
    return (clampToRange(value, range) - range.lo) / range.span() * horizontalFaderTravel(width, cap);
}

double horizontalFaderDragValue(double pointerX, const ValueRange& range, double step, double width, double cap)
{
    const double t = clampUnit((pointerX - cap / 2) / horizontalFaderTravel(width, cap));
    const double v = range.lo + t * range.span();
    return clampToRange(roundToStep(v, step), range);
}

VerticalFaderGeometry verticalFaderGeometry(double value, const ValueRange& range, double height, double capH)
{
    VerticalFaderGeometry g;
    g.travel = height - capH;
    // y grows downwards, so hi is at 0 and lo at the full travel. For -60 to 12 over a travel of
    // 144, zeroY is 24, which is mark 1.
    g.capY = (1 - (clampToRange(value, range) - range.lo) / range.span()) * g.travel;
    g.zeroY = (range.lo <= 0 && 0 <= range.hi) ? (1 - (0 - range.lo) / range.span()) * g.travel : g.travel;
    g.zeroMark = -1;
    for (int i = 0; i <= 6; ++i) {
        if (std::abs(i / 6.0 * g.travel - g.zeroY) <= 1) {
            g.zeroMark = i;
            break;
        }
    }
    return g;
}

double verticalFaderDragValue(double startValue, double translationY, const ValueRange& range, double step,
                              double height, double capH)
{
    const double travel = height - capH;
    const double v = startValue - range.span() * (translationY / travel);
    return clampToRange(roundToStep(v, step), range);
}

double knobPosition(double value, const ValueRange& range, bool logarithmic)
{
    const double v = clampToRange(value, range);
    // Needs lo and hi above 0: on 20 to 20000, the value 200 lies at 1/3.
    if (logarithmic)
        return std::log(v / range.lo) / std::log(range.hi / range.lo);
    return (v - range.lo) / range.span();
}

double knobPointerAngle(double position)
{
    return position * 270 - 135;
}

double knobDragValue(double startPosition, double dx, double dy, const ValueRange& range, double step, bool logarithmic)
{
    // Right and up both raise the value; 160 points cover the whole scale.
    const double t = clampUnit(startPosition + (dx - dy) / 160);
    double v = logarithmic ? range.lo * std::pow(range.hi / range.lo, t) : range.lo + t * range.span();
    if (step > 0)
        v = clampToRange(roundToStep(v, step), range);
    return v;
}

} // namespace orvane

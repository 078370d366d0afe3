/*
 * Rounds, limits and prints the numbers that controls write, and maps the notch slider between log
 * position and hertz. Non-finite input is settled before any rounding.
 */
#include "Orvane/ui/sound/ControlValues.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvane {

int stepDecimals(double step)
{
    // Written as a negation so that a step that is not a number also lands here.
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    for (int decimals = 0; decimals < 6; ++decimals) {
        const double scaled = step * std::pow(10.0, decimals);
        // The tolerance absorbs binary error: 0.25 fails at 2.5 and passes at 25, giving 2.
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, scaled))
            return decimals;
    }
    return 6;
}

double steppedValue(double value, ControlRange range, double step)
{
    if (std::isnan(value))
        return range.lo;
    if (std::isinf(value))
        return value > 0 ? range.hi : range.lo;
    double v = value;
    if (step > 0 && std::isfinite(step)) {
        v = std::round(v / step) * step;
        // Through the decimal text, so the result is the double nearest to that decimal.
        const std::string text = fmt::format("{:.{}f}", v, stepDecimals(step));
        std::from_chars(text.data(), text.data() + text.size(), v);
    }
    // Clamping comes last because rounding can leave the range: 0.2 with step 0.5 rounds to 0,
    // then returns to a low end of 0.1.
    return std::clamp(v, range.lo, range.hi);
}

std::string formatValue(const std::string& format, double value)
{
    return fmt::sprintf(format, value);
}

double notchSliderPosition(double hz)
{
    return std::log10(std::isnan(hz) ? kNotchHz.lo : std::clamp(hz, kNotchHz.lo, kNotchHz.hi));
}

double notchFrequencyAt(double position)
{
    if (std::isnan(position))
        return kNotchHz.lo;
    return std::clamp(std::round(std::pow(10.0, position)), kNotchHz.lo, kNotchHz.hi);
}

} // namespace orvane

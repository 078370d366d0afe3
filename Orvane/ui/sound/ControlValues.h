#pragma once
// The numbers the output pages' controls write, and their printf-style texts. A value is
// rounded to a whole number of steps and then to the step's decimals, so that moving a control
// back to a preset's value makes the chains equal again (0.7 stays 0.7, not 7 x 0.1); it is
// held to the control's range, and a value that is not finite never reaches the engine. Any
// thread.

#include <string>

namespace orvane {

struct ControlRange {
    double lo = 0;
    double hi = 1;
};

// The decimals a step needs: 1 -> 0, 0.5 -> 1, 0.1 -> 1, 0.25 -> 2; at most 6.
int stepDecimals(double step);
// Rounded to the step (halves away from zero; a step of 0 or less does not round), to the
// step's decimals, and held to the range. Not a number gives the low end; an infinity its end.
double steppedValue(double value, ControlRange range, double step);

// One double through a printf-style format, locale-independent.
std::string formatValue(const std::string& format, double value);

// The microphone notches' frequency slider: log10 of the frequency from 100 Hz to 8 kHz; a
// position gives whole hertz (halves away from zero) inside that span.
inline constexpr ControlRange kNotchHz{100, 8000};
double notchSliderPosition(double hz);
double notchFrequencyAt(double position);

} // namespace orvane

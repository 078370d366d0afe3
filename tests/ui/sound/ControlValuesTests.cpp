// The values the controls write: stepped to the step's decimals, held to the range, never a
// value that is not finite; and the frequency texts.

#include "Orvane/ui/sound/ConsoleEQ.h"
#include "Orvane/ui/sound/ControlValues.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

// Checks the plain functions behind the controls against literal tables: a raw value is brought to
// its step and range, a notch slider position becomes whole hertz, and numbers become the texts
// shown. No application object is involved and nothing is shared between the tests. The stepped
// values are compared exactly, so a result one rounding error away from the expected decimal
// fails.
TEST(ControlValues, SteppedToTheStepsDecimalsAndHeld)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        ControlRange range;
        double step;
        double expected;
    } cases[] = {
        {0.7000000000000001, {0.3, 8}, 0.1, 0.7}, // 7 x 0.1 is not 0.7; the preset's 0.7 must match
        {0.8333, {0.3, 8}, 0.1, 0.8},
        {0.25, {-12, 12}, 0.5, 0.5}, // halves away from zero
        {-0.25, {-12, 12}, 0.5, -0.5},
        {13.2, {-12, 12}, 0.5, 12},
        {-99, {-12, 12}, 0.5, -12},
        {124, {60, 250}, 10, 120},
        {std::numeric_limits<double>::quiet_NaN(), {-30, 6}, 0.5, -30},
        {inf, {-30, 6}, 0.5, 6},
        {-inf, {-30, 6}, 0.5, -30},
        {1.23456, {0, 10}, 0, 1.23456}, // no step: held only
    };
    // The range decides last: 13.2 would step to 13 but ends at 12. 124 with step 10 is 12.4
    // steps, so 12 steps, 120. Not a number ends at the lower limit.
    for (const auto& c : cases)
        EXPECT_EQ(steppedValue(c.value, c.range, c.step), c.expected) << c.value << " step " << c.step;
    EXPECT_EQ(stepDecimals(1), 0);
    EXPECT_EQ(stepDecimals(10), 0);
    EXPECT_EQ(stepDecimals(0.5), 1);
    EXPECT_EQ(stepDecimals(0.1), 1);
    EXPECT_EQ(stepDecimals(0.25), 2);
}

TEST(ControlValues, NotchSliderGivesWholeHertzInsideItsSpan)
{
    // The slider position is the base-10 logarithm of the frequency. Position 1 means 10 Hz and is
    // held to 100; position 5 means 100000 Hz and is held to 8000.
    EXPECT_EQ(notchFrequencyAt(std::log10(834.5)), 835);
    EXPECT_EQ(notchFrequencyAt(std::log10(834.4)), 834);
    EXPECT_EQ(notchFrequencyAt(1), 100);
    EXPECT_EQ(notchFrequencyAt(5), 8000);
    EXPECT_EQ(notchFrequencyAt(std::numeric_limits<double>::quiet_NaN()), 100);
    EXPECT_DOUBLE_EQ(notchSliderPosition(1000), 3);
    // The logarithm of 20 is about 1.3, below the slider's start at 2, which is 100 Hz.
    EXPECT_DOUBLE_EQ(notchSliderPosition(20), 2); // shown at the end of the travel
}

TEST(ControlValues, FormatsLikePrintf)
{
    EXPECT_EQ(formatValue("%+.1f dB", 0), "+0.0 dB");
    EXPECT_EQ(formatValue("%.0f Hz", 119.5), "120 Hz");
    EXPECT_EQ(formatValue("below %.0f Hz", 120), "below 120 Hz");
}

TEST(GraphicSliderTexts, FrequencyAndSpokenLabels)
{
    // Whole kilohertz carry no decimal here: 1000 gives "1k", where frequencyLabel gives "1.0k".
    const std::pair<double, const char*> labels[] = {{100, "100"},   {250, "250"}, {500, "500"},  {1000, "1k"},
                                                     {2500, "2.5k"}, {5000, "5k"}, {10000, "10k"}};
    for (auto [hz, text] : labels)
        EXPECT_EQ(graphicFrequencyLabel(hz), text);
    // The argument is a slider index, not a frequency: index 4 is the fifth entry of the table
    // above, 2500 Hz.
    EXPECT_EQ(graphicSpokenLabel(0), "Boom, 100 hertz");
    EXPECT_EQ(graphicSpokenLabel(4), "Clarity, 2500 hertz");
    EXPECT_EQ(graphicGainText(0), "+0.0");
    EXPECT_EQ(graphicGainText(0.5), "+0.5");
    EXPECT_EQ(graphicGainText(-12), "-12.0");
}

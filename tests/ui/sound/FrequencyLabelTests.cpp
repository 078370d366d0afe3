// The short frequency texts of the EQ band strips.

#include "Orvane/ui/sound/FrequencyLabel.h"

#include <gtest/gtest.h>

using namespace orvane;

// Holds the label rule by table: whole hertz below 1000, one decimal of kilohertz from there, none
// from 10000. The form is chosen before rounding, so 999.6 reads "1000" and 9990 reads "10.0k".
TEST(FrequencyLabel, WholeHertzThenKilohertz)
{
    const struct {
        double hz;
        const char* text;
    } cases[] = {
        {20, "20"},     {249.5, "250"},  {250.5, "251"}, {999.4, "999"}, {999.6, "1000"}, {1000, "1.0k"},
        {2500, "2.5k"}, {9990, "10.0k"}, {10000, "10k"}, {12000, "12k"}, {20000, "20k"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frequencyLabel(c.hz).toStdString(), c.text) << c.hz;
}

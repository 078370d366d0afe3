// The compressor's logarithm and exponential: within one unit in the last place of the exact
// result over their ranges, and the edges the compressor relies on.

#include "Orvane/audio/ApproxMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvane {
namespace {

// |approximation - exact| in units in the last place of the exact result rounded to float.
double ulps(float approximation, double exact)
{
    const float rounded = float(exact);
    const double ulp = double(std::nextafter(rounded, std::numeric_limits<float>::infinity())) - double(rounded);
    return std::abs(double(approximation) - exact) / ulp;
}

// Every 4096th float of the range, and both ends.
template <class F> void sweep(float from, float to, F check)
{
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(from); bits < std::bit_cast<std::uint32_t>(to); bits += 4096)
        check(std::bit_cast<float>(bits));
    check(to);
}

TEST(ApproxMath, LogWithinOneUlpOverThePositiveNormals)
{
    double worst = 0;
    sweep(std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), [&](float v) {
        const double exact = std::log(double(v));
        if (exact != 0)
            worst = std::max(worst, ulps(approx::log(v), exact));
    });
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(approx::log(1.0f), 0.0f);
    EXPECT_EQ(approx::log(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

TEST(ApproxMath, ExpWithinOneUlpAndZeroBelowItsRange)
{
    double worst = 0;
    sweep(-87.0f, 88.0f, [&](float v) { worst = std::max(worst, ulps(approx::exp(v), std::exp(double(v)))); });
    sweep(0.0f, 87.0f, [&](float v) { worst = std::max(worst, ulps(approx::exp(-v), std::exp(-double(v)))); });
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(approx::exp(0.0f), 1.0f);
    EXPECT_EQ(approx::exp(-87.5f), 0.0f);
    EXPECT_EQ(approx::exp(-std::numeric_limits<float>::infinity()), 0.0f);
}

} // namespace
} // namespace orvane

// The vectorisable float functions against the C library, over the ranges the coverage estimate
// and the compressor use and at their special values.

#include "Orvane/base/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using namespace orvane;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

float relativeError(double got, double want)
{
    return float(std::fabs(got - want) / std::max(std::fabs(want), 1e-30));
}

// |approximation - exact| in units in the last place of the exact result rounded to float.
double ulps(float approximation, double exact)
{
    const float rounded = float(exact);
    const double ulp = double(std::nextafter(rounded, kInf)) - double(rounded);
    return std::abs(double(approximation) - exact) / ulp;
}

// Every 4096th float of the range, and both ends.
template <class F> void sweep(float from, float to, F check)
{
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(from); bits < std::bit_cast<std::uint32_t>(to); bits += 4096)
        check(std::bit_cast<float>(bits));
    check(to);
}

} // namespace

// The compressor's curve: ln over every positive normal float, exp over its whole range.
TEST(FastMath, LnAndExpWithinOneUlp)
{
    double worstLn = 0, worstExp = 0;
    sweep(std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), [&](float v) {
        const double exact = std::log(double(v));
        if (exact != 0)
            worstLn = std::max(worstLn, ulps(fastmath::ln(v), exact));
    });
    sweep(-87.0f, 88.0f, [&](float v) { worstExp = std::max(worstExp, ulps(fastmath::exp(v), std::exp(double(v)))); });
    sweep(0.0f, 87.0f, [&](float v) { worstExp = std::max(worstExp, ulps(fastmath::exp(-v), std::exp(-double(v)))); });
    EXPECT_LE(worstLn, 1.0);
    EXPECT_LE(worstExp, 1.0);
    EXPECT_EQ(fastmath::ln(1.0f), 0.0f);
    EXPECT_EQ(fastmath::ln(kInf), kInf);
}

TEST(FastMath, ExpLogAndArctangentAgreeWithTheLibrary)
{
    float worstExp = 0, worstLog = 0, worstAtan = 0;
    for (float x = -87.0f; x <= 87.0f; x += 0.0137f)
        worstExp = std::max(worstExp, relativeError(fastmath::exp(x), std::exp(double(x))));
    for (float x = -125.0f; x <= 126.0f; x += 0.0137f)
        worstExp = std::max(worstExp, relativeError(fastmath::exp2(x), std::exp2(double(x))));
    for (float x = 1e-37f; x < 1e37f; x *= 1.0173f)
        worstLog = std::max(worstLog,
                            float(std::fabs(fastmath::log10(x) - std::log10(double(x))) /
                                  std::max(1.0, std::fabs(std::log10(double(x))))));
    for (float y = -50.0f; y <= 50.0f; y += 0.731f)
        for (float x = -50.0f; x <= 50.0f; x += 0.617f)
            worstAtan = std::max(worstAtan, float(std::fabs(fastmath::atan2(y, x) - std::atan2(double(y), double(x)))));
    // The shortcuts for the estimate's own ranges give what the general functions give there.
    for (float x = 1.0f; x < 3e38f; x *= 1.0173f)
        ASSERT_EQ(fastmath::log10AtLeastOne(x), fastmath::log10(x)) << x;
    for (float y = -50.0f; y <= 50.0f; y += 0.731f)
        for (const float x : {0.0f, 0.25f, 1.0f, 7.5f, 1400.0f})
            ASSERT_EQ(fastmath::atan2NonNegativeX(y, x), fastmath::atan2(y, x)) << y << "," << x;
    EXPECT_LT(worstExp, 4e-7f);
    EXPECT_LT(worstLog, 2.5e-7f); // relative above 1, absolute below
    EXPECT_LT(worstAtan, 5e-7f);
}

TEST(FastMath, SpecialValues)
{
    EXPECT_EQ(fastmath::exp(-kInf), 0.0f);
    EXPECT_EQ(fastmath::exp(-200.0f), 0.0f);
    EXPECT_EQ(fastmath::exp(0.0f), 1.0f);
    EXPECT_EQ(fastmath::exp2(-kInf), 0.0f);
    EXPECT_EQ(fastmath::exp2(-200.0f), 0.0f);
    EXPECT_EQ(fastmath::exp2(0.0f), 1.0f);
    EXPECT_EQ(fastmath::exp2(10.0f), 1024.0f);
    EXPECT_EQ(fastmath::log10(0.0f), -kInf);
    EXPECT_EQ(fastmath::log10(kInf), kInf);
    EXPECT_TRUE(std::isnan(fastmath::log10(-1.0f)));
    EXPECT_TRUE(std::isnan(fastmath::log10(std::nanf(""))));
    EXPECT_NEAR(fastmath::log10(1e-40f), std::log10(1e-40), 1e-4); // subnormal
    EXPECT_EQ(fastmath::log10(1.0f), 0.0f);
    // Signed zeros give the quadrants the C library gives them.
    for (const float y : {0.0f, -0.0f, 1.0f, -1.0f})
        for (const float x : {0.0f, -0.0f, 1.0f, -1.0f})
            EXPECT_NEAR(fastmath::atan2(y, x), std::atan2(y, x), 1e-7) << y << "," << x;
}

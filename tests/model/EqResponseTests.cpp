/*
 * Checks the gain in dB that a set of equaliser bands gives at one frequency, and the filter
 * coefficients behind it. Most checks send a single band through response() and compare the result
 * with a known filter value, or with a second band that must behave the same once its settings are
 * limited. Bands and global gain add up in dB, and bypass can remove one band or the whole sum.
 * The last test works on the coefficients directly, which keep a0 undivided until normalized() is
 * called.
 */
#include "Orvane/model/sound/EqResponse.h"

#include "Orvane/base/BiquadMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using Kind = ProcessingChain::EQBand::Kind;
using Band = ProcessingChain::EQBand;

namespace {

// The probes run from 0 Hz to just under half the default sample rate, so two bands are compared
// along the whole curve and not only near their centre.
constexpr double kProbe[] = {0, 20, 63, 100, 440, 1000, 3000, 8000, 15000, 22000};

// The third argument of eqResponseDB bypasses the whole equaliser, global gain included, so it
// stays off here.
double response(const Band& band, double f, double global = 0)
{
    return eqResponseDB({band}, global, false, f);
}

} // namespace

TEST(EqResponse, BandShapes)
{
    struct Row {
        const char* what;
        Band band;
        double frequency;
        double expectedDB;
        double tolerance;
    };
    // With q at 1/sqrt(2) a pass filter has a magnitude of 0.7071 at its corner, and 20 *
    // log10(0.7071) is -3.0103 dB. Its slope is 40 dB per decade, hence -40 at 100 Hz for a corner
    // at 1000 Hz. A shelf reaches half its gain at its own frequency, so 6 dB gives 3 there.
    const Row rows[] = {
        {"parametric peak", {1, Kind::parametric, 1000, 6, 1, false}, 1000, 6, 1e-9},
        {"parametric far away", {1, Kind::parametric, 1000, 6, 4, false}, 100, 0, 0.05},
        // q 1 is one octave between the half-gain points
        {"parametric lower edge", {1, Kind::parametric, 1000, 6, 1, false}, 1000 / M_SQRT2, 3, 0.01},
        {"parametric upper edge", {1, Kind::parametric, 1000, 6, 1, false}, 1000 * M_SQRT2, 3, 0.01},
        {"high-pass corner", {0, Kind::highPass, 1000, 0, M_SQRT1_2, false}, 1000, -3.0103, 1e-3},
        {"high-pass stop band", {0, Kind::highPass, 1000, 0, M_SQRT1_2, false}, 100, -40, 0.1},
        {"low-pass corner", {0, Kind::lowPass, 1000, 0, M_SQRT1_2, false}, 1000, -3.0103, 1e-3},
        {"low shelf below", {2, Kind::lowShelf, 200, 6, 1, false}, 20, 6, 0.05},
        {"low shelf above", {2, Kind::lowShelf, 200, 6, 1, false}, 10000, 0, 0.05},
        {"low shelf midpoint", {2, Kind::lowShelf, 200, 6, 1, false}, 200, 3, 1e-6},
        {"high shelf above", {3, Kind::highShelf, 2000, -6, 1, false}, 22000, -6, 0.1},
        {"high shelf below", {3, Kind::highShelf, 2000, -6, 1, false}, 50, 0, 0.05},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(response(r.band, r.frequency), r.expectedDB, r.tolerance) << r.what;
    // The global gain is added on top.
    EXPECT_NEAR(response(rows[0].band, 1000, 2.5), 8.5, 1e-9);
}

TEST(EqResponse, ParametersAreLimited)
{
    struct Row {
        const char* what;
        Band band;
        Band same;
    };
    // A parametric band is 1 / q octaves wide, kept between 0.05 and 5: q 0.1 would give 10
    // octaves and behaves like q 0.2, which gives 5. Zero counts as the widest band but a negative
    // q as the narrowest. Pass filters have their own q floor of 0.1, and frequencies are kept
    // between 10 and 23900 Hz.
    const Row rows[] = {
        {"frequency floor", {1, Kind::parametric, 5, 6, 1, false}, {1, Kind::parametric, 10, 6, 1, false}},
        {"frequency ceiling", {1, Kind::highShelf, 24000, 6, 1, false}, {1, Kind::highShelf, 23900, 6, 1, false}},
        {"q 0 is five octaves", {1, Kind::parametric, 1000, 6, 0, false}, {1, Kind::parametric, 1000, 6, 0.2, false}},
        {"q 0.1 is five octaves",
         {1, Kind::parametric, 1000, 6, 0.1, false},
         {1, Kind::parametric, 1000, 6, 0.2, false}},
        {"q 100 is 0.05 octaves",
         {1, Kind::parametric, 1000, 6, 100, false},
         {1, Kind::parametric, 1000, 6, 20, false}},
        {"negative q is 0.05 octaves",
         {1, Kind::parametric, 1000, 6, -2, false},
         {1, Kind::parametric, 1000, 6, 20, false}},
        {"pass q floor", {0, Kind::highPass, 500, 0, 0.05, false}, {0, Kind::highPass, 500, 0, 0.1, false}},
        {"shelves ignore q", {0, Kind::lowShelf, 500, 4, 3, false}, {0, Kind::lowShelf, 500, 4, 0.3, false}},
        {"passes ignore gain", {0, Kind::lowPass, 500, 9, 1, false}, {0, Kind::lowPass, 500, 0, 1, false}},
    };
    for (const Row& r : rows) {
        // The comparison is exact because limited settings must lead to the same arithmetic, with
        // no rounding difference between the two bands.
        for (double f : kProbe)
            EXPECT_EQ(response(r.band, f), response(r.same, f)) << r.what << " at " << f;
    }
    // Distinct widths really differ, so the rows above are not vacuous.
    EXPECT_NE(response({1, Kind::parametric, 1000, 6, 1, false}, 2000),
              response({1, Kind::parametric, 1000, 6, 2, false}, 2000));
}

TEST(EqResponse, BypassAndFloor)
{
    const Band peak{1, Kind::parametric, 1000, 6, 1, false};
    Band bypassed = peak;
    bypassed.bypass = true;
    // A bypassed band adds 0 dB but the global gain stays, as it does with no bands. Bypassing the
    // whole equaliser drops the global gain too, so 3 becomes 0.
    EXPECT_EQ(eqResponseDB({bypassed}, 1.5, false, 1000), 1.5);
    EXPECT_EQ(eqResponseDB({}, 1.5, false, 1000), 1.5);
    EXPECT_EQ(eqResponseDB({peak}, 3, true, 1000), 0);
    // A high-pass has a zero at 0 Hz: the magnitude is floored, never -infinity.
    EXPECT_NEAR(eqResponseDB({{0, Kind::highPass, 100, 0, 0.7, false}}, 2, false, 0), 2 - 180, 1e-6);
    // Bands add in dB.
    const Band shelf{2, Kind::lowShelf, 300, -4, 1, false};
    // response() uses a global gain of 0, so the 1 dB is counted once in the expected sum.
    EXPECT_NEAR(eqResponseDB({peak, shelf}, 1, false, 700), 1 + response(peak, 700) + response(shelf, 700), 1e-12);
}

TEST(EqResponse, CoefficientsAreNotNormalised)
{
    // A parametric band at 0 dB is the identity filter with a0 = 1 + alpha.
    const auto k = biquad::coefficients(biquad::FilterKind::parametric, 12000, 0, 1);
    // With equal numerator and denominator the gain is 1 at any frequency. The default rate is
    // 48000, so 12000 Hz gives w0 = 2 * pi * 12000 / 48000 = pi / 2, whose cosine is 0, and a1
    // vanishes with it.
    EXPECT_DOUBLE_EQ(k.b0, k.a0);
    EXPECT_GT(k.a0, 1.0);
    EXPECT_DOUBLE_EQ(k.b1, k.a1);
    EXPECT_NEAR(k.a1, 0.0, 1e-12); // w0 = pi/2
    // Dividing a0 out leaves the response as it was.
    const auto shelf = biquad::coefficients(biquad::FilterKind::highShelf, 3000, 4, 1);
    // A number divided by itself is exactly 1, so no tolerance is needed here, unlike for the
    // response below.
    EXPECT_EQ(shelf.normalized().a0, 1.0);
    EXPECT_NEAR(biquad::magnitudeDB(shelf.normalized(), 9000), biquad::magnitudeDB(shelf, 9000), 1e-12);
    // The angle follows the sample rate given.
    EXPECT_NEAR(biquad::coefficients(biquad::FilterKind::parametric, 23900, 0, 1, 96000).a1,
                -2 * std::cos(2 * M_PI * 23900 / 96000), 1e-12);
}

/*
 * Checks the arithmetic and the wording for amp loads and speaker wire: number formatting, load
 * percentages, gauge lookups and run lengths first, then the check lines and the Go Live message
 * built on those values. Expected texts are compared whole, so a change of rounding or wording
 * shows up here. Many cases sit exactly on a limit or use NaN and infinity, because a status must
 * be chosen for those too.
 */
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageChecks.h"

#include "coverage/model/NonFinite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace orvane;

namespace {
using orvane::testing::kInf;
using orvane::testing::kNaN;
using Status = IsolationCheck::Status;
} // namespace

TEST(AmpLoad, NumberText)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers have no decimals; others have one. Exact ties go to the even digit, so -7.25
    // gives -7.2 and 3.75 gives 3.8. 0.05 is stored slightly above its decimal value and gives
    // 0.1. Negative zero loses its sign, and large values are written without an exponent.
    const Case cases[] = {
        {15, "15"},       {7.5, "7.5"},  {1.9, "1.9"},  {1500, "1500"},
        {3.14159, "3.1"}, {0, "0"},      {-0.0, "0"},   {-2, "-2"},
        {-7.25, "-7.2"},  {0.05, "0.1"}, {3.75, "3.8"}, {1e20, "100000000000000000000"},
        {kNaN, "nan"},    {kInf, "inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(AmpLoad, LoadText)
{
    struct Case {
        double load, rated;
        const char* text;
    };
    // The percentage rounds halves up, unlike numberText(): 37.5 of 60 is 62.5 and shows 63, and 1
    // of 8 is 12.5 and shows 13. A rating that is zero, negative or not finite counts as not set,
    // and no division takes place in the text.
    const Case cases[] = {
        {120, 150, "120 W of 150 W (80 %)"},
        {37.5, 60, "37.5 W of 60 W (63 %)"},
        {1, 8, "1 W of 8 W (13 %)"},
        {7.5, 1500, "7.5 W of 1500 W (1 %)"},
        {0, 120, "0 W of 120 W (0 %)"},
        {45, 0, "45 W (amp rating not set)"},
        {0, 0, "0 W (amp rating not set)"},
        {45, -10, "45 W (amp rating not set)"},
        {45, kNaN, "45 W (amp rating not set)"},
        {45, kInf, "45 W (amp rating not set)"},
        {kNaN, 120, "nan W of 120 W (nan %)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ampLoadText(c.load, c.rated), QString::fromLatin1(c.text)) << c.load << " / " << c.rated;

    // A percentage far beyond any integer type is still written out in digits.
    const QString huge = ampLoadText(100, 1e-300);
    ASSERT_TRUE(huge.startsWith("100 W of 0.0 W (") && huge.endsWith(" %)")) << huge.toStdString();
    // Cuts out the digits: the opening "100 W of 0.0 W (" has 16 characters and the closing " %)"
    // has 3.
    const QString digits = huge.mid(16, huge.size() - 16 - 3);
    EXPECT_GT(digits.size(), 300);
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) << huge.toStdString();
}

TEST(AmpLoad, GaugeTableAndNextThickerGauge)
{
    struct Case {
        std::int64_t gauge;
        std::optional<double> ohms;
        std::optional<std::int64_t> thicker;
    };
    // A smaller gauge number is a thicker wire. Resistance is known for just the listed gauges,
    // but the next thicker one is found for others too: 13 gives 12, and 19, 20 and 22 give 18.
    // From 8 down there is nothing thicker to offer.
    const Case cases[] = {
        {18, 6.385, 16},
        {16, 4.016, 14},
        {14, 2.525, 12},
        {12, 1.588, 10},
        {10, 0.9989, 8},
        {8, 0.6282, std::nullopt},
        {13, std::nullopt, 12},
        {22, std::nullopt, 18},
        {20, std::nullopt, 18},
        {19, std::nullopt, 18},
        {6, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {-3, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(awgOhmsPer1000Ft(c.gauge), c.ohms) << c.gauge;
        EXPECT_EQ(nextThickerGauge(c.gauge), c.thicker) << c.gauge;
    }
}

TEST(AmpLoad, DistanceAndRunLength)
{
    // Radians in one degree.
    constexpr double k = 0.017453292519943295;
    EXPECT_EQ(distanceMeters(40, -75, 40, -75), 0.0);
    // 12742017.6 is twice the Earth radius of 6371008.8 m. Along the equator the haversine formula
    // reduces to this expression.
    EXPECT_DOUBLE_EQ(distanceMeters(0, 0, 0, 1), 12742017.6 * std::asin(std::sin(k / 2)));
    EXPECT_NEAR(distanceMeters(0, 0, 0, 1), 111195.08, 0.005);
    EXPECT_DOUBLE_EQ(distanceMeters(0, 0, 1, 0), distanceMeters(0, 0, 0, 1));
    // Antipodes: rounding must not push asin past 1.
    EXPECT_NEAR(distanceMeters(0, 0, 0, 180), 12742017.6 * std::asin(1.0), 1e-6);

    // 100 m along the equator is this many degrees of longitude.
    const double step = 100.0 / 6371008.8 / k;
    const std::vector<GeoPoint> three{{0, 0}, {0, step}, {0, 2 * step}};
    // 200 m is 656.17 ft, and the allowance of 25 ft is added twice, which gives 706.17.
    EXPECT_NEAR(wireRunLengthFt(three, 25), 200 / 0.3048 + 2 * 25, 1e-6);
    EXPECT_NEAR(wireRunLengthFt(three, 25), 706.17, 0.005);
    // With fewer than two points there is no run, so the allowance is not added either, and a NaN
    // allowance cannot leak into the result.
    EXPECT_EQ(wireRunLengthFt({}, 25), 0.0);
    EXPECT_EQ(wireRunLengthFt({{40, -75}}, 25), 0.0);
    EXPECT_EQ(wireRunLengthFt({{40, -75}}, kNaN), 0.0);
}

TEST(CoverageChecks, AmpLoadLine)
{
    struct Case {
        double load, rated;
        Status status;
        const char* title;
        const char* detail;
    };
    // Limits are compared before rounding: 96 of 120 is exactly 80 % and passes, while 96.5 warns
    // though it also shows 80 %. Exactly 100 % still warns; 120.5 fails though it shows 100 %. A
    // missing rating is decided first, so even a NaN load gives off. With a rating, a NaN load
    // fails rather than passing unnoticed.
    const Case cases[] = {
        {50, 0, Status::off, "Amp load", "50 W (amp rating not set). Set the amp rating in Coverage to check it."},
        {50, -10, Status::off, "Amp load", "50 W (amp rating not set). Set the amp rating in Coverage to check it."},
        {kNaN, 0, Status::off, "Amp load", "nan W (amp rating not set). Set the amp rating in Coverage to check it."},
        {96, 120, Status::ok, "Amp load", "96 W of 120 W (80 %)"},
        {0, 120, Status::ok, "Amp load", "0 W of 120 W (0 %)"},
        {96.5, 120, Status::warn, "Amp load is near the amp's rating",
         "96.5 W of 120 W (80 %): over 80 %. It will run hot; lower a tap or two if you can."},
        {120, 120, Status::warn, "Amp load is near the amp's rating",
         "120 W of 120 W (100 %): over 80 %. It will run hot; lower a tap or two if you can."},
        {120.5, 120, Status::fail, "Amp load is over the amp's rating",
         "120.5 W of 120 W (100 %). Go Live is blocked until it's under: lower taps or turn horns off in Coverage."},
        {240, 120, Status::fail, "Amp load is over the amp's rating",
         "240 W of 120 W (200 %). Go Live is blocked until it's under: lower taps or turn horns off in Coverage."},
        {kNaN, 120, Status::fail, "Amp load is over the amp's rating",
         "nan W of 120 W (nan %). Go Live is blocked until it's under: lower taps or turn horns off in Coverage."},
        {kInf, 120, Status::fail, "Amp load is over the amp's rating",
         "inf W of 120 W (inf %). Go Live is blocked until it's under: lower taps or turn horns off in Coverage."},
    };
    for (const Case& c : cases) {
        const IsolationCheck check = ampLoadCheck({c.load, c.rated});
        EXPECT_EQ(check, (IsolationCheck{"ampLoad", QString::fromUtf8(c.title), c.status, QString::fromUtf8(c.detail)}))
            << c.load << " / " << c.rated << ": " << check.detail.toStdString();
    }
}

TEST(CoverageChecks, GoLiveRefusesOnlyAnOverloadedAmp)
{
    const QString tail =
        QStringLiteral(". That's more than the amp can drive. Lower some taps or turn horns off in Coverage, "
                       "or set the right amp rating there, then press Go Live.");
    // The message appears for the loads that ampLoadCheck() marks as fail, so the check line and
    // the refusal agree.
    EXPECT_EQ(overloadMessage("Fairgrounds", {120.5, 120}),
              QStringLiteral("The horns on \"Fairgrounds\" add up to 120.5 W of 120 W (100 %)") + tail);
    // Quotes in the name are kept as they are, and a NaN load blocks Go Live.
    EXPECT_EQ(overloadMessage("Main \"A\"", {kNaN, 60}),
              QStringLiteral("The horns on \"Main \"A\"\" add up to nan W of 60 W (nan %)") + tail);
    // A load equal to the rating is allowed, and without a usable rating nothing is refused,
    // whatever the load.
    for (const AmpLoad& fine :
         {AmpLoad{120, 120}, AmpLoad{96, 120}, AmpLoad{45, 0}, AmpLoad{500, -10}, AmpLoad{500, kNaN}, AmpLoad{kNaN, 0}})
        EXPECT_EQ(overloadMessage("Fairgrounds", fine), std::nullopt) << fine.loadW << " / " << fine.ratedW;
}

TEST(CoverageChecks, WireRunLine)
{
    struct Case {
        std::int64_t gauge;
        double lengthFt, loadW;
        Status status;
        const char* detail;
    };
    // The loss is compared before rounding, so 115 W warns while showing -0.50. A thicker gauge is
    // suggested if one exists, which 8 AWG lacks. An unknown gauge warns only under load, since no
    // load means no loss. NaN and infinite values must warn. The limit is written with a true
    // minus sign, the measured loss with a hyphen.
    const Case cases[] = {
        {14, 500, 60, Status::ok, "500 ft of 14 AWG, 60 W: -0.26 dB"},
        {14, 500, 120, Status::warn, "500 ft of 14 AWG, 120 W: -0.52 dB, beyond \u22120.5 dB. Use 12 AWG."},
        {14, 500, 115, Status::warn, "500 ft of 14 AWG, 115 W: -0.50 dB, beyond \u22120.5 dB. Use 12 AWG."},
        {14, 500, 110, Status::ok, "500 ft of 14 AWG, 110 W: -0.48 dB"},
        {8, 2000, 120, Status::warn, "2000 ft of 8 AWG, 120 W: -0.52 dB, beyond \u22120.5 dB."},
        {14, 100, 7.5, Status::ok, "100 ft of 14 AWG, 7.5 W: -0.01 dB"},
        {14, 500, 0, Status::ok, "500 ft of 14 AWG, 0 W: 0.00 dB"},
        {14, 706.17, 0, Status::ok, "706 ft of 14 AWG, 0 W: 0.00 dB"},
        {14, 499.5, 0, Status::ok, "500 ft of 14 AWG, 0 W: 0.00 dB"},
        {14, 0, 60, Status::ok, "0 ft of 14 AWG, 60 W: 0.00 dB"},
        {20, 100, 30, Status::warn, "100 ft of 20 AWG, 30 W: no wire data for this gauge."},
        {20, 100, 0, Status::ok, "100 ft of 20 AWG, 0 W: 0.00 dB"},
        {14, kNaN, 60, Status::warn, "nan ft of 14 AWG, 60 W: nan dB, beyond \u22120.5 dB. Use 12 AWG."},
        {14, 500, kNaN, Status::warn, "500 ft of 14 AWG, nan W: nan dB, beyond \u22120.5 dB. Use 12 AWG."},
        {14, 500, kInf, Status::warn, "500 ft of 14 AWG, inf W: -inf dB, beyond \u22120.5 dB. Use 12 AWG."},
    };
    const QUuid id("{6f1c2a3b-0d4e-4f5a-8b6c-7d8e9f0a1b2c}");
    for (const Case& c : cases) {
        const IsolationCheck check = wireRunCheck(id, QStringLiteral("Z1"), {c.gauge, c.lengthFt, c.loadW});
        EXPECT_EQ(check.detail, QString::fromUtf8(c.detail)) << c.gauge << " " << c.lengthFt << " " << c.loadW;
        EXPECT_EQ(check.status, c.status) << check.detail.toStdString();
        // The id is written in upper case without braces, although the QUuid was given in lower
        // case with them.
        EXPECT_EQ(check.id, QStringLiteral("wire-6F1C2A3B-0D4E-4F5A-8B6C-7D8E9F0A1B2C"));
        EXPECT_EQ(check.title, QString::fromUtf8("Wire run \u00B7 Z1"));
    }
    // An absent zone is named as such, while an empty one is shown as it is, leaving the title to
    // end after the dot and space.
    EXPECT_EQ(wireRunCheck(id, std::nullopt, {14, 10, 0}).title, QString::fromUtf8("Wire run \u00B7 no zone"));
    EXPECT_EQ(wireRunCheck(id, QString(), {14, 10, 0}).title, QString::fromUtf8("Wire run \u00B7 "));
}

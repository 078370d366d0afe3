/*
 * Checks how a drawn line on the map is read as a horn: its id, zone, tap wattage, on or off
 * state, aim and start point. Three sources feed readAimLine(): the line's name, its key and value
 * data, and its path. Data that can be read wins, then the name, then a default, and the aim falls
 * back to the bearing of the path. The tests take these sources in turn, holding the others fixed,
 * so a failure points to one of them.
 */
#include "Orvane/coverage/model/AimLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using CoverageKML::AimLine;
using CoverageKML::readAimLine;

namespace {
// Runs due east, so its bearing is 90. Any other aim in the tests that use it must come from the
// data.
const std::vector<GeoPoint> kEast{{40, -75}, {40, -74.999}};
const std::optional<QString> noText;
} // namespace

TEST(AimLine, ReadsTheNameWithoutData)
{
    struct Case {
        const char16_t* name;
        std::optional<QString> id;
        std::optional<QString> zone;
        double tap;
        bool on;
    };
    // The default tap is 15 W. A lower-case w is no unit, so "spk 30w" gets 15, and "30 WX" is
    // passed over for the 7.5W after it. "off" counts in either case and inside a word, which is
    // why "Takeoff 2" reads as off.
    const Case cases[] = {
        {u"Z1-4 7.5 W", QStringLiteral("Z1-4"), QStringLiteral("Z1"), 7.5, true},
        {u"spk 30w", noText, noText, 15, true},
        {u"Z3-1 30W OFF", QStringLiteral("Z3-1"), QStringLiteral("Z3"), 30, false},
        {u"Takeoff 2", noText, noText, 15, false},
        {u"horn Z12-3, 3.75W", QStringLiteral("Z12-3"), QStringLiteral("Z12"), 3.75, true},
        {u"z1-4 15 Watts", noText, noText, 15, true}, // lower-case z is no id; "W" must end a word
        {u"Z2-1 30 WX 7.5W", QStringLiteral("Z2-1"), QStringLiteral("Z2"), 7.5, true},
        // Digits of another script match the patterns but do not read as a wattage.
        {u"Z\u0661-\u0662 \u0663\u0660W", QString::fromUtf16(u"Z\u0661-\u0662"), QString::fromUtf16(u"Z\u0661"), 15,
         true},
    };
    for (const Case& c : cases) {
        const AimLine line = readAimLine(QString::fromUtf16(c.name), kEast, {});
        const std::string name = QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(line.id, c.id) << name;
        EXPECT_EQ(line.zoneKey, c.zone) << name;
        EXPECT_EQ(line.tapW, c.tap) << name;
        EXPECT_EQ(line.isOn, c.on) << name;
        EXPECT_EQ(line.aimDeg, 90) << name;
        EXPECT_EQ(line.start, (GeoPoint{40, -75})) << name;
    }
}

TEST(AimLine, DataWinsWhenItReads)
{
    struct Case {
        QMap<QString, QString> data;
        const char* name;
        double tap;
        bool on;
        double aim;
    };
    // For "on", exactly "true" means on, and other text means off. A tap must be a whole positive
    // finite number without spaces around it; hexadecimal works, so 0x1p3 is 8. Otherwise the
    // name's wattage is used, or 15. An aim is rounded with halves away from zero (44.5 to 45,
    // -10.5 to -11) and is not wrapped into 0 to 360.
    const Case cases[] = {
        {{{"on", "yes"}}, "Z1-1", 15, false, 90},
        {{{"on", "true"}}, "Z1-1 off", 15, true, 90},
        {{{"on", "TRUE"}}, "Z1-1", 15, false, 90},
        {{{"tapW", "7.5"}}, "Z1-1 30 W", 7.5, true, 90},
        {{{"tapW", "abc"}}, "Z1-1 30 W", 30, true, 90},
        {{{"tapW", " 7.5"}}, "Z1-1 30 W", 30, true, 90},
        {{{"tapW", "7.5 "}}, "Z1-1", 15, true, 90},
        {{{"tapW", "0x1p3"}}, "Z1-1", 8, true, 90},
        {{{"tapW", "1e1"}}, "Z1-1", 10, true, 90},
        // Numbers a file may carry that no horn can have are unreadable.
        {{{"tapW", "nan"}}, "Z1-1 30 W", 30, true, 90},
        {{{"tapW", "inf"}}, "Z1-1", 15, true, 90},
        {{{"tapW", "-7.5"}}, "Z1-1", 15, true, 90},
        {{{"aimDeg", "44.5"}}, "Z1-1", 15, true, 45},
        {{{"aimDeg", "-10"}}, "Z1-1", 15, true, -10},
        {{{"aimDeg", "-10.5"}}, "Z1-1", 15, true, -11},
        {{{"aimDeg", "nan"}}, "Z1-1", 15, true, 90},
        {{{"aimDeg", "1e400"}}, "Z1-1", 15, true, 90},
        {{{"aimDeg", "north"}}, "Z1-1", 15, true, 90},
    };
    for (const Case& c : cases) {
        const AimLine line = readAimLine(QString::fromUtf8(c.name), kEast, c.data);
        // Each case holds exactly one data entry, so its value identifies the case. first() needs
        // a map that is not empty, so a case without data cannot be added here.
        EXPECT_EQ(line.tapW, c.tap) << c.data.first().toStdString();
        EXPECT_EQ(line.isOn, c.on) << c.data.first().toStdString();
        EXPECT_EQ(line.aimDeg, c.aim) << c.data.first().toStdString();
    }
}

TEST(AimLine, IdAndZoneFromData)
{
    // The zone comes from the chosen id up to the hyphen, so it follows hornId and not the name's
    // Z9.
    const AimLine keyed = readAimLine("Z9-9", kEast, {{"hornId", "Z4-2"}});
    EXPECT_EQ(keyed.id, QStringLiteral("Z4-2"));
    EXPECT_EQ(keyed.zoneKey, QStringLiteral("Z4"));

    const AimLine both = readAimLine("Z9-9", kEast, {{"hornId", "Z4-2"}, {"zone", "Zone 4"}});
    EXPECT_EQ(both.zoneKey, QStringLiteral("Zone 4"));

    // A hornId that is present but empty still beats the name, leaving id and zone empty rather
    // than absent.
    const AimLine empty = readAimLine("Z9-9", kEast, {{"hornId", ""}});
    EXPECT_EQ(empty.id, QString(""));
    EXPECT_EQ(empty.zoneKey, QString(""));

    const AimLine noHyphen = readAimLine("x", kEast, {{"hornId", "Stage"}});
    EXPECT_EQ(noHyphen.zoneKey, QStringLiteral("Stage"));

    // A zone in the data does not create an id.
    const AimLine zoneOnly = readAimLine("spk", kEast, {{"zone", "Z3"}});
    EXPECT_EQ(zoneOnly.id, std::nullopt);
    EXPECT_EQ(zoneOnly.zoneKey, QStringLiteral("Z3"));
}

TEST(AimLine, BearingOfTheFirstSegment)
{
    struct Case {
        std::vector<GeoPoint> path;
        double aim;
    };
    // Just the first two points count; the far-off third point of the fourth case changes nothing.
    // Rounding happens after the angle is brought into 0 to 360, so 360 itself can appear. Without
    // a usable direction, for equal points or NaN, the aim is 0.
    const Case cases[] = {
        {{{40, -75}, {40.001, -75}}, 0},
        {{{40, -75}, {39.999, -75}}, 180},
        {{{40, -75}, {40, -75.001}}, 270},
        {{{40, -75}, {40.001, -74.999}, {0, 0}}, 37}, // atan2(cos 40 deg, 1) = 37.46 deg
        {{{0, 0}, {1, -0.0079}}, 360},                // 359.55 rounds up to 360, not 0
        {{{40, -75}, {40, -75}}, 0},
        {{{40, -75}, {std::numeric_limits<double>::quiet_NaN(), -75}}, 0},
    };
    for (const Case& c : cases) {
        const AimLine line = readAimLine("Z1-1", c.path, {});
        EXPECT_EQ(line.aimDeg, c.aim) << c.path[1].lat << "," << c.path[1].lon;
        EXPECT_EQ(line.start, c.path[0]);
    }
}

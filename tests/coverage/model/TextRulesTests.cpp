/*
 * Checks the text rules for zone labels, compass points, street names and label order, and the
 * colours chosen from zone numbers. The tests are tables of input and expected output, with no
 * store or shared state between them. The zone number links several of the rules: a label is
 * parsed to a number, and that number gives both the normalized label and the colour. A missing
 * number is a normal result, so the tables cover what happens then as well.
 */
#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/coverage/model/ZoneColor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {
const std::optional<std::int64_t> none;
}

TEST(TextRules, NumberAfterWord)
{
    struct Case {
        const char16_t* text;
        std::optional<std::int64_t> expected;
    };
    // The word must start at a word boundary, so "ozone 3" fails, and only whitespace may stand
    // between it and the digits, so "zone-3" fails too. The first match wins. A number beyond the
    // 64-bit range gives no result instead of a clamped one, while the largest 64-bit value still
    // parses. One non-ASCII digit spoils the whole number: the last but one row does not yield 1.
    const Case cases[] = {
        {u"zone 3", 3},
        {u"north zone12 poles", 12},
        {u"zone 4 and zone 5", 4},
        {u"zone\t 7", 7},
        {u"ozone 3", none},
        {u"zone-3", none},
        {u"zone 99999999999999999999", none},
        {u"zone 9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {u"zone \u0663", none}, // an Arabic-Indic digit matches but is not ASCII
        {u"zone 1\u0663", none},
        {u"", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberAfterWord(QStringLiteral("zone"), QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(TextRules, ZoneNumberAndNormalizedLabel)
{
    struct Case {
        std::optional<QString> label;
        std::optional<std::int64_t> number;
    };
    // Both the full word and a bare z work in either case, with the z form needing the digits
    // right after it at the start. Zero is a real number here, distinct from no number. Overflow
    // gives none.
    const Case cases[] = {
        {QStringLiteral("Zone 3"), 3},
        {QStringLiteral("ZONE12"), 12},
        {QStringLiteral("z2-4"), 2},
        {QStringLiteral("Z10"), 10},
        {QStringLiteral("north zone 4 (stage)"), 4},
        {QStringLiteral("Zone 0"), 0},
        {QStringLiteral("Z0-1"), 0},
        {QStringLiteral("zones 3"), none},
        {QStringLiteral("Ozone 3"), none},
        {QStringLiteral("zz3"), none},
        {QStringLiteral("Stage"), none},
        {QStringLiteral("Z"), none},
        {QString::fromUtf16(u"Z\u0663"), none},  // numeric but not ASCII
        {QString::fromUtf16(u"Z1\u00BD"), none}, // a fraction joins the run and spoils it
        {QString::fromUtf16(u"Z2\u00B7A"), 2},   // the run stops at a non-numeric character
        {QStringLiteral("z99999999999999999999"), none},
        {std::nullopt, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoneNumber(c.label), c.number) << (c.label ? c.label->toStdString() : "(none)");

    struct Norm {
        const char* in;
        const char* out;
    };
    // A label with a number is rebuilt from that number alone, so " east" is dropped. A label
    // without one comes back unchanged, with its case kept.
    for (const Norm& n : {Norm{"Z3", "Zone 3"}, Norm{"zone 3", "Zone 3"}, Norm{"Zone 12 east", "Zone 12"}, Norm{"", ""},
                          Norm{"Stage left", "Stage left"}, Norm{"STAGE", "STAGE"}})
        EXPECT_EQ(normalizedZoneLabel(QString::fromUtf8(n.in)), QString::fromUtf8(n.out)) << n.in;
}

TEST(TextRules, CompassPoint)
{
    struct Case {
        double bearing;
        const char* point;
    };
    // Eight sectors of 45 degrees are centred on their points, and a boundary belongs to the next
    // sector clockwise: 22.5 is already NE, and 337.5 is N while 337.4 is NW. Bearings wrap, so
    // -90 counts as 270. Adding 360 to -1e-20 rounds to exactly 360, which must wrap to N and not
    // run past the last sector. NaN has no sector and falls back to N.
    const Case cases[] = {
        {0, "N"},
        {22.5, "NE"},
        {44.9, "NE"},
        {90, "E"},
        {202.5, "SW"},
        {337.5, "N"},
        {337.4, "NW"},
        {359, "N"},
        {-90, "W"},
        {-22.5, "N"},
        {720, "N"},
        {-1e-20, "N"},
        {std::numeric_limits<double>::quiet_NaN(), "N"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compassPoint(c.bearing), QString::fromLatin1(c.point)) << c.bearing;
}

TEST(TextRules, StreetNames)
{
    struct Case {
        const char* name;
        const char* shortName;
        const char* base;
    };
    // The short name drops a leading direction and abbreviates the last word, but only in the
    // capitalized spelling: "north" and "avenue" stay. The base name removes the street type in
    // either case, so "Elm avenue" gives "Elm". A direction that is the whole name is kept, since
    // dropping it would leave nothing. Runs of spaces collapse, and just the final type word goes:
    // "Turnpike Pike" becomes "Turnpike".
    const Case cases[] = {
        {"North Main Street", "Main St", "Main"},
        {"South Elm Boulevard", "Elm Blvd", "Elm"},
        {"5th Avenue", "5th Ave", "5th"},
        {"N", "N", "N"},
        {"West", "West", "West"},
        {"Elm avenue", "Elm avenue", "Elm"},
        {"  Old   Mill  Road ", "Old Mill Rd", "Old Mill"},
        {"north Main Street", "north Main St", "north Main"},
        {"Turnpike Pike", "Turnpike Pike", "Turnpike"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortStreetName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shortName)) << c.name;
        EXPECT_EQ(streetBaseName(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
    }
}

TEST(TextRules, ScalarOrder)
{
    // Characters are compared one by one with no regard for numbers or case, so Z1-10 precedes
    // Z1-2 because 1 is below 2. This differs from the localized order of sorted horns, where Z1-9
    // comes before Z1-10.
    EXPECT_LT(compareScalars("Z1-10", "Z1-2"), 0);
    EXPECT_LT(compareScalars("Z10-1", "Z2-1"), 0);
    EXPECT_LT(compareScalars("B", "a"), 0);
    EXPECT_LT(compareScalars("Z1", "Z1-1"), 0);
    EXPECT_EQ(compareScalars("Z1", "Z1"), 0);
    // A character beyond the basic plane sorts after U+FF5E by scalar value, although its
    // UTF-16 units would sort before it.
    EXPECT_GT(compareScalars(QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\uFF5E")), 0);
}

TEST(ZoneColor, TableAndCycle)
{
    // Used for a label without a zone number and also for zone 0, which parses but has no colour
    // of its own.
    const CoverageColor grey{0.85, 0.85, 0.85, 1};
    const CoverageColor entry0{0.62, 0.42, 1.0, 1};
    const CoverageColor entry1{0.12, 0.78, 0.78, 1};
    const CoverageColor entry2{0.90, 0.82, 0.23, 1};
    struct Case {
        std::optional<QString> label;
        CoverageColor color;
    };
    // Zones 1 to 3 have fixed colours. From 4 on, the three entries repeat by (number - 4) % 3:
    // zone 7 gives 0, and zone 12 gives 8 % 3 = 2.
    const Case cases[] = {
        {std::nullopt, grey},
        {QStringLiteral("Stage"), grey},
        {QStringLiteral("Zone 0"), grey},
        {QStringLiteral("Zone 1"), {53.0 / 255, 208.0 / 255, 106.0 / 255, 1}},
        {QStringLiteral("Z2"), {62.0 / 255, 162.0 / 255, 1.0, 1}},
        {QStringLiteral("zone 3"), {1.0, 90.0 / 255, 74.0 / 255, 1}},
        {QStringLiteral("Zone 4"), entry0},
        {QStringLiteral("Zone 5"), entry1},
        {QStringLiteral("Zone 6"), entry2},
        {QStringLiteral("Zone 7"), entry0},
        {QStringLiteral("Z12"), entry2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoneColor(c.label), c.color) << (c.label ? c.label->toStdString() : "(none)");
}

/*
 * Checks the JSON helpers in both directions: writing values as text, and reading text, members,
 * UUIDs and one-of-several objects back. Failures come back as results that hold no value, so the
 * tests look at has_value first and at the message where its wording matters. Parsing has to
 * consume the whole input, and the member readers then check the type of what was parsed.
 */
#include "Orvane/base/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

TEST(Json, CompactWriterKeepsOrderAndRefusesNonFinite)
{
    // Inserted as z then a, so the two writers must differ: compact keeps that order, pretty sorts
    // the keys.
    Json j = Json::object();
    j["z"] = 1;
    j["a"] = 0.6;
    EXPECT_EQ(json::dumpCompact(j).value(), R"({"z":1,"a":0.6})");
    EXPECT_EQ(json::dumpPrettySorted(j).value(), "{\n  \"a\": 0.6,\n  \"z\": 1\n}");

    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Json nested = Json::object();
        // The bad number sits in an object inside an array inside an object, so a check of the top
        // level alone would miss it.
        nested["list"] = Json::array({1.0, Json::object({{"x", bad}})});
        EXPECT_FALSE(json::dumpCompact(nested).has_value());
        EXPECT_FALSE(json::dumpPrettySorted(nested).has_value());
    }
}

TEST(Json, MemberReadersTreatNullAsAbsentAndRejectFractions)
{
    const Json j = Json::parse(R"({"i":3,"f":1.5,"whole":4.0,"n":null,"s":"x","b":true})");
    EXPECT_EQ(json::requireInt(j, "i").value(), 3);
    // A number written with a decimal point still counts as an integer when its fraction is zero:
    // 4.0 gives 4, while 1.5 fails.
    EXPECT_EQ(json::requireInt(j, "whole").value(), 4);
    EXPECT_FALSE(json::requireInt(j, "f").has_value());
    EXPECT_FALSE(json::requireInt(j, "s").has_value());
    EXPECT_FALSE(json::requireDouble(j, "n").has_value());
    // Two layers: the outer result says whether reading succeeded, the inner optional whether
    // there was a value. Null and a missing member succeed with nothing inside, but a present 1.5
    // read as an integer fails outright.
    EXPECT_FALSE(json::optionalDouble(j, "n").value().has_value());
    EXPECT_FALSE(json::optionalInt(j, "missing").value().has_value());
    EXPECT_FALSE(json::optionalInt(j, "f").has_value());
    EXPECT_EQ(json::requireString(j, "s").value(), "x");
    EXPECT_FALSE(json::requireString(j, "i").has_value());
    EXPECT_TRUE(json::requireBool(j, "b").value());
}

TEST(Json, UuidsAreWrittenUpperAndReadInAnyCase)
{
    const auto id = json::parseUuid("6f1c2a3b-4d5e-6f70-8192-a3b4c5d6e7f8");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(json::uuidText(*id), "6F1C2A3B-4D5E-6F70-8192-A3B4C5D6E7F8");
    EXPECT_EQ(json::parseUuid("6F1C2A3B-4D5E-6F70-8192-A3B4C5D6E7F8"), id);
    // In turn: empty, in braces, without hyphens, with a g that is no hex digit, and with an
    // underscore where the last hyphen belongs.
    for (const char* bad : {"", "{6f1c2a3b-4d5e-6f70-8192-a3b4c5d6e7f8}", "6f1c2a3b4d5e6f708192a3b4c5d6e7f8",
                            "6f1c2a3b-4d5e-6f70-8192-a3b4c5d6e7fg", "6f1c2a3b-4d5e-6f70-8192_a3b4c5d6e7f8"}) {
        EXPECT_FALSE(json::parseUuid(bad).has_value()) << bad;
    }
}

TEST(Json, OneCaseNeedsExactlyOneKnownMember)
{
    struct Case {
        const char* text;
        const char* expected; // nullptr: fails
    } cases[] = {
        {R"({"a":{}})", "a"},
        {R"({"a":{},"other":1})", "a"},
        {R"({"a":{},"b":{}})", nullptr},
        {R"({"other":{}})", nullptr},
        {R"({})", nullptr},
        {R"([])", nullptr},
    };
    for (const auto& c : cases) {
        // Members outside the list are ignored, so a with other is still one case; both a and b,
        // neither of them, or an array is not.
        auto r = json::oneCase(Json::parse(c.text), {"a", "b"});
        if (c.expected) {
            ASSERT_TRUE(r.has_value()) << c.text;
            EXPECT_EQ(r->name, c.expected);
        } else {
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_EQ(r.error().message, json::kOneKeyMessage);
        }
    }
}

TEST(Json, ParseReportsSyntaxErrors)
{
    EXPECT_FALSE(json::parse("{\"a\":").has_value());
    EXPECT_TRUE(json::parse("{\"a\":1}").has_value());
    // Well-formed, but 1e400 is beyond the largest double, about 1.8e308.
    EXPECT_FALSE(json::parse("{\"a\":1e400}").has_value());
}

TEST(Json, ParseRefusesANulByteAndAnythingAfterTheValue)
{
    using namespace std::string_literals;
    // Bytes count from 1. {"a":1} takes 7 bytes, so whatever follows directly is byte 8, or byte 9
    // after a space. The s suffix keeps the NUL bytes; a plain literal would end at the first one.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"{\"a\":1}\0{\"a\":2}"s, "The data isn't valid JSON (byte 8)."},
        {"{\"a\":1}\0"s, "The data isn't valid JSON (byte 8)."},
        {"\0{\"a\":1}"s, "The data isn't valid JSON (byte 1)."},
        {"{\"a\":\"x\0y\"}"s, "The data isn't valid JSON (byte 8)."},
        {"{\"a\":1} {\"a\":2}", "The data isn't valid JSON (byte 9)."},
        {"{\"a\":1} x", "The data isn't valid JSON (byte 9)."},
    };
    for (const auto& c : cases) {
        auto r = json::parse(c.text);
        ASSERT_FALSE(r.has_value()) << c.error;
        EXPECT_EQ(r.error().message, c.error);
    }
    EXPECT_TRUE(json::parse("{\"a\":1} \n\t").has_value());
}

#include "CairnWire/WireJSON.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace cairnwire;
using namespace cairnwire::test;

TEST(WireJSON, Base64FollowsTheStandardVectorsAndReadsThemBack)
{
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(WireJSON::base64(bytesOf(plain)), encoded);
        EXPECT_EQ(WireJSON::fromBase64(encoded), bytesOf(plain)) << encoded;
    }
    const Bytes high = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(WireJSON::base64(high), "+/+/");
    EXPECT_EQ(WireJSON::base64url(high), "-_-_");
    EXPECT_EQ(WireJSON::base64url(bytesOf("f")), "Zg");
}

TEST(WireJSON, Base64ReadingRefusesAnythingButPaddedStandardText)
{
    const char* bad[] = {
        "Zg",       // padding left out
        "Zg=",      // short padding
        "Z===",     // too much padding
        "Zg==Zg==", // padding in the middle
        "Zm9v\n",   // white space
        " Zm9v",
        "-_-_", // base64url alphabet
        "Zh==", // unused bits set: not the one form of "f"
        "Zm9=",     "Zm*v",
    };
    for (const char* text : bad)
        EXPECT_FALSE(WireJSON::fromBase64(text).has_value()) << text;
}

TEST(WireJSON, DecodeTakesExactlyOneValue)
{
    EXPECT_TRUE(WireJSON::decode(bytesOf(" {\"a\":1} \n")).has_value());
    using namespace std::string_literals;
    const std::string bad[] = {"",
                               "{}{}",
                               "{} x",
                               "{\"a\":1",
                               "[1,]",
                               "nul",
                               "{\"a\":\"\xff\"}",
                               "{\"a\":1}\0{\"a\":2}"s,
                               "{\"a\":1}\0"s,
                               "{\"a\":1} \0 garbage"s,
                               "\0{\"a\":1}"s,
                               "{\"a\":\"x\0y\"}"s};
    for (const std::string& text : bad) {
        auto r = WireJSON::decode(bytesOf(text));
        ASSERT_FALSE(r.has_value()) << text;
        EXPECT_EQ(r.error().kind, WireError::Kind::decoding);
    }
}

TEST(WireJSON, EncodeWritesWholeNumbersBareAndRefusesNonFinite)
{
    Json j = Json::object();
    j["a"] = WireJSON::number(3.0);
    j["b"] = WireJSON::number(0.25);
    j["c"] = WireJSON::date(wireDateFromMilliseconds(250));
    j["d"] = WireJSON::number(1e300);
    EXPECT_EQ(textOf(*WireJSON::encode(j)), R"({"a":3,"b":0.25,"c":250,"d":1e+300})");

    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        Json nested = Json::object();
        nested["list"] = Json::array({Json::object({{"x", WireJSON::number(bad)}})});
        auto r = WireJSON::encode(nested);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, WireError::Kind::encoding);
    }
    Json notUtf8 = Json::object();
    notUtf8["t"] = std::string("\xff");
    EXPECT_FALSE(WireJSON::encode(notUtf8).has_value());
}

TEST(WireJSON, IntegerReadersRefuseFractionsStringsAndValuesOutOfRange)
{
    struct Case {
        const char* json;
        bool asInt64;
        bool asUInt32;
        bool asUInt16;
    };
    const Case cases[] = {
        {"3", true, true, true},
        {"3.0", true, true, true}, // a whole number written with a fraction
        {"1.5", false, false, false},
        {"\"3\"", false, false, false},
        {"true", false, false, false},
        {"-1", true, false, false},
        {"65536", true, true, false},
        {"4294967295", true, true, false},
        {"4294967296", true, false, false},
        {"9223372036854775807", true, false, false},
        {"9223372036854775808", false, false, false},
        {"-9223372036854775808", true, false, false},
        {"1e300", false, false, false},
    };
    for (const auto& c : cases) {
        const Json object = *WireJSON::decode(bytesOf(std::string("{\"n\":") + c.json + "}"));
        EXPECT_EQ(WireJSON::requireInt(object, "n").has_value(), c.asInt64) << c.json;
        EXPECT_EQ(WireJSON::requireUInt32(object, "n").has_value(), c.asUInt32) << c.json;
        EXPECT_EQ(WireJSON::requireUInt16(object, "n").has_value(), c.asUInt16) << c.json;
    }
}

TEST(WireJSON, NullCountsAsAbsentAndUuidsReadInEitherCase)
{
    const Json object = *WireJSON::decode(bytesOf(
        R"({"n":null,"lower":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","braced":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"})"));
    EXPECT_EQ(*WireJSON::optionalString(object, "n"), std::nullopt);
    EXPECT_FALSE(WireJSON::requireString(object, "n").has_value());
    auto id = WireJSON::requireUuid(object, "lower");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(WireJSON::uuidText(*id), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(WireJSON::requireUuid(object, "braced").has_value());
}

/*
 * Checks the JSON and base64 layer of the wire protocol: what it writes, what it reads back and
 * what it refuses. Base64 is held against known vectors, long inputs and stray characters. decode
 * is compared, document by document, with the standard parser, which has to agree on both the
 * verdict and the value. The tests of the typed readers first decode a small object and then ask
 * for its fields, so they depend on decode working.
 */
#include "CairnWire/WireJSON.h"

#include "CairnWire/SameJson.h"
#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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
    // The 24 bits of these bytes split into the values 62, 63, 62 and 63, the only two values
    // whose characters differ between the standard and the URL alphabet.
    const Bytes high = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(WireJSON::base64(high), "+/+/");
    EXPECT_EQ(WireJSON::base64url(high), "-_-_");
    // The URL form also drops the padding: Zg where the standard form is Zg==.
    EXPECT_EQ(WireJSON::base64url(bytesOf("f")), "Zg");
}

TEST(WireJSON, Base64ReadingRefusesAnythingButPaddedStandardText)
{
    // One byte fills the first character and two bits of the second, which leaves four bits
    // unused. A lenient reader would take Zh== for the same byte as Zg==, and Zm9= likewise for
    // the bytes of Zm8=. Refusing set bits there keeps a single text for each value.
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

// Long texts go a whole quartet at a time: every byte value at every length reads back, and a
// stray character anywhere in an early quartet is refused.
TEST(WireJSON, Base64ReadsLongTextsBackAndRefusesAStrayCharacterAnywhere)
{
    Bytes all(300);
    // 167 is odd, so the first 256 steps give each byte value once, starting 13, 180, 91.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = std::uint8_t(i * 167 + 13);
    // Going up one byte at a time covers all three endings: no padding, one sign and two signs.
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const std::span<const std::uint8_t> bytes(all.data(), length);
        ASSERT_EQ(WireJSON::fromBase64(WireJSON::base64(bytes)), Bytes(bytes.begin(), bytes.end())) << length;
    }
    // 300 bytes divide evenly by three, so this text is 400 characters without padding, and the
    // padding sign is as much a stray as the others. Places 0 to 7 are all those of the first two
    // quartets.
    const std::string good = WireJSON::base64(all);
    for (std::size_t at = 0; at < 8; ++at) {
        for (char stray : {'=', '*', '-', '\n', '\0'}) {
            std::string bad = good;
            bad[at] = stray;
            EXPECT_FALSE(WireJSON::fromBase64(bad).has_value()) << at << " " << int(stray);
        }
    }
}

TEST(WireJSON, DecodeTakesExactlyOneValue)
{
    EXPECT_TRUE(WireJSON::decode(bytesOf(" {\"a\":1} \n")).has_value());
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes and what follows them. Without it the string would end at
    // the first NUL, and a text such as the eighth would shrink to a valid object and be accepted.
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

// Every document reads as the standard parser reads it: accepted or refused alike, and the
// same value down to the kind of each number and the order of keys.
TEST(WireJSON, DecodeReadsWhatTheStandardParserReads)
{
    // The expected verdict is written down for each text and held against the standard parser as
    // well as the reader, so a wrong row shows up as a wrong row.
    struct Case {
        std::string text;
        bool accepted;
    };
    std::vector<Case> cases = {
        // numbers
        {"0", true},
        {"-0", true},
        {"-0.0", true},
        {"18446744073709551615", true}, // the largest unsigned
        {"18446744073709551616", true}, // a double
        {"-9223372036854775808", true},
        {"-9223372036854775809", true}, // a double
        {"123456789012345678901234567890", true},
        {"1.5e-3", true},
        {"1E+5", true},
        {"2.5e-400", true}, // underflows to zero
        {"4.9e-324", true},
        {"1e309", false}, // overflows
        {"-1e309", false},
        {"01", false},
        {"-01", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"1e", false},
        {"1e+", false},
        {"-", false},
        {"0x1", false},
        {"NaN", false},
        {"Infinity", false},
        // strings
        {R"("")", true},
        {R"("a\"b\\c\/d\b\f\n\r\t")", true},
        {R"("\u0041\u00e9\u20AC\uFFFF")", true},
        {R"("\ud83d\ude00")", true},
        {R"("\u0000")", true},
        {"\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\x7f\"", true},
        {R"("\x")", false},
        {R"("\u12")", false},
        {R"("\u12G4")", false},
        {R"("\ud800")", false}, // a high surrogate alone
        {R"("\ud800x")", false},
        {R"("\ud800\u0041")", false},
        {R"("\udc00")", false}, // a low surrogate first
        {"\"\t\"", false},      // a raw control character
        {"\"\x1f\"", false},
        {"\"\xc0\xaf\"", false},         // overlong
        {"\"\xed\xa0\x80\"", false},     // an encoded surrogate
        {"\"\xf4\x90\x80\x80\"", false}, // above U+10FFFF
        {"\"\xe2\x82\"", false},         // cut short
        {"\"\x80\"", false},
        {"\"abc", false},
        // structure
        {"true", true},
        {"\t\r\n null \n", true},
        {" [ 1 , [ ] , { } , false ] ", true},
        {R"({"b":1,"a":2})", true},
        {R"({"a":1,"b":2,"a":3})", true},
        {R"({"a":{"x":1},"a":[2]})", true},
        {"\xEF\xBB\xBF{}", true}, // a byte order mark first
        {" \xEF\xBB\xBF{}", false},
        {"\xEF\xBB{}", false},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", false},
        {"tru", false},
        {"True", false},
        {"[1 2]", false},
        {"[1]x", false},
        {R"({"a":1,})", false},
        {R"({"a" 1})", false},
        {"{a:1}", false},
        {"{'a':1}", false},
        {R"({"a":1}})", false},
        {"[", false},
        {"/* c */ {}", false},
        {" ", false},
    };
    // Past the size where an object indexes its keys, with keys repeated on both sides of it.
    std::string many = "{";
    // i % 30 gives k0 to k29 once and then k0 to k9 again with the values 30 to 39. k3 comes a
    // third time below, so it is seen with 3, then 33, then an empty object.
    for (int i = 0; i < 40; ++i)
        many += fmt::format("\"k{}\":{},", i % 30, i);
    // This is plain text and no format string: the first two braces are an empty object and the
    // last one closes the document.
    many += "\"k3\":{}}";
    cases.push_back({many, true});
    // Strings are skimmed eight bytes at a time: each kind of byte that needs a look, at every
    // place in a word.
    const std::pair<std::string, bool> pieces[] = {{"\\\"", true},      {"\\u00e9", true}, {"\xc3\xa9", true},
                                                   {"\x7f", true},      {" ", true},       {"\x1f", false},
                                                   {"\xe2\x82", false}, {"\x80", false},   {"\"", false}};
    // Offsets 0 to 15 put each piece at every place of two eight-byte words, and the 20 letters
    // after it leave whole words still to skim. The bare quote is refused because it ends the
    // string early and leaves those letters as garbage.
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (const auto& [piece, accepted] : pieces)
            cases.push_back({"\"" + std::string(offset, 'a') + piece + std::string(20, 'b') + "\"", accepted});
    }
    // Deep nesting is read without recursion.
    cases.push_back({std::string(100000, '[') + std::string(100000, ']'), true});
    // One closing bracket short, so the reader must still know its depth at the very end.
    cases.push_back({std::string(100000, '[') + std::string(99999, ']'), false});

    for (const Case& c : cases) {
        // Some texts are 200,000 characters long, so a failure shows only the first 60.
        SCOPED_TRACE(c.text.substr(0, 60));
        // With exceptions off, the parser marks bad input as discarded instead of throwing, which
        // lets accepted and refused texts go through the same checks.
        const Json reference = Json::parse(c.text, nullptr, /*allow_exceptions=*/false);
        ASSERT_EQ(!reference.is_discarded(), c.accepted);
        auto read = WireJSON::decode(bytesOf(c.text));
        ASSERT_EQ(read.has_value(), c.accepted);
        if (read) {
            // The library's own == takes 1 and 1.0 as equal, which would hide a number read as the
            // wrong kind.
            EXPECT_TRUE(sameJson(*read, reference));
        }
    }

    // What the sameness above means, spelled out.
    EXPECT_EQ(WireJSON::decode(bytesOf(R"({"a":1,"b":2,"a":3})"))->dump(), R"({"a":3,"b":2})");
    // The sign decides the kind: -0 stays a signed integer although its value is 0, and plain 0 is
    // unsigned. The last number is one past the largest unsigned 64-bit value, so it becomes a
    // double.
    EXPECT_TRUE(WireJSON::decode(bytesOf("-0"))->is_number_integer());
    EXPECT_TRUE(WireJSON::decode(bytesOf("0"))->is_number_unsigned());
    EXPECT_TRUE(WireJSON::decode(bytesOf("18446744073709551616"))->is_number_float());
}

TEST(WireJSON, EncodeWritesWholeNumbersBareAndRefusesNonFinite)
{
    Json j = Json::object();
    j["a"] = WireJSON::number(3.0);
    j["b"] = WireJSON::number(0.25);
    j["c"] = WireJSON::date(wireDateFromMilliseconds(250));
    j["d"] = WireJSON::number(1e300);
    // 3.0 is written as 3 without a fraction, and the date as its count of milliseconds. 1e300 is
    // whole too, but no 64-bit integer can hold it, so it stays a double.
    EXPECT_EQ(textOf(*WireJSON::encode(j)), R"({"a":3,"b":0.25,"c":250,"d":1e+300})");

    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        Json nested = Json::object();
        // The bad number sits in an object in an array in an object, so encode must find it at any
        // depth. Left to itself the library would write null in its place, and the peer would get
        // a changed value.
        nested["list"] = Json::array({Json::object({{"x", WireJSON::number(bad)}})});
        auto r = WireJSON::encode(nested);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, WireError::Kind::encoding);
    }
    Json notUtf8 = Json::object();
    // The byte 0xff never occurs in UTF-8, and the failure must come back as a result without a
    // value, not as an exception.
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
    // The large values sit on the limits: 65536 is one past 16 bits, 4294967296 one past 32 bits
    // and 9223372036854775808 one past the signed 64-bit range. 1e300 is a whole number, so it has
    // to be refused by range and not for having a fraction.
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
    // The reader succeeds and hands back an empty optional: a null is no error when the field may
    // be missing, but it is one for requireString.
    EXPECT_EQ(*WireJSON::optionalString(object, "n"), std::nullopt);
    EXPECT_FALSE(WireJSON::requireString(object, "n").has_value());
    auto id = WireJSON::requireUuid(object, "lower");
    ASSERT_TRUE(id.has_value());
    // The text is written in upper case whatever case was read, so an id has one form on the wire.
    EXPECT_EQ(WireJSON::uuidText(*id), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // QUuid itself accepts braces, so the reader has to refuse them on its own.
    EXPECT_FALSE(WireJSON::requireUuid(object, "braced").has_value());
}

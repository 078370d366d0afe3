/*
 * Fixes the exact JSON text of the wire frames and how decode treats text it does not know or
 * cannot read. One test encodes a table of frames, compares the text and decodes it back to an
 * equal frame. The others give decode hand-written JSON, with extra keys that it must ignore or
 * with faults that it must report as decoding errors.
 */
#include "CairnWire/WireFrame.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace cairnwire;
using namespace cairnwire::test;
using F = WireFrame;

TEST(WireFrame, EveryCaseIsWrittenExactlyAndReadsBackEqual)
{
    const Bytes key(32, 0xab);
    // Three bytes of 0xab encode as q6ur, so 32 bytes give ten such groups and q6s= for the last
    // two bytes, 44 characters in all.
    const std::string keyText = "q6urq6urq6urq6urq6urq6urq6urq6urq6urq6urq6s=";
    // An optional field without a value is left out rather than written as null, as in the empty
    // invite, while an empty box still writes its key with an empty string.
    const std::pair<WireFrame, std::string> cases[] = {
        {F{F::Pair{key, "Anna's iPhone", Bytes{1, 2}}},
         R"({"pair":{"phoneKey":")" + keyText + R"(","phoneName":"Anna's iPhone","proof":"AQI="}})"},
        {F{F::Paired{true, {}}}, R"({"paired":{"ok":true}})"},
        {F{F::Paired{false, "That invite was already used."}},
         R"({"paired":{"ok":false,"reason":"That invite was already used."}})"},
        {F{F::Hello{key, Bytes(32, 0)}},
         R"({"hello":{"phoneKey":")" + keyText + R"(","ephemeral":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}})"},
        {F{F::Welcome{key}}, R"({"welcome":{"ephemeral":")" + keyText + R"("}})"},
        {F{F::Rejected{"Bad key"}}, R"({"rejected":{"reason":"Bad key"}})"},
        {F{F::Box{Bytes{0, 0, 0, 0, 0, 0, 0, 1, 0xfe}}}, R"({"box":{"_0":"AAAAAAAAAAH+"}})"},
        {F{F::Box{}}, R"({"box":{"_0":""}})"},
        {F{F::InviteRequest{"ab2c-d3ef"}}, R"({"inviteRequest":{"code":"ab2c-d3ef"}})"},
        {F{F::Invite{"orvane://pair?d=e30", {}}}, R"({"invite":{"url":"orvane://pair?d=e30"}})"},
        {F{F::Invite{{}, "That code doesn't match."}}, R"({"invite":{"reason":"That code doesn't match."}})"},
        {F{F::Invite{}}, R"({"invite":{}})"},
    };
    std::set<std::size_t> seen;
    for (const auto& [frame, expected] : cases) {
        seen.insert(frame.value.index());
        auto bytes = frame.encoded();
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(textOf(*bytes), expected);
        auto back = WireFrame::decode(*bytes);
        ASSERT_TRUE(back.has_value()) << expected << ": " << back.error().message;
        EXPECT_EQ(*back, frame);
    }
    // The set holds the variant index of each frame tried, so a new frame case without a row in
    // the table fails here.
    EXPECT_EQ(seen.size(), std::variant_size_v<WireFrame::Case>);
}

TEST(WireFrame, UnknownKeysAreIgnored)
{
    // One extra key stands beside the frame case and one inside it. The fields also come in the
    // other order, so they have to be matched by name: Ag== is byte 2 and belongs to phoneKey.
    auto f = WireFrame::decode(bytesOf(R"({"v":2,"hello":{"ephemeral":"AQ==","phoneKey":"Ag==","name":"x"}})"));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(*f, (F{F::Hello{Bytes{2}, Bytes{1}}}));
}

TEST(WireFrame, MalformedInputFailsWithAClearError)
{
    const std::string oneKey = "Invalid number of keys found, expected one.";
    // The second string is the exact message expected, and an empty one means that only the error
    // kind is checked. Case names are matched letter for letter, so Hello counts as no known key,
    // and two known keys in one object fail the same way.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"Hello":{"phoneKey":"AQ==","ephemeral":"AQ=="}})", oneKey},
        {R"({"box":{"_0":"AQ=="},"welcome":{"ephemeral":"AQ=="}})", oneKey},
        {R"({"status":{}})", oneKey}, // a message case is no frame case
        {R"({"box":{"_0":"AQ="}})", ""},
        {R"({"box":{"_0":"AQ"}})", ""},
        {R"({"box":{"_0":"!!!!"}})", ""},
        {R"({"box":{}})", ""},
        {R"({"box":{"_0":null}})", ""},
        {R"({"box":{"_0":[1]}})", ""},
        {R"({"box":"AQ=="})", ""},
        {R"({"paired":{"reason":"no"}})", ""},
        {R"({"rejected":{}})", ""},
        {R"({"box":{"_0":"AQ=="}}{"box":{"_0":"AQ=="}})", ""},
        {R"({"box":{"_0":"AQ=="}} ok)", ""},
        {R"({"box":{"_0":"AQ==")", ""},
        {"", ""},
    };
    for (const auto& [text, message] : cases) {
        auto f = WireFrame::decode(bytesOf(text));
        ASSERT_FALSE(f.has_value()) << text;
        EXPECT_EQ(f.error().kind, WireError::Kind::decoding);
        if (!message.empty()) {
            EXPECT_EQ(f.error().message, message) << text;
        }
    }
}

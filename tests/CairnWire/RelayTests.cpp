/*
 * Tests the two things exchanged with a relay: the JSON hello that names a role and a room, and
 * the binary envelope around each payload. An envelope is one type byte, 16 bytes of peer id and
 * then the payload, with no length field. Both directions are checked, along with the input each
 * must refuse.
 */
#include "CairnWire/Relay.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

using namespace cairnwire;
using namespace cairnwire::test;

TEST(Relay, HelloIsTheExactCompactObject)
{
    const Bytes secret(32, 0xfb);
    const std::string hello = Relay::helloMessage("mac", secret);
    EXPECT_EQ(hello, R"({"v":1,"role":"mac","room":"-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_v7-_s"})");
    // A 32-byte secret takes 43 characters without padding, and the rest of the object takes 30.
    EXPECT_EQ(hello.size(), 73u);
    for (int i = 0; i < 20; ++i) {
        const Bytes fresh = Relay::newRoomSecret();
        ASSERT_EQ(fresh.size(), 32u);
        const std::string text = Relay::helloMessage("mac", fresh);
        EXPECT_EQ(text.size(), 73u);
        const std::string room = text.substr(text.find("\"room\":\"") + 8);
        EXPECT_EQ(room.find_first_of("+/="), std::string::npos) << room;
    }
    // A role that would break the object is written as a JSON string.
    EXPECT_EQ(Relay::helloMessage("a\"b", Bytes{1}), R"({"v":1,"role":"a\"b","room":"AQ"})");
}

TEST(Relay, EnvelopesRoundTripAndMalformedOnesAreDropped)
{
    const Bytes peer = fromHex("00112233445566778899aabbccddeeff");
    const std::pair<Relay::EnvelopeType, Bytes> cases[] = {
        {Relay::EnvelopeType::data, bytesOf(R"({"box":{"_0":"AQ=="}})")},
        {Relay::EnvelopeType::data, Bytes{}},
        {Relay::EnvelopeType::joined, Bytes{}},
        {Relay::EnvelopeType::left, Bytes{}},
    };
    for (const auto& [type, payload] : cases) {
        auto bytes = Relay::envelope(type, peer, payload);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->size(), 17 + payload.size());
        EXPECT_EQ((*bytes)[0], std::uint8_t(type));
        EXPECT_EQ(Relay::parseEnvelope(*bytes), (Relay::Envelope{type, peer, payload}));
    }

    // One type byte and a 16-byte peer id make the shortest envelope that parses; one byte less is
    // dropped.
    Bytes seventeen(17, 0);
    seventeen[0] = 1;
    auto empty = Relay::parseEnvelope(seventeen);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->type, Relay::EnvelopeType::data);
    EXPECT_TRUE(empty->payload.empty());

    Bytes sixteen(16, 0);
    sixteen[0] = 1;
    Bytes type0 = seventeen, type4 = seventeen, type255 = seventeen;
    type0[0] = 0;
    type4[0] = 4;
    type255[0] = 255;
    for (const Bytes& bad : {sixteen, Bytes{}, type0, type4, type255})
        EXPECT_FALSE(Relay::parseEnvelope(bad).has_value());

    // A wrong id length has to be refused when writing, because the reader can't notice it. A
    // 15-byte id with this one-byte payload would total 17 bytes and parse as a different peer
    // with an empty payload.
    for (std::size_t length : {0u, 15u, 17u}) {
        auto r = Relay::envelope(Relay::EnvelopeType::data, Bytes(length, 1), Bytes{1});
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, WireError::Kind::invalidInput);
    }
}

/*
 * Tests the two ways of pairing: an invite carried in a link, and a short typed code. An invite is
 * turned into JSON, then into base64url behind the link prefix, and fromUrl has to undo both
 * layers. The code tests cover cleaning up typed input, checking it, grouping it for display and
 * drawing it without bias. The helpers supply a full invite and links around hand-written JSON.
 */
#include "CairnWire/PairingCode.h"
#include "CairnWire/PairingInvite.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <set>

using namespace cairnwire;
using namespace cairnwire::test;

namespace {

// The relay address and the room secret are set together or not at all, which gives the tests both
// shapes of an invite. The secret's byte 0x3e also puts a "+" in plain base64, as three of them
// encode to "Pj4+".
PairingInvite sampleInvite(bool relay)
{
    PairingInvite invite;
    invite.macName = "Stage Mac";
    invite.serviceName = "Orvane Stage Mac";
    invite.hosts = {"192.168.1.20", "10.0.0.5"};
    invite.port = 49152;
    invite.macKey = Bytes(32, 0xfb); // Base64 with "+" and "/", so base64url has work to do
    invite.token = Bytes(16, 0xff);
    if (relay) {
        invite.relayURL = "wss://relay.example.org:4005/ovn-relay";
        invite.roomSecret = Bytes(32, 0x3e);
    }
    return invite;
}

// Encodes the text properly whatever it says, so a refused link fails because of its JSON and not
// because of its encoding.
std::string linkFor(const std::string& jsonText)
{
    return "orvane://pair?d=" + WireJSON::base64url(bytesOf(jsonText));
}

} // namespace

TEST(PairingInvite, LinkRoundTripsWithAndWithoutRelay)
{
    for (bool relay : {false, true}) {
        const PairingInvite invite = sampleInvite(relay);
        const std::string link = invite.url();
        ASSERT_TRUE(link.starts_with("orvane://pair?d="));
        // The prefix is 16 characters long, so the search starts at the value. Finding nothing
        // outside the set also shows that the link carries no "=" padding.
        EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 16),
                  std::string::npos);
        auto back = PairingInvite::fromUrl(link);
        ASSERT_TRUE(back.has_value()) << link;
        EXPECT_EQ(*back, invite);
    }
}

TEST(PairingInvite, JsonFormHasEveryKeyAndLeavesOutAbsentRelay)
{
    // Key order is part of the comparison. The byte fields inside the JSON use plain base64 with
    // padding; only the outer layer of the link is base64url.
    EXPECT_EQ(
        textOf(*WireJSON::encode(sampleInvite(false).toJson())),
        R"({"version":1,"macName":"Stage Mac","serviceName":"Orvane Stage Mac","hosts":["192.168.1.20","10.0.0.5"],)"
        R"("port":49152,"macKey":"+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/v7+/s=","token":"/////////////////////w=="})");
}

TEST(PairingInvite, ParsingLooksOnlyAtTheSchemeAndTheFirstDItem)
{
    const std::string good = sampleInvite(true).url();
    const std::string d = good.substr(good.find("d=") + 2);
    // Parsing accepts this although its version is 7, its host list is empty and its key and token
    // are one byte each, so a caller can't rely on fromUrl for those checks.
    const std::string minimal =
        R"({"version":7,"macName":"M","serviceName":"S","hosts":[],"port":1,"macKey":"AQ==","token":"Ag==","relayURL":null})";
    struct Case {
        std::string link;
        bool parses;
    };
    // Host, path and other query items are ignored, but the scheme must match in lower case. The
    // value "AAAA" decodes to three zero bytes, which is no JSON: it does no harm as the second d
    // item and fails the link as the first. Port 70000 is beyond 16 bits, and the key "AQ" lacks
    // the padding that is required inside the JSON.
    const Case cases[] = {
        {good, true},
        {"orvane://elsewhere/some/path?x=1&d=" + d + "&d=AAAA", true},
        {"orvane:pair?d=" + d, true},
        {linkFor(minimal), true},
        {"ORVANE://pair?d=" + d, false},
        {"Orvane://pair?d=" + d, false},
        {"https://pair?d=" + d, false},
        {"//pair?d=" + d, false},
        {"orvane://pair", false},
        {"orvane://pair?e=" + d, false},
        {"orvane://pair?d", false},
        {"orvane://pair?d=", false},
        {"orvane://pair?d=AAAA&d=" + d, false}, // only the first counts
        {"orvane://pair?d=" + d + "*", false},
        {linkFor(R"({"version":1,"macName":"M","serviceName":"S","hosts":[],"port":1,"macKey":"AQ=="})"), false},
        {linkFor(
             R"({"version":1,"macName":"M","serviceName":"S","hosts":[],"port":70000,"macKey":"AQ==","token":"Ag=="})"),
         false},
        {linkFor(
             R"({"version":1,"macName":"M","serviceName":"S","hosts":[1],"port":1,"macKey":"AQ==","token":"Ag=="})"),
         false},
        {linkFor(R"({"version":1,"macName":"M","serviceName":"S","hosts":[],"port":1,"macKey":"AQ","token":"Ag=="})"),
         false},
        {linkFor(minimal) + "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PairingInvite::fromUrl(c.link).has_value(), c.parses) << c.link;

    // A null relayURL and a roomSecret that isn't there both end up as an unset optional.
    auto minimalInvite = PairingInvite::fromUrl(linkFor(minimal));
    ASSERT_TRUE(minimalInvite.has_value());
    EXPECT_EQ(minimalInvite->version, 7);
    EXPECT_FALSE(minimalInvite->relayURL.has_value());
    EXPECT_FALSE(minimalInvite->roomSecret.has_value());
}

TEST(PairingInvite, PaddedLinkValueStillParses)
{
    // Values that keep their "=" padding (one and two characters): the parser only pads up to
    // a multiple of four.
    std::set<std::size_t> paddings;
    // Each name is one byte longer than the one before, so the JSON length passes through all
    // three remainders of division by 3, and with them all three amounts of padding.
    for (const char* name : {"M", "Mx", "Mxy"}) {
        PairingInvite invite = sampleInvite(false);
        invite.macName = name;
        std::string value = WireJSON::base64(*WireJSON::encode(invite.toJson()));
        // Counts the trailing "=" signs: for "AQ==" that is 4 - 1 - 1 = 2.
        paddings.insert(value.size() - value.find_last_not_of('=') - 1);
        for (char& c : value)
            c = c == '+' ? '-' : c == '/' ? '_' : c;
        EXPECT_EQ(PairingInvite::fromUrl("orvane://pair?d=" + value), invite) << value;
    }
    // Guards the test itself: without it, a change to the sample invite could leave a padding
    // length untried unnoticed.
    EXPECT_EQ(paddings, (std::set<std::size_t>{0, 1, 2}));
}

TEST(PairingCode, NormalizeValidateAndFormat)
{
    struct Case {
        const char* typed;
        const char* normalized;
        bool valid;
    };
    // Normalizing raises the case and drops spaces and punctuation, but keeps letters and digits
    // that a code can't contain. A mistyped character therefore makes the code invalid instead of
    // silently shortening it. isValid normalizes by itself, as the first rows show.
    const Case cases[] = {
        {"ab2c-d3ef", "AB2CD3EF", true},
        {" ab2c d3ef ", "AB2CD3EF", true},
        {"AB2C.D3EF!", "AB2CD3EF", true},
        {"AB2CD3E", "AB2CD3E", false},     // 7
        {"AB2CD3EFG", "AB2CD3EFG", false}, // 9
        {"AB2CD3EI", "AB2CD3EI", false},
        {"AB2CD3EL", "AB2CD3EL", false},
        {"AB2CD3EO", "AB2CD3EO", false},
        {"AB2CD3E0", "AB2CD3E0", false},
        {"AB2CD3E1", "AB2CD3E1", false},
        {"ab2cd3é9", "AB2CD3É9", false}, // a letter, kept, but not in the alphabet
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PairingCode::normalized(c.typed), c.normalized) << c.typed;
        EXPECT_EQ(PairingCode::isValid(c.typed), c.valid) << c.typed;
    }
    // Formatting only places the dash: it doesn't add a second one, change the case or split a
    // short text.
    EXPECT_EQ(PairingCode::formatted("AB2CD3EF"), "AB2C-D3EF");
    EXPECT_EQ(PairingCode::formatted("AB2C-D3EF"), "AB2C-D3EF");
    EXPECT_EQ(PairingCode::formatted("ab2cd3ef"), "ab2c-d3ef");
    EXPECT_EQ(PairingCode::formatted("ABC"), "ABC");
}

TEST(PairingCode, DrawsByMultiplyAndRejectAndCoversTheAlphabetEvenly)
{
    // Draws whose low half of x * 31 is below 16 are biased and must be drawn again.
    std::deque<std::uint64_t> draws = {0,
                                       15,
                                       1,
                                       0xFFFFFFFFFFFFFFFFull,
                                       0x8000000000000000ull,
                                       0x0842108421084211ull,
                                       0x1000000000000000ull,
                                       0x4000000000000000ull,
                                       0x2000000000000000ull,
                                       0xC000000000000000ull};
    // 0 -> low half 0, drawn again; 0x0842108421084211 * 31 = 2^64 + 15, drawn again too.
    const std::string code = PairingCode::generate([&] {
        // The value is copied before pop_front, which destroys the element that front refers to.
        const auto v = draws.front();
        draws.pop_front();
        return v;
    });
    // The upper half of x * 31 is the index into the alphabet. 15 and 1 give index 0, "2"; the
    // largest value gives 30, "Z"; 0x8000000000000000 gives 15 from 15.5, "H". The limit of 16 is
    // 2^64 mod 31.
    EXPECT_EQ(code, "22ZH395S");
    // Ten draws for eight characters: the two biased ones must each cost exactly one more draw.
    EXPECT_TRUE(draws.empty());

    constexpr int kCodes = 4000;
    std::array<std::array<int, 31>, 8> counts{};
    for (int i = 0; i < kCodes; ++i) {
        const std::string c = PairingCode::generate();
        // Stops the test before a character outside the alphabet can be used as an index, since
        // find would return npos for it.
        ASSERT_TRUE(PairingCode::isValid(c)) << c;
        for (std::size_t p = 0; p < 8; ++p)
            ++counts[p][PairingCode::alphabet.find(c[p])];
    }
    // Expected 129 per cell; these bounds lie more than six standard deviations out.
    for (const auto& position : counts)
        for (int n : position) {
            EXPECT_GT(n, 60);
            EXPECT_LT(n, 200);
        }
}

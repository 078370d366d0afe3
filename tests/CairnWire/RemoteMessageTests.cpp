/*
 * Pins the JSON form of the remote control messages and the sample format of live audio. A message
 * is a variant written as an object with one key, the name of its case, which holds that case's
 * fields. One table of examples drives both writing and reading, and further tables cover
 * tolerated variations and input that must fail. The audio tests check the conversion between
 * float samples and 16-bit little-endian bytes in each direction.
 */
#include "CairnWire/LiveAudio.h"
#include "CairnWire/RemoteMessage.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace cairnwire;
using namespace cairnwire::test;
using M = RemoteMessage;

namespace {

// Parsed from lower case, while the expected JSON uses the upper-case text below, so the examples
// also pin the letter case in which ids are written.
const QUuid kId = QUuid::fromString(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
constexpr const char* kIdText = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// Puts the id in place of each "$ID". The loop ends because the inserted text doesn't contain the
// marker itself.
std::string json(const char* text)
{
    std::string out = text;
    for (std::size_t at; (at = out.find("$ID")) != std::string::npos;)
        out.replace(at, 3, kIdText);
    return out;
}

// Sets every optional field, so the tests can also change a nested one without checking for it
// first. The fractions .5 and .25 are exact in binary, which keeps the expected text free of
// rounding.
RemoteStatus fullStatus()
{
    return RemoteStatus{"Front of House",
                        true,
                        false,
                        true,
                        "Gates open",
                        "Raffle",
                        wireDateFromMilliseconds(1700000000250.5),
                        -6.5,
                        SequenceStatus{"Opening", 0, 3, "Welcome", true, 12.25},
                        ModeControl{true}};
}

struct Example {
    RemoteMessage message;
    std::string json;
};

std::vector<Example> everyCase()
{
    // Fields without a name of their own are written as "_0". An unset optional leaves its key
    // out, whereas an empty string such as the second button's subtitle is written. A whole
    // duration is written as 30 and not 30.0, a pin stays text so that "0042" keeps its zeros, and
    // bytes become padded base64: 00 fb ff gives "APv/".
    return {
        {M{M::Status{RemoteStatus{"Mac", false, true, false, {}, {}, {}, {}, {}, {}}}},
         json(R"({"status":{"_0":{"macName":"Mac","armed":false,"held":true,"outputMissing":false}}})")},
        {M{M::Status{fullStatus()}},
         json(
             R"({"status":{"_0":{"macName":"Front of House","armed":true,"held":false,"outputMissing":true,)"
             R"("onAirTitle":"Gates open","nextCueTitle":"Raffle","nextCueAt":1700000000250.5,"feedbackMarginDB":-6.5,)"
             R"("sequence":{"title":"Opening","step":0,"count":3,"stepTitle":"Welcome","waitingForGo":true,"secondsLeft":12.25},)"
             R"("mode":{"standbyNeedsCode":true}}}})")},
        {M{M::Board{{BoardButton{1, "Gates", 12.5, "Chime · 0:12"}, BoardButton{9, "Close", 30, ""}}}},
         json(R"({"board":{"_0":[{"slot":1,"title":"Gates","duration":12.5,"subtitle":"Chime · 0:12"},)"
              R"({"slot":9,"title":"Close","duration":30,"subtitle":""}]}})")},
        {M{M::Board{}}, json(R"({"board":{"_0":[]}})")},
        {M{M::Result{kId, true, {}}}, json(R"({"result":{"requestID":"$ID","ok":true}})")},
        {M{M::Result{kId, false, "Clips are limited to 2 minutes."}},
         json(R"({"result":{"requestID":"$ID","ok":false,"message":"Clips are limited to 2 minutes."}})")},
        {M{M::Pong{wireDateFromMilliseconds(250)}}, json(R"({"pong":{"sentAt":250}})")},
        {M{M::LiveState{true, {}}}, json(R"({"liveState":{"open":true}})")},
        {M{M::LiveState{false, "No audio from the phone for 0.6 s (network)"}},
         json(R"j({"liveState":{"open":false,"reason":"No audio from the phone for 0.6 s (network)"}})j")},
        {M{M::RequestBoard{}}, json(R"({"requestBoard":{}})")},
        {M{M::Play{4, kId}}, json(R"({"play":{"slot":4,"requestID":"$ID"}})")},
        {M{M::PlayEmergency{2, "0042", kId}}, json(R"({"playEmergency":{"slot":2,"pin":"0042","requestID":"$ID"}})")},
        {M{M::StopAll{kId}}, json(R"({"stopAll":{"requestID":"$ID"}})")},
        {M{M::Hold{true, kId}}, json(R"({"hold":{"_0":true,"requestID":"$ID"}})")},
        {M{M::TalkClip{{0x00, 0xfb, 0xff}, kId}}, json(R"({"talkClip":{"audio":"APv/","requestID":"$ID"}})")},
        {M{M::Ping{wireDateFromMilliseconds(1700000000000)}}, json(R"({"ping":{"sentAt":1700000000000}})")},
        {M{M::LiveStart{kId}}, json(R"({"liveStart":{"requestID":"$ID"}})")},
        {M{M::LiveAudio{4294967295u, {1, 2, 3, 4}}}, json(R"({"liveAudio":{"seq":4294967295,"pcm":"AQIDBA=="}})")},
        {M{M::LiveStop{}}, json(R"({"liveStop":{}})")},
        {M{M::Go{kId}}, json(R"({"go":{"requestID":"$ID"}})")},
        {M{M::NextStep{kId}}, json(R"({"nextStep":{"requestID":"$ID"}})")},
        {M{M::SetLive{false, "1234", kId}}, json(R"({"setLive":{"_0":false,"code":"1234","requestID":"$ID"}})")},
        {M{M::SetLive{true, {}, kId}}, json(R"({"setLive":{"_0":true,"requestID":"$ID"}})")},
    };
}

} // namespace

TEST(RemoteMessage, EveryCaseIsWrittenExactlyAndReadsBackEqual)
{
    // Collects the variant index of each example. Status appears more than once but counts once,
    // since this is a set.
    std::set<std::size_t> seen;
    for (const auto& [message, expected] : everyCase()) {
        seen.insert(message.value.index());
        auto bytes = message.encoded();
        ASSERT_TRUE(bytes.has_value()) << expected;
        EXPECT_EQ(textOf(*bytes), expected);
        auto back = RemoteMessage::decode(*bytes);
        ASSERT_TRUE(back.has_value()) << expected << ": " << back.error().message;
        EXPECT_EQ(*back, message) << expected;
    }
    // Fails as soon as a case is added to the variant without an example in the table, so a new
    // message can't go untested.
    EXPECT_EQ(seen.size(), std::variant_size_v<RemoteMessage::Case>);
}

TEST(RemoteMessage, ReadingIgnoresUnknownKeysKeyOrderAndTreatsNullAsAbsent)
{
    // An unknown key beside the case name is skipped, so the rule of exactly one key counts only
    // the names that are known. Ids are also read in lower case, and 3.0 is accepted as the whole
    // number 3.
    const std::pair<std::string, RemoteMessage> cases[] = {
        {json(R"({"x":1,"requestBoard":{"anything":[1,2]}})"), M{M::RequestBoard{}}},
        {json(R"({"liveStop":{"_0":null}})"), M{M::LiveStop{}}},
        {json(R"({"result":{"message":null,"ok":true,"requestID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","extra":{}}})"),
         M{M::Result{kId, true, {}}}},
        {json(
             R"({"status":{"_0":{"held":false,"armed":true,"outputMissing":false,"macName":"M","sequence":null,"mode":null,"nextCueAt":null}}})"),
         M{M::Status{RemoteStatus{"M", true, false, false, {}, {}, {}, {}, {}, {}}}}},
        {json(R"({"play":{"slot":3.0,"requestID":"$ID"}})"), M{M::Play{3, kId}}},
        {json(R"({"setLive":{"requestID":"$ID","code":null,"_0":true}})"), M{M::SetLive{true, {}, kId}}},
    };
    for (const auto& [text, expected] : cases) {
        auto m = RemoteMessage::decode(bytesOf(text));
        ASSERT_TRUE(m.has_value()) << text << ": " << m.error().message;
        EXPECT_EQ(*m, expected) << text;
    }
}

TEST(RemoteMessage, MalformedInputFailsWithAClearError)
{
    const std::string oneKey = "Invalid number of keys found, expected one.";
    struct Case {
        std::string json;
        std::string message; // empty: any decoding error
    };
    // The first four rows have no known case name or two of them; names are matched with their
    // case, so "Play" is unknown. The rest name one case, or none at all, and are wrong in shape,
    // type or range. The seq values -1 and 4294967296 lie just outside an unsigned 32-bit number,
    // whose largest value the examples above do accept.
    const Case cases[] = {
        {R"({})", oneKey},
        {R"({"Play":{"slot":1,"requestID":"$ID"}})", oneKey},
        {R"({"selfDestruct":{}})", oneKey}, // a case of a newer peer
        {R"({"liveStop":{},"go":{"requestID":"$ID"}})", oneKey},
        {R"([{"liveStop":{}}])", ""},
        {R"("liveStop")", ""},
        {R"({"liveStop":null})", ""},
        {R"({"requestBoard":3})", ""},
        {R"({"requestBoard":[]})", ""},
        {R"({"play":{"requestID":"$ID"}})", ""},
        {R"({"play":{"slot":null,"requestID":"$ID"}})", ""},
        {R"({"play":{"slot":1.5,"requestID":"$ID"}})", ""},
        {R"({"play":{"slot":"1","requestID":"$ID"}})", ""},
        {R"({"play":{"slot":1,"requestID":"not-a-uuid"}})", ""},
        {R"({"hold":{"_0":"true","requestID":"$ID"}})", ""},
        {R"({"liveAudio":{"seq":-1,"pcm":""}})", ""},
        {R"({"liveAudio":{"seq":4294967296,"pcm":""}})", ""},
        {R"({"liveAudio":{"seq":1,"pcm":"AQID"}} trailing)", ""},
        {R"({"talkClip":{"audio":"AQIDBA","requestID":"$ID"}})", ""},                   // unpadded
        {R"({"status":{"_0":{"armed":true,"held":false,"outputMissing":false}}})", ""}, // no macName
        {R"({"status":{"_0":{"macName":"M","armed":true,"held":false,"outputMissing":false,"sequence":{"title":"S"}}}})",
         ""},
        {R"({"board":{"_0":[{"slot":1,"title":"T","duration":"long","subtitle":""}]}})", ""},
        {R"({"pong":{"sentAt":"yesterday"}})", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The ids must be filled in here; otherwise the rows that use one would fail on the marker
        // and not on the fault they are meant to show.
        const std::string text = json(c.json.c_str());
        auto m = RemoteMessage::decode(bytesOf(text));
        ASSERT_FALSE(m.has_value()) << text;
        EXPECT_EQ(m.error().kind, WireError::Kind::decoding) << text;
        EXPECT_FALSE(m.error().message.empty());
        // Only the wording for the number of keys is fixed. Elsewhere the kind of error counts,
        // and that some message is given.
        if (!c.message.empty()) {
            EXPECT_EQ(m.error().message, c.message) << text;
        }
    }
}

// JSON has no way to write infinity or NaN, so encoding has to report an error. The bad value is
// placed at different depths: in a status field, in its nested sequence, in a list element and in
// a date.
TEST(RemoteMessage, NonFiniteNumbersCannotBeWritten)
{
    const double inf = std::numeric_limits<double>::infinity();
    RemoteStatus margin = fullStatus();
    margin.feedbackMarginDB = inf;
    RemoteStatus seconds = fullStatus();
    seconds.sequence->secondsLeft = std::nan("");
    const RemoteMessage bad[] = {
        M{M::Status{margin}},
        M{M::Status{seconds}},
        M{M::Board{{BoardButton{1, "T", -inf, ""}}}},
        M{M::Ping{wireDateFromMilliseconds(inf)}},
    };
    for (const auto& m : bad) {
        auto r = m.encoded();
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().kind, WireError::Kind::encoding);
    }
}

TEST(LiveAudio, EncodeClampsScalesAndTruncates)
{
    const float samples[] = {0.0f,
                             0.5f,
                             1.0f,
                             2.0f,
                             -1.0f,
                             -2.0f,
                             -0.5f,
                             std::nanf(""),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    // Samples are limited to -1 to 1, multiplied by 32767 and cut toward zero: 0.5 gives 16383.5
    // and so 16383, and -0.5 gives -16383, not -16384. The lowest value is therefore -32767;
    // -32768 is not produced. NaN comes out as full positive scale.
    const std::int16_t expected[] = {0, 16383, 32767, 32767, -32767, -32767, -16383, 32767, 32767, -32767};
    const Bytes bytes = LiveAudio::encode(samples);
    ASSERT_EQ(bytes.size(), 2 * std::size(samples));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // The low byte comes first. For -32767 the bytes are 01 80, which combine to 0x8001, or
        // 32769, and the cast turns that into the negative value.
        const auto value = std::int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        EXPECT_EQ(value, expected[i]) << "sample " << i;
    }
}

TEST(LiveAudio, DecodeReadsLittleEndianPairsAndIgnoresAnOddByte)
{
    EXPECT_EQ(LiveAudio::decode(Bytes{0xff, 0x7f}), std::vector<float>{1.0f});
    // The decoder also divides by 32767 and doesn't limit the result, so -32768, which the encoder
    // doesn't write, lands slightly below -1. Code that uses the samples must allow for that.
    EXPECT_EQ(LiveAudio::decode(Bytes{0x00, 0x80}), std::vector<float>{-32768.0f / 32767.0f});
    // The third byte has no partner and is dropped, and a single byte gives no samples at all.
    EXPECT_EQ(LiveAudio::decode(Bytes{0x00, 0x00, 0x07}), std::vector<float>{0.0f});
    EXPECT_TRUE(LiveAudio::decode(Bytes{0x07}).empty());
    EXPECT_TRUE(LiveAudio::decode(Bytes{}).empty());

    // Cutting toward zero loses less than one step of 1/32767. For example, 0.25 becomes 8191.75,
    // is stored as 8191 and reads back as about 0.24998.
    const float round[] = {0.25f, -0.75f, 0.999f};
    const auto back = LiveAudio::decode(LiveAudio::encode(round));
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], round[i], 1.0 / 32767);
}

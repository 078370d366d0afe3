/*
 * Runs the two ends of an encrypted session against each other and checks the derived keys, the
 * layout of a sealed box, the refusal of replays and the counters. fixedPair builds a mac and a
 * phone session from the same four fixed private keys, so what one seals the other can open.
 * sealedBytes takes a message through seal and returns the raw box, which a test opens as it is or
 * alters first. A session keeps state between calls: a seal raises its send counter, and open
 * accepts only a counter above the last accepted one, so the order of calls in a test matters.
 * Where a test needs certain keys or counters, it uses fromKeys instead.
 */
#include "CairnWire/Crypto.h"
#include "CairnWire/SecureSession.h"

#include "CairnWire/WireTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>

using namespace cairnwire;
using namespace cairnwire::test;
using M = RemoteMessage;

namespace {

// Fixed keys: every byte of each private key the same. Derived values were computed once with
// an independent implementation and are kept here as constants.
PrivateKey key(std::uint8_t fill)
{
    return *PrivateKey::fromRaw(Bytes(32, fill));
}

struct Pair {
    std::unique_ptr<SecureSession> mac;
    std::unique_ptr<SecureSession> phone;
};

// Each side gets its own two private keys and only the public halves of the other's. The arguments
// mirror each other: swapping static and ephemeral on one side alone would leave the two ends with
// different keys.
Pair fixedPair()
{
    const PrivateKey macStatic = key(0x11), macEphemeral = key(0x22), phoneStatic = key(0x33),
                     phoneEphemeral = key(0x44);
    auto mac = SecureSession::create(SecureSession::Role::mac, macStatic, phoneStatic.publicKey(), macEphemeral,
                                     phoneEphemeral.publicKey());
    auto phone = SecureSession::create(SecureSession::Role::phone, phoneStatic, macStatic.publicKey(), phoneEphemeral,
                                       macEphemeral.publicKey());
    EXPECT_TRUE(mac.has_value() && phone.has_value());
    return {std::move(*mac), std::move(*phone)};
}

const QUuid kAnnouncementId = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));

// Spends one send counter of the session on every call, even when the box is then thrown away, so
// a later box carries a higher number. std::get throws if seal ever returns a frame other than a
// box.
Bytes sealedBytes(SecureSession& session, const RemoteMessage& message)
{
    auto frame = session.seal(message);
    EXPECT_TRUE(frame.has_value());
    return std::get<WireFrame::Box>(frame->value).sealed;
}

// Overwrites the first eight bytes, highest byte first: i = 0 shifts by 56 and i = 7 by 0, so
// counter 7 becomes seven zero bytes and 07. The box must hold at least eight bytes. It is taken
// by value, so the caller's box stays as it was.
Bytes withCounter(Bytes box, std::uint64_t counter)
{
    for (int i = 0; i < 8; ++i)
        box[std::size_t(i)] = std::uint8_t(counter >> (56 - 8 * i));
    return box;
}

} // namespace

TEST(SecureSession, FixedKeysDeriveTheKnownDirectionKeysAndFirstBox)
{
    EXPECT_EQ(toHex(key(0x11).publicKey()), "7b4e909bbe7ffe44c465a220037d608ee35897d31ef972f07f74892cb0f73f13");
    EXPECT_EQ(toHex(key(0x44).publicKey()), "ff2ee45601ec1b67310c7790404585ae697331eee1c1f8cf2419731c1fff3e6b");
    auto [mac, phone] = fixedPair();
    const std::string phoneToMac = "17fd6f914cb0c55984d1f866d7dbd32ef8702c4ae050ee5682e87e9195961bc6";
    const std::string macToPhone = "a4b794a056f5c4045f07113ced92815f71f37ec922f333a1326db302d6e17b0d";
    EXPECT_EQ(toHex(Bytes(mac->receiveKey().begin(), mac->receiveKey().end())), phoneToMac);
    EXPECT_EQ(toHex(Bytes(mac->sendKey().begin(), mac->sendKey().end())), macToPhone);
    // The two ends hold the same two keys crossed over, one key for each direction.
    EXPECT_EQ(phone->sendKey(), mac->receiveKey());
    EXPECT_EQ(phone->receiveKey(), mac->sendKey());

    const std::string firstBox =
        "000000000000000190815fbf1c2e0fa9a9b6343e82490eaa1bd6c6305dfd476ac9750547f6eacf72eb768f4acce2fef2be9b31d9abedd3"
        "3f949f03d25f8068263a83b9993a36df63430774ecd0b3f203464e4ae54e100732";
    // This has to be the phone's first seal, because the expected text starts with counter 1.
    // Nothing random goes into a box, so the same keys, counter and message give the same bytes on
    // each run.
    EXPECT_EQ(toHex(sealedBytes(*phone, M{M::StopAll{kAnnouncementId}})), firstBox);
    auto opened = mac->open(fromHex(firstBox));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, (M{M::StopAll{kAnnouncementId}}));
}

TEST(SecureSession, BothRolesExchangeMessagesBothWaysWithRisingCounters)
{
    auto [mac, phone] = fixedPair();
    const RemoteMessage fromPhone[] = {M{M::RequestBoard{}}, M{M::Play{3, kAnnouncementId}},
                                       M{M::LiveAudio{1, Bytes(960, 7)}}};
    const RemoteMessage fromMac[] = {M{M::Board{{BoardButton{3, "Gates", 4.5, "x"}}}},
                                     M{M::Result{kAnnouncementId, true, {}}}};
    for (const auto& m : fromPhone)
        EXPECT_EQ(mac->open(sealedBytes(*phone, m)), m);
    for (const auto& m : fromMac)
        EXPECT_EQ(phone->open(sealedBytes(*mac, m)), m);
    // Three boxes went from phone to mac and two came back, and each direction counts for itself.
    // These checks must stay ahead of the extra seal below, which takes the phone's send counter
    // to 4.
    EXPECT_EQ(phone->sendCounter(), 3u);
    EXPECT_EQ(mac->receiveCounter(), 3u);
    EXPECT_EQ(mac->sendCounter(), 2u);
    EXPECT_EQ(phone->receiveCounter(), 2u);

    // A session opens only what the other direction sealed.
    auto own = phone->open(sealedBytes(*phone, M{M::LiveStop{}}));
    // The box carries counter 4 while the phone has accepted only up to 2, so it is no replay.
    // What refuses it is the key, since the phone sealed it with its send key and opens with its
    // receive key.
    ASSERT_FALSE(own.has_value());
    EXPECT_EQ(own.error().kind, WireError::Kind::decryptFailed);
}

TEST(SecureSession, BoxesCarryTheirCounterBigEndian)
{
    auto [mac, phone] = fixedPair();
    Bytes tenth;
    for (int i = 1; i <= 10; ++i) {
        const Bytes box = sealedBytes(*mac, M{M::LiveStop{}});
        EXPECT_GE(box.size(), SecureSession::kMinimumBoxBytes);
        if (i == 1) {
            EXPECT_EQ(toHex(Bytes(box.begin(), box.begin() + 8)), "0000000000000001");
        }
        if (i == 10)
            tenth = box;
    }
    // Ten shows the byte order: 0a stands last here, where little-endian order would put it first.
    EXPECT_EQ(toHex(Bytes(tenth.begin(), tenth.begin() + 8)), "000000000000000a");
}

TEST(SecureSession, RefusedBoxesLeaveTheCountersAsTheyWere)
{
    auto [mac, phone] = fixedPair();
    const Bytes first = sealedBytes(*phone, M{M::Go{kAnnouncementId}});
    const Bytes second = sealedBytes(*phone, M{M::NextStep{kAnnouncementId}});
    const Bytes third = sealedBytes(*phone, M{M::StopAll{kAnnouncementId}});
    // Counters may skip but not go back. Opening the second box first moves the receive counter
    // from 0 to 2, which makes the first box too old although it was never opened.
    ASSERT_TRUE(mac->open(second).has_value());

    Bytes flipped = third;
    // Byte 8 is the first one after the counter, so the box still claims counter 3 and gets past
    // the replay check.
    flipped[8] ^= 1;
    Bytes flippedTag = third;
    flippedTag.back() ^= 0x40;
    const auto wrong = SecureSession::fromKeys(phone->sendKey(), SecureSession::Key{});

    struct Case {
        const char* what;
        Bytes box;
        WireError::Kind kind;
    };
    // Counters 2 and 0 are not above the last accepted 2, so they count as replays even though the
    // altered box could not be decrypted either: the counter is looked at first. Counter 7 passes
    // that check, but it is also part of the nonce, so decryption fails. The row of zero bytes is
    // given counter 9 for the same reason, to get past the replay check.
    const Case cases[] = {
        {"same box again", second, WireError::Kind::replay},
        {"older box never seen", first, WireError::Kind::replay},
        {"counter lowered to the last accepted", withCounter(third, 2), WireError::Kind::replay},
        {"counter lowered to zero", withCounter(third, 0), WireError::Kind::replay},
        {"counter raised", withCounter(third, 7), WireError::Kind::decryptFailed},
        {"ciphertext changed", flipped, WireError::Kind::decryptFailed},
        {"tag changed", flippedTag, WireError::Kind::decryptFailed},
        {"truncated", Bytes(third.begin(), third.end() - 1), WireError::Kind::decryptFailed},
        {"24 bytes", Bytes(third.begin(), third.begin() + 24), WireError::Kind::decryptFailed},
        {"empty", Bytes{}, WireError::Kind::decryptFailed},
        {"25 zero bytes", withCounter(Bytes(25, 0), 9), WireError::Kind::decryptFailed},
    };
    for (const auto& c : cases) {
        auto r = mac->open(c.box);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error().kind, c.kind) << c.what;
        // Checked after each case because a refused box that moved the counter would spoil later
        // rows. Had the raised counter 7 been stored, the rows after it that carry counter 3 would
        // be reported as replays.
        EXPECT_EQ(mac->receiveCounter(), 2u) << c.what;
        EXPECT_EQ(mac->sendCounter(), 0u) << c.what;
    }
    auto other = wrong->open(third);
    ASSERT_FALSE(other.has_value());
    EXPECT_EQ(other.error().kind, WireError::Kind::decryptFailed);
    EXPECT_EQ(wrong->receiveCounter(), 0u);

    // The genuine box still opens after all of that.
    EXPECT_EQ(mac->open(third), (M{M::StopAll{kAnnouncementId}}));
    EXPECT_EQ(mac->receiveCounter(), 3u);
}

TEST(SecureSession, AuthenticBoxWithoutAMessageUsesUpItsCounter)
{
    auto [mac, phone] = fixedPair();
    // Sealed by hand with the phone's key: valid JSON, but not a message.
    auto sealed =
        Crypto::chachaPolySeal(phone->sendKey(), fromHex("000000000000000000000001"), bytesOf(R"({"nope":{}})"));
    ASSERT_TRUE(sealed.has_value());
    // A box is the eight counter bytes in the clear, then the ciphertext and its tag. These bytes
    // must equal the last eight of the twelve nonce bytes used above, or open would fail to
    // decrypt and never reach the decoder.
    Bytes box = fromHex("0000000000000001");
    box.insert(box.end(), sealed->begin(), sealed->end());

    auto first = mac->open(box);
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().kind, WireError::Kind::decoding);
    // The tag was good, so counter 1 is taken even though no message came out. The same box is
    // then a replay, because 1 is not above 1.
    EXPECT_EQ(mac->receiveCounter(), 1u);
    auto again = mac->open(box);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, WireError::Kind::replay);
}

TEST(SecureSession, SendCounterRefusesToWrap)
{
    auto [mac, phone] = fixedPair();
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // The last arguments of fromKeys are the last counter sent and the last one accepted. The
    // sender's next box therefore carries the largest 64-bit value, which the receiver accepts
    // although it skips one.
    auto sender = SecureSession::fromKeys(phone->sendKey(), phone->receiveKey(), kMax - 1);
    auto receiver = SecureSession::fromKeys(mac->sendKey(), mac->receiveKey(), 0, kMax - 2);

    const Bytes last = sealedBytes(*sender, M{M::LiveStop{}});
    EXPECT_EQ(toHex(Bytes(last.begin(), last.begin() + 8)), "ffffffffffffffff");
    EXPECT_EQ(receiver->open(last), (M{M::LiveStop{}}));

    // One more step would wrap to 0 and later repeat nonces under the same key, so seal refuses
    // and the counter stays at its largest value.
    auto refused = sender->seal(M{M::LiveStop{}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, WireError::Kind::exhausted);
    EXPECT_EQ(sender->sendCounter(), kMax);
}

TEST(SecureSession, EncodingFailureSpendsNoCounter)
{
    auto [mac, phone] = fixedPair();
    // JSON has no form for infinity, so encoding fails before a counter is taken, and the next
    // good box leaves no gap.
    RemoteStatus status{"M", true, false, false, {}, {}, {}, std::numeric_limits<double>::infinity(), {}, {}};
    auto r = mac->seal(M{M::Status{status}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, WireError::Kind::encoding);
    EXPECT_EQ(mac->sendCounter(), 0u);
}

TEST(SecureSession, PeerKeysThatAreNotUsableAreRefused)
{
    const PrivateKey mine = key(0x11), eph = key(0x22);
    const Bytes good = key(0x33).publicKey();
    const Bytes smallOrder(32, 0);
    // Each pair is the peer's static key, then its ephemeral key, with one of the two unusable.
    // The 31- and 33-byte keys sit on either side of the right length. The last two rows have the
    // right length, so they must be refused for their value.
    const std::pair<Bytes, Bytes> cases[] = {
        {Bytes(31, 1), good}, {Bytes(33, 1), good}, {good, Bytes(31, 1)}, {good, Bytes(33, 1)},
        {good, Bytes{}},      {smallOrder, good},   {good, smallOrder},
    };
    for (auto role : {SecureSession::Role::mac, SecureSession::Role::phone}) {
        for (const auto& [peerStatic, peerEphemeral] : cases) {
            auto s = SecureSession::create(role, mine, peerStatic, eph, peerEphemeral);
            ASSERT_FALSE(s.has_value());
            EXPECT_EQ(s.error().kind, WireError::Kind::badKey);
        }
    }
}

TEST(SecureSession, ConcurrentSealsTakeDistinctCounters)
{
    auto [mac, phone] = fixedPair();
    constexpr int kThreads = 4, kEach = 200;
    // Each thread appends only to its own list, so the lists need no lock and the session is the
    // one thing the threads contend for.
    std::vector<std::vector<std::uint64_t>> counters(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto frame = mac->seal(M{M::LiveStop{}});
                // A refused seal is skipped here but not lost: it leaves fewer than 800 counters
                // for the checks below.
                if (!frame)
                    continue;
                const Bytes& box = std::get<WireFrame::Box>(frame->value).sealed;
                std::uint64_t c = 0;
                for (int k = 0; k < 8; ++k)
                    c = (c << 8) | box[std::size_t(k)];
                counters[t].push_back(c);
            }
        });
    for (auto& th : threads)
        th.join();
    // The set drops duplicates. With counters starting at 1, 800 distinct values and a largest of
    // 800 mean that 1 to 800 were each used once, with no gap.
    std::set<std::uint64_t> all;
    for (const auto& list : counters)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), std::size_t(kThreads * kEach));
    EXPECT_EQ(*all.rbegin(), std::uint64_t(kThreads * kEach));
    EXPECT_EQ(mac->sendCounter(), std::uint64_t(kThreads * kEach));
}

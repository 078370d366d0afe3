/*
 * Builds a pair of one-way keys from two X25519 agreements and uses them to seal and open numbered
 * boxes. create() joins both shared secrets, derives a key per direction and assigns them by role,
 * so one side's send key is the other's receive key. seal() encodes a message, takes the next
 * counter and encrypts; open() checks the counter, decrypts and then decodes. The mutex guards the
 * two counters, while the keys stay fixed once the session is built.
 */
#include "CairnWire/SecureSession.h"

#include "CairnWire/Crypto.h"

#include <algorithm>
#include <limits>

namespace cairnwire {
namespace {

// Puts the counter big-endian into bytes 4 to 11. Counter 258 gives 1 in byte 10 and 2 in byte 11,
// with zeros elsewhere.
std::array<std::uint8_t, 12> nonceFor(std::uint64_t counter)
{
    std::array<std::uint8_t, 12> nonce{};
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = std::uint8_t(counter >> (56 - 8 * i));
    return nonce;
}

// Both directions share ikm and salt; the direction at the end of info is what makes the two keys
// differ.
WireResult<SecureSession::Key> deriveKey(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                                         std::string_view direction)
{
    std::string info(SecureSession::kInfoPrefix);
    info += direction;
    auto bytes = Crypto::hkdfSha256(ikm, salt, {reinterpret_cast<const std::uint8_t*>(info.data()), info.size()}, 32);
    if (!bytes)
        return std::unexpected(bytes.error());
    SecureSession::Key key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    Crypto::cleanse(*bytes);
    return key;
}

} // namespace

WireResult<std::unique_ptr<SecureSession>> SecureSession::create(Role role, const PrivateKey& myStatic,
                                                                 std::span<const std::uint8_t> peerStatic,
                                                                 const PrivateKey& myEphemeral,
                                                                 std::span<const std::uint8_t> peerEphemeral)
{
    if (peerStatic.size() != 32 || peerEphemeral.size() != 32)
        return std::unexpected(WireError{WireError::Kind::badKey, "Bad key"});
    auto s1 = Crypto::x25519(myStatic.raw(), peerStatic);
    if (!s1)
        return std::unexpected(s1.error());
    auto s2 = Crypto::x25519(myEphemeral.raw(), peerEphemeral);
    if (!s2) {
        Crypto::cleanse(*s1);
        return std::unexpected(s2.error());
    }
    Bytes ikm = std::move(*s1);
    // The static secret comes first on both sides; a different order at one end would give the two
    // ends different keys.
    ikm.insert(ikm.end(), s2->begin(), s2->end());
    Crypto::cleanse(*s2);

    // The phone's ephemeral key first, whichever side this is.
    Bytes salt;
    const Bytes& mine = myEphemeral.publicKey();
    if (role == Role::phone) {
        salt.assign(mine.begin(), mine.end());
        salt.insert(salt.end(), peerEphemeral.begin(), peerEphemeral.end());
    } else {
        salt.assign(peerEphemeral.begin(), peerEphemeral.end());
        salt.insert(salt.end(), mine.begin(), mine.end());
    }

    auto phoneToMac = deriveKey(ikm, salt, kPhoneToMac);
    auto macToPhone = deriveKey(ikm, salt, kMacToPhone);
    // Wiped before the results are checked, so a failed derivation does not leave the joined
    // secrets behind.
    Crypto::cleanse(ikm);
    if (!phoneToMac)
        return std::unexpected(phoneToMac.error());
    if (!macToPhone)
        return std::unexpected(macToPhone.error());

    std::unique_ptr<SecureSession> session(new SecureSession());
    session->sendKey_ = role == Role::mac ? *macToPhone : *phoneToMac;
    session->receiveKey_ = role == Role::mac ? *phoneToMac : *macToPhone;
    Crypto::cleanse(*phoneToMac);
    Crypto::cleanse(*macToPhone);
    return session;
}

// Counters must not go back for the same keys: a lower sendCounter would repeat nonces, and a
// lower receiveCounter would let old boxes in again.
std::unique_ptr<SecureSession> SecureSession::fromKeys(const Key& sendKey, const Key& receiveKey,
                                                       std::uint64_t sendCounter, std::uint64_t receiveCounter)
{
    std::unique_ptr<SecureSession> session(new SecureSession());
    session->sendKey_ = sendKey;
    session->receiveKey_ = receiveKey;
    session->sendCounter_ = sendCounter;
    session->receiveCounter_ = receiveCounter;
    return session;
}

SecureSession::~SecureSession()
{
    Crypto::cleanse(sendKey_);
    Crypto::cleanse(receiveKey_);
}

WireResult<WireFrame> SecureSession::seal(const RemoteMessage& message)
{
    auto plaintext = message.encoded();
    if (!plaintext)
        return std::unexpected(plaintext.error());

    std::uint64_t counter = 0;
    {
        // The lock covers just taking the number, so threads can encrypt in parallel. Boxes must
        // still reach the peer in counter order, because open() refuses a lower counter after a
        // higher one.
        std::lock_guard guard(lock_);
        if (sendCounter_ == std::numeric_limits<std::uint64_t>::max())
            return std::unexpected(
                WireError{WireError::Kind::exhausted, "The session has sealed all the boxes it can; connect again."});
        // Incremented first, so a new session's first box is number 1; open() starts at 0 and
        // would refuse a box numbered 0.
        counter = ++sendCounter_;
    }

    const auto nonce = nonceFor(counter);
    auto sealed = Crypto::chachaPolySeal(sendKey_, nonce, *plaintext);
    Crypto::cleanse(*plaintext);
    if (!sealed)
        return std::unexpected(sealed.error());

    Bytes box(nonce.begin() + 4, nonce.end()); // the counter, big-endian
    box.insert(box.end(), sealed->begin(), sealed->end());
    return WireFrame{WireFrame::Box{std::move(box)}};
}

WireResult<RemoteMessage> SecureSession::open(std::span<const std::uint8_t> sealed)
{
    if (sealed.size() < kMinimumBoxBytes)
        return std::unexpected(WireError{WireError::Kind::decryptFailed, "The box is too short."});
    std::uint64_t counter = 0;
    for (int i = 0; i < 8; ++i)
        counter = (counter << 8) | sealed[std::size_t(i)];

    // Held through decryption so that the check and the update are one step; otherwise two threads
    // given the same box could both accept it.
    std::lock_guard guard(lock_);
    // Gaps are allowed: after box 5, box 9 is accepted, and 7 is then refused.
    if (counter <= receiveCounter_)
        return std::unexpected(
            WireError{WireError::Kind::replay, "The box was already received or came out of order."});
    // The counter prefix is not encrypted, but changing it changes the nonce, so the tag check
    // fails.
    auto plaintext = Crypto::chachaPolyOpen(receiveKey_, nonceFor(counter), sealed.subspan(8));
    if (!plaintext)
        return std::unexpected(plaintext.error());
    // Authentic: this counter is used up even if the message inside does not read.
    receiveCounter_ = counter;
    auto message = RemoteMessage::decode(*plaintext);
    Crypto::cleanse(*plaintext);
    return message;
}

std::uint64_t SecureSession::sendCounter() const
{
    std::lock_guard guard(lock_);
    return sendCounter_;
}

std::uint64_t SecureSession::receiveCounter() const
{
    std::lock_guard guard(lock_);
    return receiveCounter_;
}

} // namespace cairnwire

#pragma once
// One established phone connection's end-to-end session: two one-direction ChaCha20-Poly1305
// keys derived from a static-static and an ephemeral-ephemeral X25519 agreement, a send
// counter that numbers the boxes sealed, and a receive counter that refuses replays.
//
// Sealed box: counter (8 bytes, big-endian) | ciphertext | 16-byte tag; the nonce is four zero
// bytes followed by the same counter. No associated data.

#include "CairnWire/PrivateKey.h"
#include "CairnWire/RemoteMessage.h"
#include "CairnWire/WireFrame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

namespace cairnwire {

class SecureSession {
public:
    enum class Role { mac, phone };
    using Key = std::array<std::uint8_t, 32>;

    static constexpr std::string_view kInfoPrefix = "orvanelink v1 ";
    static constexpr std::string_view kPhoneToMac = "phone->mac";
    static constexpr std::string_view kMacToPhone = "mac->phone";
    static constexpr std::size_t kMinimumBoxBytes = 25; // counter, at least one byte, tag

    // Fails with badKey when a peer key is not 32 bytes or the agreement yields no secret.
    static WireResult<std::unique_ptr<SecureSession>> create(Role role, const PrivateKey& myStatic,
                                                             std::span<const std::uint8_t> peerStatic,
                                                             const PrivateKey& myEphemeral,
                                                             std::span<const std::uint8_t> peerEphemeral);
    // A session over keys already derived, with counters where a session left them.
    static std::unique_ptr<SecureSession> fromKeys(const Key& sendKey, const Key& receiveKey,
                                                   std::uint64_t sendCounter = 0, std::uint64_t receiveCounter = 0);

    SecureSession(const SecureSession&) = delete;
    SecureSession& operator=(const SecureSession&) = delete;
    ~SecureSession();

    // The message as a `box` frame under the next counter. Fails with the encoder's error
    // (nothing spent), exhausted when the counter is at its end (a wrapped counter would reuse
    // a nonce), or crypto (the counter taken is spent).
    WireResult<WireFrame> seal(const RemoteMessage& message);
    // The sealed bytes of a box frame. Fails with decryptFailed (too short, or not authentic)
    // or replay (counter not above the last accepted one), both leaving the counters as they
    // were; or with the decoder's error for an authentic box that holds no valid message, in
    // which case that box's counter counts as accepted.
    WireResult<RemoteMessage> open(std::span<const std::uint8_t> sealed);

    std::uint64_t sendCounter() const;
    std::uint64_t receiveCounter() const;
    // The derived keys, for checking both ends agree. Never log them.
    const Key& sendKey() const { return sendKey_; }
    const Key& receiveKey() const { return receiveKey_; }

private:
    SecureSession() = default;

    Key sendKey_{};
    Key receiveKey_{};
    std::uint64_t sendCounter_ = 0;
    std::uint64_t receiveCounter_ = 0;
    mutable std::mutex lock_;
};

} // namespace cairnwire

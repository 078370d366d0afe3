#pragma once
// The primitives the protocol is built from, on OpenSSL's EVP interface. Nothing here logs;
// key material never leaves these functions except as their results.

#include "CairnWire/WireTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace cairnwire::Crypto {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

// From the system's cryptographically secure generator. A generator that fails ends the
// process: a predictable key or token must never be handed out.
void fillRandom(std::span<std::uint8_t> out);
Bytes randomBytes(std::size_t count);
std::uint64_t randomUInt64();

Bytes sha256(ByteView data);
Bytes hmacSha256(ByteView key, ByteView data);
// RFC 5869 extract-and-expand.
WireResult<Bytes> hkdfSha256(ByteView inputKeyMaterial, ByteView salt, ByteView info, std::size_t length);

// RFC 7748. The public half of a raw 32-byte private key.
WireResult<Bytes> x25519PublicKey(ByteView privateKey);
// The raw shared secret. A peer key that is not 32 bytes, or one that yields the all-zero
// secret (a point of small order), fails with badKey.
WireResult<Bytes> x25519(ByteView privateKey, ByteView peerPublicKey);

// RFC 8439 AEAD. Seal gives ciphertext followed by the 16-byte tag; open takes the same and
// fails with decryptFailed when it does not authenticate.
WireResult<Bytes> chachaPolySeal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associatedData = {});
WireResult<Bytes> chachaPolyOpen(ByteView key, ByteView nonce, ByteView sealed, ByteView associatedData = {});

// Compares in time that depends only on the lengths.
bool constantTimeEqual(ByteView a, ByteView b);
// Overwrites memory that held a secret.
void cleanse(std::span<std::uint8_t> secret);

} // namespace cairnwire::Crypto

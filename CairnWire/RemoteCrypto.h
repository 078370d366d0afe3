#pragma once
// The pairing proof, its check and a public key's short fingerprint.

#include "CairnWire/PrivateKey.h"
#include "CairnWire/WireTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cairnwire::RemoteCrypto {

// HMAC-SHA256 keyed by `key` over data followed directly by the UTF-8 of `text`; 32 bytes.
Bytes proof(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, std::string_view text);
// Recomputes the proof and compares in constant time; a proof of another length is false.
bool verifyProof(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, std::string_view text,
                 std::span<const std::uint8_t> proof);
// The first four bytes of SHA-256 of the key in upper-case hex, "XXXX-XXXX".
std::string fingerprint(std::span<const std::uint8_t> publicKey);

PrivateKey newPrivateKey();

} // namespace cairnwire::RemoteCrypto

#pragma once
// An X25519 private key: its raw 32 bytes and the public half. The raw bytes are overwritten
// when the key goes away; nothing prints or logs them.

#include "CairnWire/WireTypes.h"

#include <array>
#include <cstdint>
#include <span>

namespace cairnwire {

class PrivateKey {
public:
    // A fresh key from the system's secure generator.
    static PrivateKey generate();
    // A stored key (its raw 32 bytes); any other length fails with badKey.
    static WireResult<PrivateKey> fromRaw(std::span<const std::uint8_t> raw);

    PrivateKey(const PrivateKey&) = default;
    PrivateKey& operator=(const PrivateKey&) = default;
    ~PrivateKey();

    std::span<const std::uint8_t, 32> raw() const { return raw_; }
    // The raw 32-byte public key, as it travels and is stored.
    const Bytes& publicKey() const { return publicKey_; }

private:
    PrivateKey() = default;
    std::array<std::uint8_t, 32> raw_{};
    Bytes publicKey_;
};

} // namespace cairnwire

/*
 * Builds X25519 keys from random or stored bytes and wipes them on destruction. Both factories
 * fill raw_ first and derive publicKey_ from it, so the two halves always match.
 */
#include "CairnWire/PrivateKey.h"

#include "CairnWire/Crypto.h"

#include <algorithm>
#include <cstdlib>

namespace cairnwire {

PrivateKey PrivateKey::generate()
{
    PrivateKey key;
    Crypto::fillRandom(key.raw_);
    auto pub = Crypto::x25519PublicKey(key.raw_);
    if (!pub)
        std::abort(); // every 32-byte string is a valid X25519 private key
    key.publicKey_ = std::move(*pub);
    return key;
}

WireResult<PrivateKey> PrivateKey::fromRaw(std::span<const std::uint8_t> raw)
{
    if (raw.size() != 32)
        return std::unexpected(WireError{WireError::Kind::badKey, "A private key must be 32 bytes."});
    PrivateKey key;
    std::copy(raw.begin(), raw.end(), key.raw_.begin());
    auto pub = Crypto::x25519PublicKey(key.raw_);
    if (!pub)
        return std::unexpected(pub.error());
    key.publicKey_ = std::move(*pub);
    // The class has no move constructor, so the result receives a copy and the local key wipes its
    // own bytes.
    return key;
}

PrivateKey::~PrivateKey()
{
    Crypto::cleanse(raw_);
}

} // namespace cairnwire

/*
 * Computes and checks pairing proofs, and shortens a public key to a readable fingerprint.
 * verifyProof calls proof itself, so making and checking cannot drift apart.
 */
#include "CairnWire/RemoteCrypto.h"

#include "CairnWire/Crypto.h"

#include <fmt/format.h>

namespace cairnwire::RemoteCrypto {

Bytes proof(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, std::string_view text)
{
    Bytes message(data.begin(), data.end());
    message.insert(message.end(), text.begin(), text.end());
    return Crypto::hmacSha256(key, message);
}

bool verifyProof(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data, std::string_view text,
                 std::span<const std::uint8_t> received)
{
    const Bytes expected = proof(key, data, text);
    return Crypto::constantTimeEqual(expected, received);
}

std::string fingerprint(std::span<const std::uint8_t> publicKey)
{
    const Bytes digest = Crypto::sha256(publicKey);
    // A digest starting 0A 1B 2C 3D gives "0A1B-2C3D"; the padding to two digits keeps the length
    // fixed.
    return fmt::format("{:02X}{:02X}-{:02X}{:02X}", digest[0], digest[1], digest[2], digest[3]);
}

PrivateKey newPrivateKey()
{
    return PrivateKey::generate();
}

} // namespace cairnwire::RemoteCrypto

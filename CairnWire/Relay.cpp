#include "CairnWire/Relay.h"

#include "CairnWire/Crypto.h"
#include "CairnWire/WireJSON.h"

namespace cairnwire::Relay {

std::string helloMessage(std::string_view role, std::span<const std::uint8_t> roomSecret)
{
    // Written by hand to keep the exact key order and spacing. The role goes through the JSON
    // string writer, so an unusual role cannot break the object; "mac" comes out as "mac".
    const std::string quotedRole = Json(std::string(role)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return "{\"v\":1,\"role\":" + quotedRole + ",\"room\":\"" + WireJSON::base64url(roomSecret) + "\"}";
}

WireResult<Bytes> envelope(EnvelopeType type, std::span<const std::uint8_t> peerId,
                           std::span<const std::uint8_t> payload)
{
    if (peerId.size() != peerIdBytes)
        return std::unexpected(WireError{WireError::Kind::invalidInput, "A relay peer id must be 16 bytes."});
    Bytes out;
    out.reserve(1 + peerId.size() + payload.size());
    out.push_back(static_cast<std::uint8_t>(type));
    out.insert(out.end(), peerId.begin(), peerId.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<Envelope> parseEnvelope(std::span<const std::uint8_t> message)
{
    if (message.size() <= peerIdBytes)
        return std::nullopt;
    const std::uint8_t type = message[0];
    if (type < 1 || type > 3)
        return std::nullopt;
    Envelope e;
    e.type = static_cast<EnvelopeType>(type);
    e.peerId.assign(message.begin() + 1, message.begin() + 1 + std::ptrdiff_t(peerIdBytes));
    e.payload.assign(message.begin() + 1 + std::ptrdiff_t(peerIdBytes), message.end());
    return e;
}

Bytes newRoomSecret()
{
    return Crypto::randomBytes(roomSecretBytes);
}

} // namespace cairnwire::Relay

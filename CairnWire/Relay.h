#pragma once
// What goes over a relay connection: the hello that opens a room and the binary envelope that
// tags each forwarded frame with the phone it belongs to.

#include "CairnWire/WireTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cairnwire::Relay {

inline constexpr std::string_view path = "/ovn-relay";
inline constexpr std::uint16_t defaultPort = 4005;
inline constexpr std::size_t peerIdBytes = 16;
inline constexpr std::size_t roomSecretBytes = 32;

enum class EnvelopeType : std::uint8_t { data = 1, joined = 2, left = 3 };

struct Envelope {
    EnvelopeType type = EnvelopeType::data;
    Bytes peerId;  // 16 bytes chosen by the relay
    Bytes payload; // one frame's JSON for data, empty otherwise
    bool operator==(const Envelope&) const = default;
};

// {"v":1,"role":"<role>","room":"<secret in base64url without padding>"}, no white space.
std::string helloMessage(std::string_view role, std::span<const std::uint8_t> roomSecret);
// Type byte, peer id, payload. A peer id that is not 16 bytes would shift the payload, so it fails.
WireResult<Bytes> envelope(EnvelopeType type, std::span<const std::uint8_t> peerId,
                           std::span<const std::uint8_t> payload);
// Nothing for a message of 16 bytes or fewer or an unknown type byte.
std::optional<Envelope> parseEnvelope(std::span<const std::uint8_t> message);
Bytes newRoomSecret();

} // namespace cairnwire::Relay

#pragma once
// What a phone needs to find the computer and to prove once that it saw the invite; carried
// as an "orvane://pair?d=" link whose value is the invite's JSON in base64url.

#include "CairnWire/WireJSON.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cairnwire {

struct PairingInvite {
    static constexpr std::string_view scheme = "orvane";

    std::int64_t version = 1;
    std::string macName;
    std::string serviceName;
    std::vector<std::string> hosts; // IPv4 addresses, dotted
    std::uint16_t port = 0;
    Bytes macKey; // raw 32-byte X25519 public key
    Bytes token;  // 16 random bytes, secret, good for one pairing
    std::optional<std::string> relayURL;
    std::optional<Bytes> roomSecret;

    bool operator==(const PairingInvite&) const = default;

    Json toJson() const;
    static WireResult<PairingInvite> fromJson(const Json& value);

    // "orvane://pair?d=" followed by the JSON in base64url without padding.
    std::string url() const;
    // Nothing unless the scheme is exactly "orvane" and the first "d" query item holds an invite.
    static std::optional<PairingInvite> fromUrl(std::string_view link);
};

} // namespace cairnwire

/*
 * Holds one kind of frame at a time in a variant and converts it to and from JSON bytes.
 * SecureSession::seal produces a Box, and the bytes of a received Box go to SecureSession::open.
 * The other kinds carry their fields directly in the JSON, with no encryption at this level.
 */
#pragma once
// The unit exchanged over either transport: one frame per WebSocket message or relay payload,
// plain JSON; application messages travel inside a sealed `box`.

#include "CairnWire/WireJSON.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace cairnwire {

struct WireFrame {
    struct Pair {
        Bytes phoneKey;
        std::string phoneName;
        Bytes proof;
        bool operator==(const Pair&) const = default;
    };
    struct Paired {
        bool ok = false;
        std::optional<std::string> reason;
        bool operator==(const Paired&) const = default;
    };
    struct Hello {
        Bytes phoneKey;
        Bytes ephemeral;
        bool operator==(const Hello&) const = default;
    };
    struct Welcome {
        Bytes ephemeral;
        bool operator==(const Welcome&) const = default;
    };
    struct Rejected {
        std::string reason;
        bool operator==(const Rejected&) const = default;
    };
    struct Box {
        // Counter, ciphertext and tag together. open() refuses fewer than 25 bytes, which as
        // Base64 are 36 characters.
        Bytes sealed;
        bool operator==(const Box&) const = default;
    }; // written under "_0"
    struct InviteRequest {
        std::string code;
        bool operator==(const InviteRequest&) const = default;
    };
    struct Invite {
        std::optional<std::string> url;
        std::optional<std::string> reason;
        bool operator==(const Invite&) const = default;
    };

    using Case = std::variant<Pair, Paired, Hello, Welcome, Rejected, Box, InviteRequest, Invite>;
    // The index selects the name in caseNames(): Box is index 5, giving "box". A
    // default-constructed frame holds an empty Pair, the first alternative, so set the case before
    // sending.
    Case value;

    bool operator==(const WireFrame&) const = default;

    static std::span<const std::string_view> caseNames();
    std::string_view caseName() const { return caseNames()[value.index()]; }

    Json toJson() const;
    static WireResult<WireFrame> fromJson(const Json& value);
    WireResult<Bytes> encoded() const { return WireJSON::encode(toJson()); }
    static WireResult<WireFrame> decode(std::span<const std::uint8_t> bytes)
    {
        return WireJSON::decodeMessage<WireFrame>(bytes);
    }
};

} // namespace cairnwire

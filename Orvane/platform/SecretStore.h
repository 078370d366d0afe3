#pragma once
// Small secrets kept for this user on this machine only (the remote's identity key and relay
// room secret), each under a fixed service name. Main thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The item's bytes; nothing when it is missing or cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> read(std::string_view service) = 0;
    // Adds the item, or replaces one of the same service. The error is a sentence for the log
    // (it never holds the secret).
    virtual std::expected<void, std::string> store(std::string_view service, std::span<const std::uint8_t> data) = 0;
};

} // namespace orvane

#pragma once
// Secrets in the desktop's Secret Service through libsecret: one item per service name,
// the bytes stored as Base64 text. Main thread (the calls block briefly on D-Bus).

#include "Orvane/platform/SecretStore.h"

namespace orvane {

class LibsecretSecretStore final : public SecretStore {
public:
    std::optional<std::vector<std::uint8_t>> read(std::string_view service) override;
    std::expected<void, std::string> store(std::string_view service, std::span<const std::uint8_t> data) override;
};

} // namespace orvane

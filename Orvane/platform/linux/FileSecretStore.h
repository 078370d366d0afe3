#pragma once
// Secrets as files where no Secret Service runs: one file per service, mode 0600, in a folder
// of mode 0700 owned by this user; written to a temporary file and renamed into place. Main
// thread.

#include "Orvane/platform/SecretStore.h"

#include <filesystem>

namespace orvane {

class FileSecretStore final : public SecretStore {
public:
    explicit FileSecretStore(std::filesystem::path folder);
    std::optional<std::vector<std::uint8_t>> read(std::string_view service) override;
    std::expected<void, std::string> store(std::string_view service, std::span<const std::uint8_t> data) override;

    // The file of a service name; nothing for a name that is not plain letters, digits, '.', '-'.
    std::optional<std::filesystem::path> fileOf(std::string_view service) const;

private:
    std::filesystem::path folder_;
};

} // namespace orvane

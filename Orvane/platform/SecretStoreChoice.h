#pragma once
// The secret store at start: the Secret Service where one answers on the session bus, else
// files in a private folder of the user's data folder. The line says which, for the log; the
// choice prints nothing itself (the log prints it once).

#include "Orvane/platform/SecretStore.h"

#include <filesystem>
#include <memory>

namespace orvane {

struct SecretStoreChoice {
    std::unique_ptr<SecretStore> store;
    bool isSecretService = false;
    std::string logLine;
};

SecretStoreChoice chooseSecretStore(const std::filesystem::path& fallbackFolder);
// "<user data folder>/Orvane/secrets".
std::filesystem::path defaultSecretFolder();

} // namespace orvane

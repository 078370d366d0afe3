#pragma once
// Secrets in memory, for tests: records every store and can be told to fail. Main thread.

#include "Orvane/platform/SecretStore.h"

#include <map>

namespace orvane {

class MemorySecretStore final : public SecretStore {
public:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> items;
    bool failReads = false;
    std::optional<std::string> failStores; // the error every store returns
    int stores = 0;

    std::optional<std::vector<std::uint8_t>> read(std::string_view service) override
    {
        auto it = items.find(service);
        if (failReads || it == items.end())
            return std::nullopt;
        return it->second;
    }
    std::expected<void, std::string> store(std::string_view service, std::span<const std::uint8_t> data) override
    {
        stores += 1;
        if (failStores)
            return std::unexpected(*failStores);
        items[std::string(service)] = {data.begin(), data.end()};
        return {};
    }
};

} // namespace orvane

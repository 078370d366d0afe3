#pragma once
// Power management settings as a test sets them; counts the reads.

#include "Orvane/platform/HostSleepSettings.h"

#include <atomic>

namespace orvane {

class SimulatedHostSleepSettings final : public HostSleepSettings {
public:
    std::map<std::string, std::string> values;
    std::atomic<int> reads = 0;

    std::map<std::string, std::string> settings() override
    {
        ++reads;
        return values;
    }
};

} // namespace orvane

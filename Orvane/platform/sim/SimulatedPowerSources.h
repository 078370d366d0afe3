#pragma once
// Power sources as a test sets them.

#include "Orvane/platform/PowerSources.h"

namespace orvane {

class SimulatedPowerSources final : public PowerSources {
public:
    std::optional<std::vector<std::optional<std::string>>> types;

    std::optional<std::vector<std::optional<std::string>>> sourceTypes() override { return types; }
};

} // namespace orvane

#pragma once
// The computer's power sources (batteries, mains, uninterruptible supplies).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class PowerSources {
public:
    // The type a battery built into the computer reports.
    static constexpr std::string_view internalBatteryType = "InternalBattery";

    virtual ~PowerSources() = default;
    // The "Type" text of each power source, in the host's order; none for a source whose
    // description has no text type. None as a whole when the host gives no power information.
    virtual std::optional<std::vector<std::optional<std::string>>> sourceTypes() = 0;
};

} // namespace orvane

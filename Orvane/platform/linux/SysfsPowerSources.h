#pragma once
// Power sources from the kernel's power supply class (/sys/class/power_supply), one folder a
// supply, in name order. A "Battery" whose scope is not "Device" (a mouse's or a headset's
// battery) is the computer's own: it reads as "InternalBattery". "Mains" reads as "AC Power",
// "UPS" as "UPS"; any other type keeps the kernel's word. A folder without a readable "type"
// file has no type; a missing class folder means no power information.

#include "Orvane/platform/PowerSources.h"

#include <filesystem>

namespace orvane {

class SysfsPowerSources final : public PowerSources {
public:
    explicit SysfsPowerSources(std::filesystem::path root = "/sys/class/power_supply") : root_(std::move(root)) { }
    std::optional<std::vector<std::optional<std::string>>> sourceTypes() override;

private:
    std::filesystem::path root_;
};

} // namespace orvane

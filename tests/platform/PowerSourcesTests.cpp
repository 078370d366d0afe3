/*
 * Checks how the kernel's power supply folders become a list of source types, by writing small
 * folder trees and reading them back. A missing root gives no list at all, while an existing but
 * empty one gives an empty list. A supply without a type still keeps its place, as an entry with
 * no value.
 */
#include "Orvane/platform/linux/SysfsPowerSources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace orvane {
namespace {

using Types = std::optional<std::vector<std::optional<std::string>>>;

TEST(SysfsPowerSources, ReadsTheKernelsSupplyFolders)
{
    // Supply folder -> its files (name -> first line).
    using Supplies = std::map<std::string, std::map<std::string, std::string>>;
    struct Case {
        const char* what;
        Supplies supplies;
        Types expected;
    };
    // A battery counts as the computer's own unless its scope is Device. Mains becomes "AC Power",
    // while UPS and USB keep their names. The expected entries follow the order of the folder
    // names.
    const std::vector<Case> cases{
        {"laptop",
         {{"AC", {{"type", "Mains"}}}, {"BAT0", {{"type", "Battery"}, {"scope", "System"}}}},
         Types{{"AC Power", "InternalBattery"}}},
        {"battery without a scope is the computer's", {{"BAT1", {{"type", "Battery\n"}}}}, Types{{"InternalBattery"}}},
        {"a mouse's battery and a UPS",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}}}, {"ups", {{"type", "UPS"}}}},
         Types{{"Battery", "UPS"}}},
        {"folder without a type",
         {{"odd", {{"status", "Full"}}}, {"usb", {{"type", "USB"}}}},
         Types{{std::nullopt, "USB"}}},
        {"desktop without supplies", {}, Types{std::vector<std::optional<std::string>>{}}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::filesystem::path root(dir.path().toStdString());
        for (const auto& [supply, files] : c.supplies) {
            std::filesystem::create_directories(root / supply);
            // The added line break means "Battery\n" ends in two, and it must still be recognised.
            for (const auto& [file, text] : files)
                std::ofstream(root / supply / file) << text << "\n";
        }
        EXPECT_EQ(SysfsPowerSources(root).sourceTypes(), c.expected) << c.what;
    }
    EXPECT_EQ(SysfsPowerSources("/nonexistent/power_supply").sourceTypes(), std::nullopt);
}

} // namespace
} // namespace orvane

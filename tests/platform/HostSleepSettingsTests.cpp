#include "Orvane/platform/linux/LinuxHostSleepSettings.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Policy = LinuxHostSleepSettings::IdlePolicy;
using Settings = std::map<std::string, std::string>;

TEST(LinuxHostSleepSettings, SleepMinutesFromTheLoginManagerAndTheDesktop) {
    struct Case {
        const char* what;
        Policy policy;
        Settings expected;
    };
    const std::uint64_t minute = 60'000'000;
    const std::vector<Case> cases{
        {"login manager suspends", {"suspend", 30 * minute, std::nullopt, std::nullopt}, {{"sleep", "30"}}},
        {"desktop suspends", {"ignore", 30 * minute, "suspend", 1200}, {{"sleep", "20"}}},
        {"the earlier of the two", {"hibernate", 15 * minute, "suspend", 1200}, {{"sleep", "15"}}},
        {"part of a minute counts as one", {"suspend-then-hibernate", 30'000'000, std::nullopt, std::nullopt},
         {{"sleep", "1"}}},
        {"neither sleeps", {"ignore", 30 * minute, "nothing", 1200}, {{"sleep", "0"}}},
        {"desktop sleeps never", {"ignore", 0, "suspend", 0}, {{"sleep", "0"}}},
        {"desktop unknown: no claim", {"ignore", 30 * minute, std::nullopt, std::nullopt}, {}},
        {"login manager unknown: no claim", {std::nullopt, std::nullopt, "nothing", 1200}, {}},
        {"nothing known", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LinuxHostSleepSettings::settingsFrom(c.policy), c.expected) << c.what;
}

TEST(LinuxHostSleepSettings, ReadsGsettingsValues) {
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsString("'suspend'\n"), "suspend");
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsString("suspend\n"), std::nullopt);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber("uint32 1200\n"), 1200);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber("900"), 900);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber("No such schema"), std::nullopt);
    EXPECT_EQ(LinuxHostSleepSettings::gsettingsNumber(""), std::nullopt);
}

} // namespace
} // namespace orvane

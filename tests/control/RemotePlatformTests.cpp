// The remote's platform layers on this machine: the service announcement without an Avahi
// daemon, and the secret store chosen without a Secret Service.

#include "Orvane/base/SystemLog.h"
#include "Orvane/platform/SecretStoreChoice.h"
#include "Orvane/platform/linux/AvahiServiceAdvertiser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane {
namespace {

bool avahiRuns()
{
    return std::filesystem::exists("/run/avahi-daemon/socket");
}

TEST(AvahiServiceAdvertiser, WithoutADaemonLogsAndCarriesOn)
{
    if (avahiRuns())
        GTEST_SKIP() << "an Avahi daemon runs here; this checks the machine without one";
    std::vector<std::string> lines;
    setSystemLogSink([&](std::string_view, std::string_view text) { lines.emplace_back(text); });
    {
        AvahiServiceAdvertiser advertiser;
        advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4711);
        EXPECT_FALSE(advertiser.isPublished());
        advertiser.withdraw();
        advertiser.advertise("Orvane on Test", "_orvanelink._tcp", 4712);
    }
    setSystemLogSink({});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("the listener runs unannounced"), std::string::npos) << lines[0];
}

TEST(SecretStoreChoice, FallsBackToPrivateFiles)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "secrets";
    auto choice = chooseSecretStore(folder);
    ASSERT_TRUE(choice.store);
    if (choice.isSecretService)
        GTEST_SKIP() << "a Secret Service answers here";
    const std::vector<std::uint8_t> data = {9, 8, 7};
    ASSERT_TRUE(choice.store->store("com.example.test", data));
    EXPECT_TRUE(std::filesystem::exists(folder / "com.example.test"));
    EXPECT_EQ(choice.store->read("com.example.test"), data);
}

} // namespace
} // namespace orvane

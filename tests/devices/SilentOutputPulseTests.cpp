// The silent output on the test run's sound server, through the row as the operator uses it.
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/devices/SilentOutputRow.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseSilentOutputInstaller.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "devices/SilentOutputFixture.h"
#include "platform/PulseTestServer.h"

#include <QTest>

namespace orvane {
namespace {

std::size_t silentOutputModules()
{
    const auto listing = test::pactl({"list", "short", "modules"});
    if (!listing)
        return 0;
    return PulseSilentOutputInstaller::modulesOfSink(*listing, std::string(AudioDevice::silentOutputUID)).size();
}

// Unloads whatever silent output a failed run left on the shared server, so that the tests after
// it do not find one installed.
struct SilentOutputCleanup {
    ~SilentOutputCleanup()
    {
        const auto listing = test::pactl({"list", "short", "modules"});
        if (!listing)
            return;
        for (const auto& module :
             PulseSilentOutputInstaller::modulesOfSink(*listing, std::string(AudioDevice::silentOutputUID)))
            test::pactl({"unload-module", QString::fromStdString(module)});
    }
};

TEST(SilentOutputOnPulse, InstallingMakesTheDeviceAppearAndRemovingMakesItGo)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_NE(hw, nullptr);
    AudioDeviceMonitor monitor(*hw);
    // Another test on the same server may hold a sink of this name for a moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.hasSilentOutput(); }, 30000));

    QTemporaryDir dir;
    const std::filesystem::path folder(dir.path().toStdString());
    const auto resource = folder / "app" / "OrvaneSilentOutput.driver";
    test::writeInfoPlist(resource, test::infoPlist("1"));
    QtProcessRunner runner;
    PulseSilentOutputInstaller pulse(runner, std::string(AudioDevice::silentOutputUID), "Orvane Silent Output");
    QtMainExecutor executor;
    auto installer =
        SilentOutputInstaller::create(pulse, executor, {folder / "HAL" / "OrvaneSilentOutput.driver", resource});
    SilentOutputRow row(installer, monitor, [] { return false; });
    std::vector<std::string> log;
    row.shown([&](const std::string& line) { log.push_back(line); });

    const SilentOutputCleanup cleanup;
    row.pressButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !installer->job() && monitor.hasSilentOutput(); }, 30000))
        << installer->lastError().value_or("no error");
    const auto device = monitor.device(AudioDevice::silentOutputUID);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name, "Orvane Silent Output");
    EXPECT_GT(device->outputChannels, 0);
    EXPECT_EQ(row.display().status,
              "Silent Output is installed: this computer's speakers and headphone jack can be the PA.");

    // Installing again replaces the device rather than adding a second one.
    // The new device replaces the old one: the row offers removal once the monitor sees it again.
    installer->install();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !installer->job() && monitor.hasSilentOutput(); }, 30000));
    EXPECT_EQ(silentOutputModules(), 1u);

    row.pressButton();
    ASSERT_TRUE(row.confirmRemove());
    row.confirmRemoval();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !installer->job() && !monitor.hasSilentOutput(); }, 30000))
        << installer->lastError().value_or("no error");
    EXPECT_EQ(silentOutputModules(), 0u);
    EXPECT_EQ(installer->lastError(), std::nullopt);
    EXPECT_EQ(
        log, (std::vector<std::string>{"Silent Output installed", "Silent Output installed", "Silent Output removed"}));
    EXPECT_EQ(row.display().buttonTitle, "Install Silent Output…");
}

} // namespace
} // namespace orvane

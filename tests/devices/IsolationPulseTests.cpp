// The Go Live / Standby round trip against the private sound server that scripts/test starts.

#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "devices/IsolationFixture.h"

#include <QProcessEnvironment>
#include <QTest>

namespace orvane {
namespace {

std::string sinkMute(const std::string& sink)
{
    return test::pactl({"get-sink-mute", QString::fromStdString(sink)}).value_or("?");
}

AudioObjectID idOf(AudioHardware& hw, const std::string& uid)
{
    const auto device = AudioDevice::find(hw, uid);
    return device ? device->id : kAudioNoDevice;
}

TEST(IsolationOnPulse, GoLiveMovesTheDefaultOffThePAAndStandbyPutsItBackUnmuted)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_TRUE(hw);

    for (auto level : {IsolationLevel::routing, IsolationLevel::lockdown}) {
        SCOPED_TRACE(std::string(rawValue(level)));
        ASSERT_TRUE(test::pactl({"set-default-sink", "orvane_test_pa"}));
        ASSERT_TRUE(test::pactl({"set-sink-mute", "orvane_test_speakers", "0"}));
        AudioDeviceMonitor monitor(*hw);
        test::FakePA pa;
        pa.uid = "orvane_test_pa";
        pa.name = "Test_PA";
        SimulatedSleepInhibitor sleep;
        SimulatedShortcutsTool tool;
        FakeClock clock;
        QTemporaryDir dir;
        IsolationController controller(pa, *hw, monitor,
                                       {SnapshotStore::init(dir.path().toStdString()),
                                        ShortcutsRunning::over(tool),
                                        sleep,
                                        clock,
                                        Calendar("UTC", "en_US"),
                                        {}});
        std::vector<std::string> lines;
        controller.log = [&](const std::string& line) { lines.push_back(line); };
        controller.setLevel(level);
        controller.setLockdown({true, true, false});

        ASSERT_TRUE(controller.goLive("Operator"));
        const std::string moved = test::pactl({"get-default-sink"}).value_or("");
        EXPECT_NE(moved, "orvane_test_pa");
        EXPECT_FALSE(moved.empty());
        EXPECT_TRUE(std::filesystem::exists(controller.store().url));
        if (level == IsolationLevel::lockdown) {
            EXPECT_EQ(sinkMute(moved), "Mute: yes");
            EXPECT_FALSE(controller.hogWarning());
            EXPECT_EQ(hw->hogModeOwner(idOf(*hw, "orvane_test_pa")), hw->processID());
            EXPECT_EQ(lines.back(), "LIVE (Lockdown)");
        }

        controller.standby("Operator");
        EXPECT_EQ(test::pactl({"get-default-sink"}).value_or(""), "orvane_test_pa");
        EXPECT_EQ(sinkMute(moved), "Mute: no");
        EXPECT_FALSE(std::filesystem::exists(controller.store().url));
        EXPECT_FALSE(controller.unrestored());
        EXPECT_EQ(hw->hogModeOwner(idOf(*hw, "orvane_test_pa")), -1);
        for (const auto& line : lines)
            EXPECT_FALSE(line.starts_with("Warning: could not")) << line;
    }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Another program holds the PA sink: lockdown falls back to routing and names its process.
TEST(IsolationOnPulse, AnotherHolderOfThePASinkIsNamedAndLeftAlone)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE unset)";
    test::coreApplication();
    auto hw = PulseAudioHardware::connect();
    ASSERT_TRUE(hw);
    ASSERT_TRUE(test::pactl({"set-default-sink", "orvane_test_pa"}));
    const AudioObjectID paID = AudioDevice::find(*hw, "orvane_test_pa")->id;

    QProcess holder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_PROP", "orvane.exclusive.sinks=orvane_test_pa");
    holder.setProcessEnvironment(env);
    holder.setStandardInputFile("/dev/zero");
    holder.start("pacat", {"--playback", "--raw", "-d", "orvane_test_speakers"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hw->hogModeOwner(paID) != -1; }, 20000));

    AudioDeviceMonitor monitor(*hw);
    test::FakePA pa;
    pa.uid = "orvane_test_pa";
    pa.name = "Test_PA";
    SimulatedSleepInhibitor sleep;
    SimulatedShortcutsTool tool;
    FakeClock clock;
    QTemporaryDir dir;
    IsolationController controller(pa, *hw, monitor,
                                   {SnapshotStore::init(dir.path().toStdString()),
                                    ShortcutsRunning::over(tool),
                                    sleep,
                                    clock,
                                    Calendar("UTC", "en_US"),
                                    {}});
    controller.setLevel(IsolationLevel::lockdown);
    ASSERT_TRUE(controller.goLive("Operator"));
    EXPECT_EQ(controller.hogWarning(),
              "Test_PA is held by pid " + std::to_string(holder.processId()) + "; Level 1 only");
    EXPECT_FALSE(controller.snapshot()->hoggedDeviceUID);
    controller.standby("Operator");
    EXPECT_EQ(hw->hogModeOwner(paID), std::int32_t(holder.processId()));
    holder.kill();
    holder.waitForFinished(5000);
}

} // namespace
} // namespace orvane

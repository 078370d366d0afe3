/*
 * Checks both outcomes of choosing the audio hardware: simulated devices when the server address
 * leads nowhere, the sound server when a test one answers. Each test attaches a LogCapture before
 * calling chooseAudioHardware, so a line written to the system log during the choice would be
 * caught. The choice must hand its line back in logLine and leave the log empty.
 */
#include "Orvane/platform/AudioHardwareChoice.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/base/SystemLog.h"
#include "platform/PulseTestServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The sink holds this object's address, so the destructor takes it off before lines is destroyed.
struct LogCapture {
    LogCapture()
    {
        setSystemLogSink([this](std::string_view category, std::string_view text) {
            lines.push_back(std::string(category) + ": " + std::string(text));
        });
    }
    ~LogCapture() { setSystemLogSink({}); }
    std::vector<std::string> lines;
};

TEST(AudioHardwareChoice, TheSimulatedDevicesStandInWhenNoServerAnswers)
{
    // Nothing can listen at a path inside a fresh, empty folder.
    QTemporaryDir empty;
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + empty.path() + "/nothing-here").toUtf8());
    FakeClock clock;
    FakeExecutor executor(clock);
    LogCapture log;
    auto choice = chooseAudioHardware(executor);
    qputenv("PULSE_SERVER", previous);
    // qgetenv gives an empty array for an unset variable too, and putting that back would leave it
    // set but empty.
    if (previous.isEmpty())
        qunsetenv("PULSE_SERVER");

    EXPECT_FALSE(choice.isReal);
    EXPECT_TRUE(choice.logLine.starts_with("Audio devices: simulated (no sound server: ")) << choice.logLine;
    EXPECT_TRUE(log.lines.empty()) << "the operator log prints the line, once";
    ASSERT_NE(choice.hardware, nullptr);
    // A failed listing becomes an empty vector, so it fails here as 0 instead of throwing.
    EXPECT_EQ(choice.hardware->deviceIDs().value_or(std::vector<AudioObjectID>{}).size(), 1u);
}

TEST(AudioHardwareChoice, TheSoundServerIsUsedWhenItAnswers)
{
    if (!test::testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    test::coreApplication();
    FakeClock clock;
    FakeExecutor executor(clock);
    LogCapture log;
    auto choice = chooseAudioHardware(executor);
    EXPECT_TRUE(choice.isReal);
    EXPECT_TRUE(
        choice.logLine.starts_with(test::testOnPipeWire() ? "Audio devices: PipeWire " : "Audio devices: pulseaudio "))
        << choice.logLine;
    EXPECT_TRUE(log.lines.empty()) << "the operator log prints the line, once";
}

} // namespace
} // namespace orvane

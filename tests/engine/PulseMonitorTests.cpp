// The monitor and the audition player against the private sound server of the test run: one
// null sink of these tests' own is the PA and another the operator's own output (the server's
// shared sinks keep their rate for other tests). Recordings of the sinks show what each one
// played. Skipped without the server.

#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/MonitorController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "engine/EngineFixture.h"
#include "engine/PulseHardwareFixture.h"
#include "engine/PulseRecording.h"
#include "platform/PulseTestServer.h"

#include <QTemporaryDir>

namespace orvane::test {
namespace {

constexpr const char* kPA = "orvane_monitor_pa";
constexpr const char* kSpeakers = "orvane_monitor_speakers";

// Whether the recording sounded, and the level of `frequency` over `seconds` after its onset:
// the upper quartile of 50 ms windows, so that a dropout of the loaded server in a few windows
// does not count against the level.
struct Heard {
    bool sounded = false;
    double amplitude = 0;
};
Heard listen(const std::vector<float>& left, double frequency, double seconds)
{
    const auto onset = std::find_if(left.begin(), left.end(), [](float s) { return std::fabs(s) > 0.02f; });
    if (onset == left.end())
        return {};
    const std::size_t window = 2400;
    const auto from = std::size_t(onset - left.begin()) + window;
    const auto windows = std::size_t(seconds * 48000) / window;
    std::vector<double> levels;
    for (std::size_t w = 0; w < windows && from + (w + 1) * window <= left.size(); ++w)
        levels.push_back(amplitudeAt(std::span<const float>(left).subspan(from + w * window, window), frequency));
    if (levels.size() < windows)
        return {true, 0};
    std::ranges::sort(levels);
    return {true, levels[levels.size() * 3 / 4]};
}

class PulseMonitorTest : public PulseHardwareTest {
protected:
    void SetUp() override
    {
        PulseHardwareTest::SetUp();
        if (setUpStopped())
            return;
        defaults = std::make_unique<Defaults>(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
        formerDefault = pactl({"get-default-sink"}).value_or("");
        paSink = std::make_unique<TestSink>(kPA, "Monitor_Test_PA");
        speakersSink = std::make_unique<TestSink>(kSpeakers, "Monitor_Test_Speakers");
        ASSERT_TRUE(paSink->loaded() && speakersSink->loaded());
    }
    void TearDown() override
    {
        if (!formerDefault.empty())
            pactl({"set-default-sink", QString::fromStdString(formerDefault)});
        paSink.reset();
        speakersSink.reset();
    }

    // Makes the sink the server's default output through the hardware layer, which returns once
    // the server reports it.
    bool makeDefault(const std::string& sink)
    {
        const auto found = device(sink);
        return found && hardware->setDefaultDevice(DefaultDeviceRole::output, found->id).has_value();
    }

    static std::unique_ptr<AudioOutputStream> pulseStream() { return PulseOutputStream::connect(); }

    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::string formerDefault;
    std::unique_ptr<TestSink> paSink;
    std::unique_ptr<TestSink> speakersSink;
};

TEST_F(PulseMonitorTest, TheMonitorPlaysTheProgramOnItsOwnSink)
{
    auto engine = std::make_unique<PAEngine>(*hardware, PulseOutputStream::connect(), clock, *executor);
    engine->setChain(flatChain());
    bool ended = false;
    engine->onPlaybackEnded = [&](const PlayRequest&, PlayOutcome) { ended = true; };
    auto pa = device(kPA);
    ASSERT_TRUE(device(kSpeakers));
    ASSERT_TRUE(pa);
    ASSERT_TRUE(engine->pin(*pa).has_value());

    AudioDeviceMonitor devices(*hardware);
    auto monitor = std::make_unique<MonitorController>(*engine, devices, *hardware, *defaults, *executor, pulseStream);
    monitor->setDeviceUID(kSpeakers);
    monitor->setLevelDB(-6);
    monitor->setOn(true);
    ASSERT_EQ(monitor->problem(), std::nullopt);
    waitUntil([] { return false; }, 400); // past the restart due after creation

    SinkRecording onPA(kPA);
    SinkRecording onMonitor(kSpeakers);
    ASSERT_TRUE(onPA.started() && onPA.flowing());
    ASSERT_TRUE(onMonitor.started() && onMonitor.flowing());
    engine->play(request("Ann", tone(1000, 0.4f, 1.0)));
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(onPA.holds(0.6));
    EXPECT_TRUE(onMonitor.holds(0.6, 0.01f));
    const auto program = listen(onPA.stop(), 1000, 0.5);
    const auto heard = listen(onMonitor.stop(), 1000, 0.5);
    EXPECT_NEAR(program.amplitude, 0.4, 0.03);
    // The same program at the monitor's own level.
    ASSERT_TRUE(heard.sounded);
    EXPECT_NEAR(heard.amplitude, 0.4 * 0.501, 0.02);

    monitor.reset();
    engine.reset();
}

TEST_F(PulseMonitorTest, APreviewPlaysOnTheDefaultSinkAndNeverOnThePA)
{
    AuditionPlayer player(*hardware, *executor, pulseStream, nullptr, dir.path().toStdString());
    ASSERT_TRUE(makeDefault(kSpeakers));

    SinkRecording onSpeakers(kSpeakers);
    ASSERT_TRUE(onSpeakers.started() && onSpeakers.flowing());
    const AuditionPlayer::Item item{QUuid::createUuid(), "Ann", tone(700, 0.3f, 0.6)};
    ASSERT_TRUE(player.toggleItem(item, kPA));
    EXPECT_EQ(player.playingID(), item.id);
    ASSERT_TRUE(waitUntil([&] { return !player.playingID(); }));
    EXPECT_TRUE(onSpeakers.holds(0.5));
    const auto heard = listen(onSpeakers.stop(), 700, 0.4);
    ASSERT_TRUE(heard.sounded);
    EXPECT_NEAR(heard.amplitude, 0.3, 0.03);
    EXPECT_TRUE(player.tempFiles().empty());

    // With the PA as the system output the preview is refused and the PA hears nothing.
    ASSERT_TRUE(makeDefault(kPA));
    SinkRecording onPA(kPA);
    ASSERT_TRUE(onPA.started() && onPA.flowing());
    const auto refused = player.toggleItem(item, kPA);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, AuditionPlayer::AuditionError::Code::systemOutputIsPA);
    waitUntil([] { return false; }, 500);
    EXPECT_FALSE(listen(onPA.stop(), 700, 0.1).sounded);
}

} // namespace
} // namespace orvane::test

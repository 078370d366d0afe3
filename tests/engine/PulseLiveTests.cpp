// Live talk against the private sound server: a pipe source that carries the PA sink's card
// properties is the PA interface's microphone. Speech with a synthetic howl goes into it and a
// recording of the sink's monitor shows the howl cut and the rest intact; a remap source on
// the sink's own monitor closes a real acoustic loop, which the feedback guard brings under
// control. Skipped without the server.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "engine/EngineFixture.h"
#include "engine/PulseHardwareFixture.h"
#include "platform/PulseTestServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace orvane::test {
namespace {

// A server module loaded for the length of a test.
class Module {
public:
    explicit Module(const QStringList& arguments)
    {
        if (auto id = pactl(QStringList{"load-module"} + arguments))
            id_ = *id;
    }
    ~Module()
    {
        if (!id_.empty())
            pactl({"unload-module", QString::fromStdString(id_)});
    }
    bool loaded() const { return !id_.empty(); }

private:
    std::string id_;
};

QString properties(const std::string& description, const std::string& card)
{
    return QString::fromStdString("\"device.description=" + description + " device.bus_path=" + card + "\"");
}

// Writes mono float samples into a pipe source's FIFO at the pace of real time, 10 ms at once.
class PipeWriter {
public:
    PipeWriter(const std::string& fifo, std::vector<float> samples)
    {
        thread_ = std::thread([this, fifo, samples = std::move(samples)] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            const auto start = std::chrono::steady_clock::now();
            for (std::size_t at = 0; at < samples.size(); at += 480) {
                const std::size_t n = std::min<std::size_t>(480, samples.size() - at);
                if (::write(fd, samples.data() + at, n * sizeof(float)) < 0)
                    break;
                std::this_thread::sleep_until(start + std::chrono::microseconds((at + n) * 1000000 / 48000));
            }
            ::close(fd);
            done_ = true;
        });
    }
    ~PipeWriter() { thread_.join(); }
    bool done() const { return done_; }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

class PulseLiveTest : public PulseHardwareTest {
protected:
    void SetUp() override
    {
        PulseHardwareTest::SetUp();
        if (setUpStopped())
            return;
        std::string why;
        auto output = PulseOutputStream::connect(&why);
        ASSERT_NE(output, nullptr) << why;
        auto input = PulseInputStream::connect(&why);
        ASSERT_NE(input, nullptr) << why;
        microphone = input.get();
        engine = std::make_unique<PAEngine>(*hardware, std::move(output), clock, *executor);
        engine->setInputStream(std::move(input));
        engine->log = [this](const std::string& line) { logs.push_back(line); };
        engine->setChain(flatChain());
    }

    void TearDown() override
    {
        engine.reset();
        executor.reset();
        hardware.reset();
    }

    // Pins the sink and arms push-to-talk on its card's source.
    void arm(const std::string& sink)
    {
        std::optional<AudioDevice> pa;
        // The card's source is made by a module of its own after the sink: on a busy machine the
        // sink can be listed before it.
        waitUntil([&] { return (pa = AudioDevice::find(*hardware, sink)).has_value() && pa->inputChannels > 0; });
        ASSERT_TRUE(pa);
        EXPECT_EQ(pa->inputChannels, 1);
        ASSERT_TRUE(engine->pin(*pa).has_value());
        const auto armed = engine->enableMic();
        ASSERT_TRUE(armed.has_value()) << armed.error().errorDescription();
        // The input opens without holding this thread; push-to-talk is on once it has started.
        ASSERT_TRUE(waitUntil([&] { return !engine->micArming(); }, 20000)) << journal();
        ASSERT_TRUE(engine->micEnabled()) << journal();
        ASSERT_TRUE(engine->isRunning());
    }

    std::string journal() const
    {
        std::string text;
        for (const auto& line : logs)
            text += line + "\n";
        return text;
    }

    std::unique_ptr<PAEngine> engine;
    PulseInputStream* microphone = nullptr;
    std::vector<std::string> logs;
};

TEST_F(PulseLiveTest, AHowlInTheMicrophoneIsCutOnThePAAndTheVoicePasses)
{
    QTemporaryDir dir;
    const std::string fifo = dir.path().toStdString() + "/mic";
    Module sink(
        {"module-null-sink", "sink_name=orvane_live_pa", "sink_properties=" + properties("Live_PA", "orvane-live")});
    Module mic({"module-pipe-source", "source_name=orvane_live_mic", QString::fromStdString("file=" + fifo),
                "format=float32le", "rate=48000", "channels=1",
                "source_properties=" + properties("Live_Mic", "orvane-live")});
    ASSERT_TRUE(sink.loaded() && mic.loaded());
    arm("orvane_live_pa");
    EXPECT_EQ(microphone->sourceName(), "orvane_live_mic");
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    ASSERT_TRUE(engine->micOpen());

    // A voice (a tone wandering around 300 Hz) with a loud steady howl at 2.63 kHz (no harmonic of
    // the voice) for 1 s.
    std::vector<float> clip(48000 * 7 / 2, 0.0f);
    double phase = 0;
    for (std::size_t i = 9600; i < clip.size() - 9600; ++i) {
        const double t = double(i) / 48000.0;
        phase += 2 * std::numbers::pi * 300 * (1 + 0.03 * std::sin(2 * std::numbers::pi * 5 * t)) / 48000.0;
        clip[i] = 0.1f * float(std::sin(phase));
        if (i < 9600 + 48000)
            clip[i] += 0.9f * float(std::sin(2 * std::numbers::pi * 2630 * t));
    }
    MonitorRecording recording("orvane_live_pa");
    ASSERT_TRUE(recording.started());
    QThread::msleep(300);
    // The clip plays in real time; on a busy machine the sink may take longer to play it out.
    auto loud = [](float s) { return std::fabs(s) > 0.3f; };
    auto recordedAfterOnset = [&](const std::vector<float>& left, double seconds) {
        const auto onset = std::find_if(left.begin(), left.end(), loud);
        return onset != left.end() && double(left.end() - onset) > 48000 * seconds;
    };
    {
        PipeWriter writer(fifo, clip);
        ASSERT_TRUE(waitUntil([&] { return writer.done(); }, 60000));
        waitUntil([&] { return recordedAfterOnset(recording.samples()[0], 3.2); }, 30000);
    }
    const auto left = recording.finish()[0];
    ASSERT_FALSE(engine->micGuard().notches.empty()) << journal();
    EXPECT_NEAR(engine->micGuard().notches.front().frequency, 2630, 40);

    const auto onset = std::find_if(left.begin(), left.end(), loud);
    ASSERT_NE(onset, left.end()) << journal();
    const auto o = std::size_t(onset - left.begin());
    ASSERT_GT(left.size(), o + 48000 * 5 / 2) << journal() << " onset " << o << " of " << left.size();
    auto slice = [&](double from, double seconds) {
        return std::span<const float>(left.data() + o + std::size_t(from * 48000), std::size_t(seconds * 48000));
    };
    const double before = amplitudeAt(slice(0.0, 0.05), 2630);
    const double after = amplitudeAt(slice(0.8, 0.1), 2630);
    EXPECT_GT(before, 0.4);
    EXPECT_LT(after, 0.5 * before) << journal();
    // The voice after the howl: at its own level, apart from the guard's level steps.
    const double expected = 0.1 / std::sqrt(2.0) * std::pow(10.0, engine->micGuard().gainDB / 20.0);
    EXPECT_NEAR(rms(slice(1.3, 0.8)), expected, 0.25 * expected) << journal();
    engine->endMicTalk();
}

TEST_F(PulseLiveTest, ARealLoopIsNotchedTurnedDownOrMuted)
{
    Module sink(
        {"module-null-sink", "sink_name=orvane_loop_pa", "sink_properties=" + properties("Loop_PA", "orvane-loop")});
    Module loop({"module-remap-source", "master=orvane_loop_pa.monitor", "source_name=orvane_loop_mic", "channels=1",
                 "channel_map=mono", "source_properties=" + properties("Loop_Mic", "orvane-loop")});
    ASSERT_TRUE(sink.loaded() && loop.loaded());
    arm("orvane_loop_pa");
    // The master level and the microphone's presence lift put the loop's gain above one; the
    // keep-awake noise starts it ringing.
    ProcessingChain chain = engine->chain();
    chain.masterGainDB = 6;
    engine->setChain(chain);
    engine->setKeepAwakeVolume(1);
    ASSERT_TRUE(engine->beginMicTalk(nullptr));
    // How far the guard has to go depends on the loop's gain on this machine: one first notch
    // may already end the howl (the guard then eases it), or it deepens, adds notches, turns the
    // microphone down or mutes it.
    const bool controlled = waitUntil(
        [&] {
            const auto& g = engine->micGuard();
            return !g.notches.empty() || g.gainDB < 0 || g.muted;
        },
        15000);
    EXPECT_TRUE(controlled) << journal();
    EXPECT_TRUE(std::ranges::any_of(logs, [](const std::string& l) { return l.starts_with("Computer microphone: "); }));
    engine->endMicTalk();
    EXPECT_FALSE(engine->micMutedForFeedback());
}

} // namespace
} // namespace orvane::test

// The engine pinning its output, arming its microphone input, and a recording starting, on a
// sound server that has stopped answering (SIGSTOP on a server of the test's own, so that the
// run's shared servers go on for the other tests). The device records come from simulated
// hardware, so that only the streams talk to the frozen server.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/AudioOutputStream.h"
#include "Orvane/platform/linux/PulseAudioRecorder.h"
#include "Orvane/platform/linux/PulseInputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "platform/PrivatePulseServer.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace orvane::test {
namespace {

constexpr const char* kSink = "orvane_frozen_pa";

// The main thread's queued calls, one after another: each one queues the next while `going`.
class QueuedCalls {
public:
    void start()
    {
        going_ = true;
        QTimer::singleShot(0, [this] { next(); });
    }
    void stop() { going_ = false; }
    int served() const { return served_; }

private:
    void next()
    {
        ++served_;
        if (going_)
            QTimer::singleShot(0, [this] { next(); });
    }
    bool going_ = false;
    int served_ = 0;
};

TEST(PulseEngineFrozenServer, APinOnAFrozenServerLeavesTheEventLoopServingAndGivesUpWithWordsAtTheDeadline)
{
    if (!testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    coreApplication();
    PrivatePulseServer server({QString("module-null-sink sink_name=") + kSink});
    ASSERT_TRUE(server.start());
    QtMainExecutor executor;
    SimulatedAudioHardware hardware(&executor);
    SimulatedDevice box;
    box.uid = kSink;
    box.name = "Front of house";
    box.outputChannels = 2;
    const AudioObjectID id = hardware.plug(box);
    const auto device = AudioDevice::read(hardware, id);
    ASSERT_TRUE(device);

    std::string why;
    auto stream = PulseOutputStream::connect(&why);
    ASSERT_NE(stream, nullptr) << why;
    PulseOutputStream* output = stream.get();
    SystemClock clock;
    PAEngine engine(hardware, std::move(stream), clock, executor);
    std::vector<std::string> logs;
    std::vector<std::string> told;
    engine.log = [&](const std::string& line) { logs.push_back(line); };
    QObject::connect(&engine, &PAEngine::outputDidNotStart,
                     [&](const QString& text) { told.push_back(text.toStdString()); });
    auto playing = [&] { return output->isRunning() && !output->opening(); };

    // A first pin while the server runs: the server takes the stream.
    ASSERT_TRUE(engine.pin(*device).has_value());
    ASSERT_TRUE(waitUntil(playing, 20000));

    server.pause();
    QueuedCalls calls;
    calls.start();
    // pin returns without an answer from the server, the stream opening, and ran no queued call
    // inside itself.
    ASSERT_TRUE(engine.pin(*device).has_value());
    EXPECT_EQ(calls.served(), 0);
    EXPECT_TRUE(output->opening());
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 30000)) << "the pin never gave up";
    const int servedWhileWaiting = calls.served();
    calls.stop();
    // The event loop went on turning while the stream waited for the server: queued calls ran
    // between the pin's return and its giving up, one after another (a pin that waited on this
    // thread would have let none run before it gave up).
    EXPECT_GT(servedWhileWaiting, 10);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(output->isRunning());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front(),
              "The PA output Front of house did not start: the sound server did not answer in time. "
              "Check that the computer's sound server runs, then choose Front of house again "
              "(Settings ▸ Speakers).");
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Output did not start: " + told.front()), logs.end());

    // Once the server runs on, the next pin plays.
    ASSERT_TRUE(server.resumeUntilItAnswers());
    ASSERT_TRUE(engine.pin(*device).has_value());
    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(waitUntil(playing, 20000));
    EXPECT_EQ(told.size(), 1u);
}

// A sink and a microphone of one card (the same bus path), so that the sink's input is that
// microphone: a mono source remapped from the sink's monitor.
QStringList cardWithMicrophone(const QString& sink, const QString& mic)
{
    const QString card = "device.bus_path=" + sink;
    return {"module-null-sink sink_name=" + sink + " sink_properties=" + card,
            "module-remap-source master=" + sink + ".monitor source_name=" + mic +
                " channels=1 channel_map=mono source_properties=" + card};
}

TEST(PulseEngineFrozenServer, ArmingTheMicrophoneOnAFrozenServerLeavesTheEventLoopServingAndSaysWhichInputAtTheDeadline)
{
    if (!testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    coreApplication();
    PrivatePulseServer server(cardWithMicrophone(kSink, "orvane_frozen_mic"));
    ASSERT_TRUE(server.start());
    QtMainExecutor executor;
    SimulatedAudioHardware hardware(&executor);
    SimulatedDevice box;
    box.uid = kSink;
    box.name = "Front of house";
    box.outputChannels = 2;
    box.inputChannels = 1;
    const auto device = AudioDevice::read(hardware, hardware.plug(box));
    ASSERT_TRUE(device);

    std::string why;
    auto output = PulseOutputStream::connect(&why);
    ASSERT_NE(output, nullptr) << why;
    auto input = PulseInputStream::connect(&why);
    ASSERT_NE(input, nullptr) << why;
    PulseInputStream* microphone = input.get();
    SystemClock clock;
    PAEngine engine(hardware, std::move(output), clock, executor);
    engine.setInputStream(std::move(input));
    std::vector<std::string> logs;
    std::vector<std::string> told;
    engine.log = [&](const std::string& line) { logs.push_back(line); };
    QObject::connect(&engine, &PAEngine::micDidNotStart,
                     [&](const QString& text) { told.push_back(text.toStdString()); });
    auto armed = [&] { return waitUntil([&] { return !engine.micArming(); }, 30000) && engine.micEnabled(); };

    // Armed while the server runs: the input starts, in the microphone's one channel.
    ASSERT_TRUE(engine.pin(*device).has_value());
    auto journal = [&] {
        std::string text;
        for (const auto& line : logs)
            text += line + "\n";
        return text;
    };
    ASSERT_TRUE(engine.enableMic().has_value());
    ASSERT_TRUE(armed()) << journal();
    EXPECT_EQ(microphone->channels(), 1u);
    EXPECT_EQ(microphone->sourceName(), "orvane_frozen_mic");
    engine.disableMic();

    server.pause();
    QueuedCalls calls;
    calls.start();
    // enableMic returns without an answer from the server, the input opening, and ran no queued
    // call inside itself.
    ASSERT_TRUE(engine.enableMic().has_value());
    EXPECT_EQ(calls.served(), 0);
    EXPECT_TRUE(engine.micArming());
    EXPECT_TRUE(microphone->opening());
    EXPECT_FALSE(engine.micEnabled());
    ASSERT_TRUE(waitUntil([&] { return !told.empty(); }, 30000)) << "the input never gave up";
    const int servedWhileWaiting = calls.served();
    calls.stop();
    EXPECT_GT(servedWhileWaiting, 10);
    EXPECT_FALSE(engine.micEnabled());
    EXPECT_FALSE(engine.micArming());
    EXPECT_FALSE(microphone->isRunning());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front(),
              "The microphone input of Front of house did not start: the sound server did not answer in time. "
              "Check that the computer's sound server runs, then switch push-to-talk on again "
              "(Settings ▸ Speakers).");
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Microphone did not start: " + told.front()), logs.end());

    // Once the server runs on, the next try arms.
    ASSERT_TRUE(server.resumeUntilItAnswers());
    ASSERT_TRUE(engine.pin(*device).has_value());
    ASSERT_TRUE(engine.enableMic().has_value());
    EXPECT_TRUE(armed()) << journal();
    EXPECT_EQ(told.size(), 1u);
}

TEST(PulseEngineFrozenServer, ARecordingOnAFrozenServerLeavesTheEventLoopServingAndIsRefusedInWordsAtTheDeadline)
{
    if (!testPulseAvailable())
        GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
    coreApplication();
    PrivatePulseServer server(cardWithMicrophone(kSink, "orvane_frozen_mic"));
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path take = dir.path().toStdString() + "/take.caf";
    PulseAudioRecorder recorder;
    std::vector<std::expected<void, RecordingStartError>> answers;
    recorder.setStartHandler([&](std::expected<void, RecordingStartError> answer) { answers.push_back(answer); });

    server.pause();
    QueuedCalls calls;
    calls.start();
    ASSERT_TRUE(recorder.start(take, RecordingSettings{48000, 1}).has_value());
    EXPECT_EQ(calls.served(), 0);
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }, 30000)) << "the recording never gave up";
    const int servedWhileWaiting = calls.served();
    calls.stop();
    EXPECT_GT(servedWhileWaiting, 10);
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_FALSE(answers.front().has_value());
    EXPECT_EQ(answers.front().error().kind, RecordingStartError::Kind::refused);
    EXPECT_EQ(answers.front().error().description,
              "Recording could not start: the sound server did not answer in time. Check that the computer's "
              "sound server runs, then record again.");
    EXPECT_FALSE(std::filesystem::exists(take));

    // Once the server runs on, the next recording starts and keeps its file.
    ASSERT_TRUE(server.resumeUntilItAnswers());
    answers.clear();
    ASSERT_TRUE(recorder.start(take, RecordingSettings{48000, 1}).has_value());
    ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }, 30000));
    EXPECT_TRUE(answers.front().has_value());
    recorder.stop();
    EXPECT_TRUE(std::filesystem::exists(take));
}

} // namespace
} // namespace orvane::test

// The engine pinning its output on a sound server that has stopped answering (SIGSTOP on a
// server of the test's own, so that the run's shared servers go on for the other tests). The
// device records come from simulated hardware, so that only the output stream talks to the
// frozen server.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/AudioOutputStream.h"
#include "Orvane/platform/linux/PulseOutputStream.h"
#include "Orvane/platform/sim/SimulatedAudioHardware.h"
#include "platform/PrivatePulseServer.h"

#include <QTimer>

#include <gtest/gtest.h>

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
    server.resume();
    // A server woken from SIGSTOP under load may take a while to catch up: once it answers again.
    ASSERT_TRUE(waitUntil([] { return pactl({"info"}).has_value(); }, 30000));
    ASSERT_TRUE(engine.pin(*device).has_value());
    EXPECT_TRUE(engine.isRunning());
    EXPECT_TRUE(waitUntil(playing, 20000));
    EXPECT_EQ(told.size(), 1u);
}

} // namespace
} // namespace orvane::test

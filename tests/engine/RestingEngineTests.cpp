// An engine that rests: nothing repeats on the main thread, the output stops asking for sound
// and the program tap is not fed while nothing plays; the end of a play wakes the report reader
// at once; dropouts of the output are counted and logged once per play.

#include "Orvane/engine/MonitorRing.h"
#include "Orvane/engine/MonitorSink.h"
#include "Orvane/engine/Renderer.h"
#include "Orvane/engine/WakeThread.h"
#include "engine/EngineFixture.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace orvane::test {
namespace {

class RestingEngineTest : public EngineFixture { };

TEST_F(RestingEngineTest, DropoutsOfAPlayAreLoggedOnceWithTheirCountAndTheNextCleanPlayClearsThem)
{
    engine->setChain(plainChain());
    pinUSB();
    advance(100);
    output->clearRecorded();
    engine->play(request("Gate A", tone(1000, 0.5f, 1.0)));
    advance(300);
    output->delayPulls(3); // the render side misses 30 ms: the device plays a hole
    advance(200);
    output->delayPulls(1);
    advance(1000);
    ASSERT_EQ(endings, (std::vector<Ending>{{"Gate A", PlayOutcome::played}}));

    // The hole is in what the device played, and the play's two dropouts are told once.
    const auto& left = output->recorded()[0];
    std::size_t longestQuiet = 0;
    for (std::size_t i = 4800, run = 0; i < 48000 && i < left.size(); ++i) {
        run = left[i] == 0.0f ? run + 1 : 0;
        longestQuiet = std::max(longestQuiet, run);
    }
    EXPECT_GE(longestQuiet, 3u * 480);
    const auto told = std::count_if(logs.begin(), logs.end(),
                                    [](const std::string& l) { return l.find("dropout") != std::string::npos; });
    EXPECT_EQ(told, 1);
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "2 dropouts while playing \"Gate A\": the computer did not feed the sound in time"),
              logs.end());
    EXPECT_EQ(engine->lastPlayDropouts(), 2u);

    engine->play(request("Gate B", tone(1000, 0.5f, 0.5)));
    advance(1000);
    EXPECT_EQ(endings.size(), 2u);
    EXPECT_EQ(engine->lastPlayDropouts(), 0u);
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& l) { return l.find("dropout") != std::string::npos; }),
              1);
}

TEST_F(RestingEngineTest, NothingRepeatsWhileNothingPlaysAndTheOutputRestsUntilWorkArrives)
{
    pinUSB();
    engine->setChain(plainChain());
    auto settle = [&] { advance(PAEngine::kDrainLinger.count() + 100); };
    settle();
    EXPECT_FALSE(engine->drainRunning());
    EXPECT_TRUE(engine->outputResting());
    EXPECT_TRUE(engine->isRunning()) << "a resting output still counts as running";
    EXPECT_EQ(executor.pendingCount(), 0u) << "not even the device's clock runs";

    engine->play(request("Gate A", tone(1000, 0.5f, 0.3)));
    // It wakes once all the play's commands are in: the next turn of the event loop.
    executor.runPending();
    EXPECT_FALSE(engine->outputResting());
    advance(50);
    EXPECT_TRUE(engine->drainRunning());
    advance(500);
    EXPECT_EQ(endings.size(), 1u);
    settle();
    EXPECT_FALSE(engine->drainRunning());
    EXPECT_TRUE(engine->outputResting());
    EXPECT_EQ(executor.pendingCount(), 0u);

    // The keep-awake noise must reach the speaker: no rest while it is on.
    engine->setKeepAwakeVolume(1);
    settle();
    EXPECT_FALSE(engine->outputResting());
    EXPECT_EQ(executor.pendingCount(), 1u);
    engine->setKeepAwakeVolume(0);
    settle();
    EXPECT_TRUE(engine->outputResting());
}

TEST_F(RestingEngineTest, AResumedOutputPlaysTheCueWholeFromItsFirstSample)
{
    pinUSB();
    engine->setChain(plainChain());
    advance(PAEngine::kDrainLinger.count() + 100);
    ASSERT_TRUE(output->resting());
    output->clearRecorded();

    auto chime = tone(500, 0.2f, 0.1);
    auto voice = tone(1000, 0.2f, 0.2);
    PlayRequest r = request("Gate B", voice);
    r.chime = chime;
    r.chimeName = "Ding";
    r.gapMilliseconds = 100;
    engine->play(r);
    advance(1000);
    ASSERT_EQ(endings, (std::vector<Ending>{{"Gate B", PlayOutcome::played}}));

    // Every sample of chime and voice is on the device, in order, at the level of the first
    // one: nothing was cut while the output woke up.
    const auto& left = output->recorded()[0];
    const auto first = std::find_if(left.begin(), left.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, left.end());
    const std::size_t at = std::size_t(first - left.begin()) - 1; // a sine starts at 0
    const float gain = left[at + 1] / chime->channel(0)[1];
    EXPECT_NEAR(gain, 1.0f, 0.5f);
    auto expectWhole = [&](const AudioBuffer& sound, std::size_t from) {
        ASSERT_LE(from + sound.frameLength(), left.size());
        for (std::size_t i = 0; i < sound.frameLength(); ++i)
            ASSERT_NEAR(left[from + i], gain * sound.channel(0)[i], 1e-4f) << "frame " << i;
    };
    expectWhole(*chime, at);
    expectWhole(*voice, at + 4800 + 4800);
}

TEST_F(RestingEngineTest, TheTapKeepsTheMetersPaceOnlyWhileAViewFollowsTheMeterOrTheMonitorPlays)
{
    pinUSB();
    engine->setChain(plainChain());
    engine->play(request("Gate A", tone(1000, 0.5f, 2.0)));
    advance(100);
    EXPECT_FALSE(engine->renderer().tapHurried()) << "nothing shows the meter";

    {
        QObject view;
        QObject::connect(engine.get(), &PAEngine::meterChanged, &view, [] {});
        EXPECT_TRUE(engine->renderer().tapHurried()) << "at once when a view follows it";
        advance(300);
        EXPECT_TRUE(engine->renderer().tapHurried());
    }
    advance(300);
    EXPECT_FALSE(engine->renderer().tapHurried()) << "the view is gone";

    engine->monitorSink().setRing(std::make_shared<MonitorRing>(9600, 2400));
    EXPECT_TRUE(engine->renderer().tapHurried()) << "the monitor plays the tap";
    engine->monitorSink().setRing(nullptr);
    EXPECT_FALSE(engine->renderer().tapHurried());
}

// Renders `frames` of what the graph plays now.
void renderFor(Renderer& renderer, std::uint32_t frames)
{
    std::vector<float> left(480), right(480);
    float* channels[2] = {left.data(), right.data()};
    for (std::uint32_t done = 0; done < frames; done += 480)
        renderer.render(channels, 480);
}

// `frames` of a constant 0.25 on both channels.
std::shared_ptr<const AudioBuffer> constantBuffer(std::uint32_t frames)
{
    auto buffer = std::make_shared<AudioBuffer>(kWorkingFormat, frames);
    std::fill(buffer->channel(0).begin(), buffer->channel(0).end(), 0.25f);
    std::fill(buffer->channel(1).begin(), buffer->channel(1).end(), 0.25f);
    return buffer;
}

// Plays `buffer` on the program's voice player from the next pull on.
void startVoice(Renderer& renderer, std::shared_ptr<const AudioBuffer> buffer, std::uint64_t token, bool notify)
{
    ASSERT_TRUE(renderer.schedule(renderPlayer::programVoice, std::move(buffer), 0, token, notify));
    RenderCommand play;
    play.kind = RenderCommand::Kind::play;
    play.mask = 1u << renderPlayer::programVoice;
    ASSERT_TRUE(renderer.send(play));
}

TEST(RendererRestTest, TheTapRestsAfterASecondOfSilenceUnlessEveryFrameIsWantedAndWakesForSound)
{
    Renderer renderer;
    renderer.setActive(true);
    auto drainTap = [&] {
        std::vector<float> sink(renderer.tapRing().size());
        renderer.tapRing().read(sink.data(), sink.size());
        return sink.size() / 2;
    };
    renderFor(renderer, 24000);
    EXPECT_GE(drainTap(), 24000u); // the first second of silence still reaches the meter
    renderFor(renderer, 28800);
    EXPECT_GE(drainTap(), 23000u);
    renderFor(renderer, 9600);
    EXPECT_EQ(drainTap(), 0u);
    std::vector<RenderReport> reports;
    renderer.drain([&](const RenderReport& r) { reports.push_back(r); });
    EXPECT_TRUE(reports.empty()) << "a silent engine reports nothing";
    EXPECT_FALSE(renderer.owesReports());

    renderer.setTapAlways(true);
    renderFor(renderer, 9600);
    EXPECT_EQ(drainTap(), 9600u);
    renderer.setTapAlways(false);

    // Sound wakes the tap again.
    startVoice(renderer, constantBuffer(4800), 1, true);
    renderFor(renderer, 4800);
    EXPECT_GE(drainTap(), 4000u);
}

// Counts the rounds a WakeThread runs; waits for a count without a timed assertion.
struct Rounds {
    std::function<void()> counter()
    {
        return [this] {
            std::lock_guard lock(mutex);
            ++count;
            changed.notify_all();
        };
    }
    bool waitFor(int n)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
    }
    int total()
    {
        std::lock_guard lock(mutex);
        return count;
    }

    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

TEST(RendererRestTest, TheEndOfABufferThatAsksForNoticeWakesTheReportReaderAndNothingElseDoes)
{
    Rounds rounds;
    WakeThread reader;
    Renderer renderer;
    renderer.setReportWake(&reader);
    reader.start(rounds.counter());
    ASSERT_TRUE(rounds.waitFor(1));
    renderer.setActive(true);

    const auto buffer = constantBuffer(4800);
    startVoice(renderer, buffer, 1, false); // ends unnoticed
    renderFor(renderer, 9600);
    startVoice(renderer, buffer, 2, true);
    renderFor(renderer, 2400); // under way
    renderFor(renderer, 4800); // its end
    ASSERT_TRUE(rounds.waitFor(2));
    renderFor(renderer, 48000); // silence and progress reports
    reader.stop();
    EXPECT_EQ(rounds.total(), 2);
}

TEST(WakeThreadTest, RunsOnceAtStartAndThenOnlyWhenWoken)
{
    Rounds rounds;
    WakeThread thread;
    thread.start(rounds.counter());
    ASSERT_TRUE(rounds.waitFor(1));
    for (int i = 0; i < 3; ++i) {
        thread.wake();
        ASSERT_TRUE(rounds.waitFor(2 + i));
    }
    thread.stop();
    EXPECT_EQ(rounds.total(), 4); // no round without a wake
}

} // namespace
} // namespace orvane::test

// The renderer alone: graphs swapped and commands sent while another thread renders, and the
// old graphs and spent buffers freed on this thread only once the render side has let go.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/engine/Renderer.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(RendererTest, GraphSwapsAndCommandsRaceTheRenderThread)
{
    Renderer renderer;
    renderer.setActive(true);
    std::atomic<bool> done{false};
    std::thread device([&] {
        std::vector<float> left(300), right(300);
        float* channels[2] = {left.data(), right.data()};
        while (!done.load()) {
            renderer.render(channels, 300); // uneven against the graph's blocks
        }
    });

    auto buffer = std::make_shared<AudioBuffer>(kWorkingFormat, 100);
    std::weak_ptr<AudioBuffer> watch = buffer;
    int completions = 0;
    for (int i = 0; i < 3000; ++i) {
        if (i % 100 == 0)
            renderer.install(std::make_unique<RenderGraph>(renderer.nextEpoch(), std::uint32_t(i / 100 % 3), 4));
        if (renderer.schedule(renderPlayer::programVoice, buffer, 0, std::uint64_t(i), true)) {
            RenderCommand play;
            play.kind = RenderCommand::Kind::play;
            play.mask = 1u << renderPlayer::programVoice;
            renderer.send(play);
        }
        renderer.drain([&](const RenderReport& report) {
            if (report.kind == RenderReport::Kind::completed)
                ++completions;
        });
        if (i % 10 == 0)
            std::this_thread::yield();
    }
    // One more play, sent once the ring has room, completes while the render side goes on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!renderer.schedule(renderPlayer::programVoice, buffer, 0, 9999, true) &&
           std::chrono::steady_clock::now() < deadline)
        renderer.drain([](const RenderReport&) {});
    RenderCommand last;
    last.kind = RenderCommand::Kind::play;
    last.mask = 1u << renderPlayer::programVoice;
    while (!renderer.send(last) && std::chrono::steady_clock::now() < deadline)
        renderer.drain([](const RenderReport&) {});
    while (completions == 0 && std::chrono::steady_clock::now() < deadline) {
        renderer.drain([&](const RenderReport& report) {
            if (report.kind == RenderReport::Kind::completed)
                ++completions;
        });
        std::this_thread::yield();
    }
    done = true;
    device.join();
    renderer.setActive(false);

    EXPECT_GT(completions, 0);
    EXPECT_EQ(renderer.retiredGraphs(), 0u);
    // What the last graph still holds stays alive; everything else was let go.
    EXPECT_LE(renderer.retainedBuffers(), RenderGraph::kSlotsPerPlayer);
    buffer.reset();
    EXPECT_EQ(watch.expired(), renderer.retainedBuffers() == 0);
}

TEST(RendererTest, ACommandForAGraphThatIsGoneComesBack)
{
    Renderer renderer; // inactive: this thread applies commands itself
    auto buffer = std::make_shared<AudioBuffer>(kWorkingFormat, 10);
    ASSERT_TRUE(renderer.schedule(renderPlayer::programChime, buffer, 0, 1, false));
    EXPECT_EQ(renderer.retainedBuffers(), 1u);
    // A new graph: the old one, with the buffer it held, is freed here.
    renderer.install(std::make_unique<RenderGraph>(renderer.nextEpoch(), 0, 2));
    EXPECT_EQ(renderer.retiredGraphs(), 0u);
    EXPECT_EQ(renderer.retainedBuffers(), 0u);
    EXPECT_EQ(buffer.use_count(), 1);
}

} // namespace
} // namespace orvane

// A chain at rest given silence is passed by whole; a chain that still holds something of the
// sound before (the EQ's ringing, the compressor's release) runs on the silence after it: the
// tail goes on sounding and the gain reduction comes back step by step.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/EQFilter.h"
#include "Orvane/engine/RenderGraph.h"
#include "Orvane/engine/SpscRing.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace orvane {
namespace {

TEST(RenderGraphRest, SilenceAfterSoundRunsTheChainUntilItRests)
{
    RenderGraph graph(1, 0, 2);
    auto eq = std::make_unique<EQFilter>(2, 48000);
    ProcessingChain::EQBand band;
    band.frequency = 800;
    band.gainDB = 9;
    band.q = 6; // rings well past the burst
    eq->setBands({band}, 0, false);
    ChainParams params;
    params.inputGain = 2;
    params.compressor = {-30, 8, 0.001f, 0.3f, 0};
    graph.setChain(renderChain::master, params, std::move(eq));

    constexpr std::size_t kBurst = 2 * RenderGraph::kBlockFrames;
    std::vector<float> burst(kBurst);
    for (std::size_t i = 0; i < kBurst; ++i)
        burst[i] = 0.4f * float(std::sin(2 * 3.14159265358979 * 800 * double(i) / 48000));
    const auto buffer = std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{burst, burst});

    SpscRing<RenderReport> reports(64);
    KeepAwakeNoise noise;
    std::vector<float> left(RenderGraph::kBlockFrames), right(RenderGraph::kBlockFrames);
    float* out[2] = {left.data(), right.data()};
    std::int64_t frame = 0;
    auto block = [&] {
        graph.process(out, RenderGraph::kBlockFrames, frame, noise, reports, nullptr);
        frame += RenderGraph::kBlockFrames;
    };
    auto silentBits = [&] {
        for (std::size_t i = 0; i < left.size(); ++i)
            if (std::bit_cast<std::uint32_t>(left[i]) != 0 || std::bit_cast<std::uint32_t>(right[i]) != 0)
                return false;
        return true;
    };

    // At rest, silence in: +0.0 out, nothing compressed.
    block();
    EXPECT_TRUE(silentBits());
    EXPECT_EQ(graph.compressionDB(), 0.0f);

    RenderCommand schedule;
    schedule.kind = RenderCommand::Kind::schedule;
    schedule.player = renderPlayer::programVoice;
    schedule.buffer = buffer.get();
    schedule.at = 0;
    graph.apply(schedule, reports, frame);
    RenderCommand play;
    play.kind = RenderCommand::Kind::play;
    play.mask = 1u << renderPlayer::programVoice;
    graph.apply(play, reports, frame);
    block();
    block();
    const float compressed = graph.compressionDB();
    ASSERT_GT(compressed, 1.0f);

    // The burst is over: the EQ rings on and the compressor releases, block after block.
    block();
    EXPECT_FALSE(silentBits()) << "the EQ's tail was cut";
    EXPECT_LT(graph.compressionDB(), compressed);
    EXPECT_GT(graph.compressionDB(), 0.0f);
    float before = graph.compressionDB();
    for (int i = 0; i < 4; ++i) {
        block();
        EXPECT_LT(graph.compressionDB(), before) << "block " << i << " after the burst";
        before = graph.compressionDB();
    }
}

} // namespace
} // namespace orvane

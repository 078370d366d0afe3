// The zone graph's matrix, written straight onto the output channels: each channel is 0 plus
// its crosspoints' rows × gains in row order, whatever order the crosspoints are listed in;
// crosspoints at 0, onto no channel or from no row are left out; a channel with none is
// silence whatever the buffer held. Blocks of an odd length and of a whole block.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/engine/RenderGraph.h"
#include "Orvane/engine/SpscRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane {
namespace {

TEST(RenderGraphMatrix, EachChannelSumsItsCrosspointsInRowOrder)
{
    constexpr std::size_t kFrames = 37 + RenderGraph::kBlockFrames;
    // Quiet enough that the default chains (compressor from -18 dB) pass every sample as is.
    auto wave = [](double phase) {
        std::vector<float> v(kFrames);
        for (std::size_t i = 0; i < kFrames; ++i)
            v[i] = 0.05f * float(std::sin(0.37 * double(i) + phase));
        return v;
    };
    const auto zone0 = std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{wave(0), wave(1)});
    const auto zone1 = std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{wave(2), wave(3)});

    RenderGraph graph(1, 2, 4);
    auto matrix = std::make_unique<MatrixGains>();
    // Rows: zone 0 L, R, zone 1 L, R, program L, R. Listed out of row order.
    const MatrixGains::Point points[] = {{3, 0, 0.5f}, {1, 0, 1.0f}, {0, 0, 2.0f}, {1, 9, 1.0f},
                                         {2, 1, 0.0f}, {4, 1, 1.0f}, {7, 2, 1.0f}, {2, 1, 0.25f}};
    for (const auto& point : points)
        matrix->points[matrix->count++] = point;
    graph.setMatrix(std::move(matrix));
    SpscRing<RenderReport> reports(64);
    for (const auto& [player, buffer] :
         {std::pair{renderPlayer::branchChime(0), zone0.get()}, std::pair{renderPlayer::branchChime(1), zone1.get()}}) {
        RenderCommand schedule;
        schedule.kind = RenderCommand::Kind::schedule;
        schedule.player = player;
        schedule.buffer = buffer;
        graph.apply(schedule, reports, 0);
    }
    RenderCommand play;
    play.kind = RenderCommand::Kind::play;
    play.mask = (1u << renderPlayer::branchChime(0)) | (1u << renderPlayer::branchChime(1));
    graph.apply(play, reports, 0);

    std::vector<std::vector<float>> out(4, std::vector<float>(kFrames, 7.0f)); // stale samples
    KeepAwakeNoise noise;
    std::size_t start = 0;
    for (const std::uint32_t frames : {37u, RenderGraph::kBlockFrames}) {
        float* channels[4];
        for (std::size_t c = 0; c < 4; ++c)
            channels[c] = out[c].data() + start;
        graph.process(channels, frames, std::int64_t(start), noise, reports, nullptr);
        start += frames;
    }
    const auto& a = zone0->channel(0);
    const auto& b = zone0->channel(1);
    const auto& c = zone1->channel(0);
    const auto& d = zone1->channel(1);
    for (std::size_t i = 0; i < kFrames; ++i) {
        float left = 0;
        left += a[i] * 2.0f;
        left += b[i] * 1.0f;
        left += d[i] * 0.5f;
        float second = 0;
        second += c[i] * 0.25f;
        second += 0.0f * 1.0f; // the silent program
        ASSERT_EQ(out[0][i], left) << "frame " << i;
        ASSERT_EQ(out[1][i], second) << "frame " << i;
        ASSERT_EQ(out[2][i], 0.0f) << "frame " << i; // only a crosspoint from no row
        ASSERT_EQ(out[3][i], 0.0f) << "frame " << i; // no crosspoint
    }
}

} // namespace
} // namespace orvane

#include "Orvane/audio/Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace orvane {

namespace {

constexpr double kRequiredRate = 48000;
constexpr std::size_t kBlockFrames = 19200; // 400 ms
constexpr std::size_t kHopFrames = 4800;    // 100 ms
constexpr double kAbsoluteGateLUFS = -70;
constexpr double kRelativeGateLU = 10;
constexpr double kPowerFloor = 1e-12;

struct Section {
    double b0, b1, b2, a1, a2;
};

// The K-weighting filter at 48 kHz: a high-frequency shelf, then a high-pass.
constexpr Section kShelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
constexpr Section kHighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

// K-weights one channel from zero filter state and returns the sums of the squared weighted
// samples over consecutive spans of `span` frames (as many as fit in `frames`). Each stage
// recurs in double precision and its output is taken to single precision, as a stored float
// would be, before the next stage and the square see it. No copy of the channel is made.
std::vector<double> weightedSquareSums(std::span<const float> samples, std::size_t frames, std::size_t span)
{
    std::vector<double> sums(frames / span, 0.0);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // shelf state
    double u1 = 0, u2 = 0, v1 = 0, v2 = 0; // high-pass state
    const float* in = samples.data();
    for (double& sum : sums) {
        double acc = 0;
        for (std::size_t i = 0; i < span; ++i) {
            const double x = *in++;
            const double y = kShelf.b0 * x + kShelf.b1 * x1 + kShelf.b2 * x2 - kShelf.a1 * y1 - kShelf.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            const double u = static_cast<float>(y);
            const double v =
                kHighPass.b0 * u + kHighPass.b1 * u1 + kHighPass.b2 * u2 - kHighPass.a1 * v1 - kHighPass.a2 * v2;
            u2 = u1;
            u1 = u;
            v2 = v1;
            v1 = v;
            const auto weighted = static_cast<float>(v);
            const float square = weighted * weighted;
            acc += square;
        }
        sum = acc;
    }
    return sums;
}

double blockLoudness(double power)
{
    return -0.691 + 10.0 * std::log10(std::max(power, kPowerFloor));
}

double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

} // namespace

double integratedLoudness(const AudioBuffer& buffer)
{
    constexpr double kNothing = -std::numeric_limits<double>::infinity();
    const std::size_t n = buffer.frameLength();
    if (buffer.sampleRate() != kRequiredRate || n < 1 || buffer.channelCount() == 0)
        return kNothing;

    // Block powers: whole 400 ms blocks every 100 ms, or one block over a shorter buffer. A
    // block's sum of squares is the sum of its four 100 ms spans, each squared sample summed once.
    std::vector<double> powers;
    if (n < kBlockFrames) {
        double power = 0;
        for (std::uint32_t c = 0; c < buffer.channelCount(); ++c)
            power += weightedSquareSums(buffer.channel(c), n, n)[0] / static_cast<double>(n);
        powers.push_back(power);
    } else {
        constexpr std::size_t kSpansPerBlock = kBlockFrames / kHopFrames;
        const std::size_t blocks = (n - kBlockFrames) / kHopFrames + 1;
        const std::size_t spans = blocks + kSpansPerBlock - 1;
        powers.assign(blocks, 0.0);
        for (std::uint32_t c = 0; c < buffer.channelCount(); ++c) {
            const auto sums = weightedSquareSums(buffer.channel(c), spans * kHopFrames, kHopFrames);
            for (std::size_t b = 0; b < blocks; ++b) {
                double blockSum = 0;
                for (std::size_t k = 0; k < kSpansPerBlock; ++k)
                    blockSum += sums[b + k];
                powers[b] += blockSum / static_cast<double>(kBlockFrames);
            }
        }
    }

    std::vector<double> aboveAbsolute;
    for (const double z : powers)
        if (blockLoudness(z) > kAbsoluteGateLUFS)
            aboveAbsolute.push_back(z);
    if (aboveAbsolute.empty())
        return kNothing;

    const double relativeGate = blockLoudness(mean(aboveAbsolute)) - kRelativeGateLU;
    std::vector<double> kept;
    for (const double z : aboveAbsolute)
        if (blockLoudness(z) > relativeGate)
            kept.push_back(z);
    if (kept.empty())
        return kNothing;
    return blockLoudness(mean(kept));
}

double levellingGainDB(double measuredLUFS, double targetLUFS)
{
    if (!std::isfinite(measuredLUFS) || !std::isfinite(targetLUFS))
        return 0;
    return targetLUFS - measuredLUFS;
}

} // namespace orvane

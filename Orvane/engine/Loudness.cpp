/*
 * Measures the gated loudness of a whole buffer and the gain that brings it to a target. Each
 * channel is copied and K-weighted, overlapping blocks give channel-summed powers, and two gates
 * drop quiet blocks before the remaining powers are averaged. Buffers that are empty, not at 48
 * kHz or wholly below the gate give minus infinity, which levellingGainDB turns into no gain
 * change.
 */
#include "Orvane/engine/Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvane {

namespace {

constexpr double kRequiredRate = 48000;
constexpr std::size_t kBlockFrames = 19200; // 400 ms
constexpr std::size_t kHopFrames = 4800;    // 100 ms
constexpr double kAbsoluteGateLUFS = -70;
constexpr double kRelativeGateLU = 10;
// Keeps the logarithm finite: digital silence comes out as -120.691, well under the absolute gate.
constexpr double kPowerFloor = 1e-12;

// Second-order section coefficients, scaled so that a0 is 1.
struct Section {
    double b0, b1, b2, a1, a2;
};

// The K-weighting filter at 48 kHz: a high-frequency shelf, then a high-pass.
constexpr Section kShelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                         0.73248077421585};
// b0 + b1 + b2 is 0, so a constant offset is removed.
constexpr Section kHighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

// Filters in place from zero state; double-precision recursion, results stored as float.
void filter(std::vector<float>& samples, const Section& k)
{
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& sample : samples) {
        const double x = sample;
        const double y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sample = static_cast<float>(y);
    }
}

double blockLoudness(double power) { return -0.691 + 10.0 * std::log10(std::max(power, kPowerFloor)); }

double meanSquare(const std::vector<float>& samples, std::size_t start, std::size_t count)
{
    double sum = 0;
    const float* p = samples.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        const float square = p[i] * p[i];
        sum += square;
    }
    return sum / static_cast<double>(count);
}

// Needs a non-empty list; both callers check first.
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

    std::vector<std::vector<float>> weighted;
    weighted.reserve(buffer.channelCount());
    for (std::uint32_t c = 0; c < buffer.channelCount(); ++c) {
        const auto source = buffer.channel(c);
        auto& samples = weighted.emplace_back(source.begin(), source.end());
        filter(samples, kShelf);
        filter(samples, kHighPass);
    }

    // Block powers: whole 400 ms blocks every 100 ms, or one block over a shorter buffer.
    std::vector<double> powers;
    const std::size_t blockFrames = n >= kBlockFrames ? kBlockFrames : n;
    // One second of audio gives 7 blocks, starting at 0, 4800 and so on to 28800. A tail shorter
    // than a hop enters no block.
    for (std::size_t start = 0; start + blockFrames <= n; start += kHopFrames) {
        double power = 0;
        for (const auto& samples : weighted)
            power += meanSquare(samples, start, blockFrames);
        powers.push_back(power);
        if (blockFrames < kBlockFrames)
            break;
    }

    std::vector<double> aboveAbsolute;
    for (const double z : powers)
        if (blockLoudness(z) > kAbsoluteGateLUFS)
            aboveAbsolute.push_back(z);
    if (aboveAbsolute.empty())
        return kNothing;

    // Powers 0.1 and 0.001 measure -10.69 and -30.69; their mean, 0.0505, gives -13.66 and a gate
    // of -23.66, so only the louder block counts.
    const double relativeGate = blockLoudness(mean(aboveAbsolute)) - kRelativeGateLU;
    std::vector<double> kept;
    for (const double z : aboveAbsolute)
        if (blockLoudness(z) > relativeGate)
            kept.push_back(z);
    if (kept.empty())
        return kNothing;
    return blockLoudness(mean(kept));
}

// Measured -20 against a target of -14 gives +6 dB; no limit is applied here.
double levellingGainDB(double measuredLUFS, double targetLUFS)
{
    if (!std::isfinite(measuredLUFS) || !std::isfinite(targetLUFS))
        return 0;
    return targetLUFS - measuredLUFS;
}

} // namespace orvane

#include "Orvane/audio/Loudness.h"

#include <algorithm>
#include <array>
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
constexpr double kPowerFloor = 1e-12;

struct Section {
    double b0, b1, b2, a1, a2;
};

// The K-weighting filter at 48 kHz: a high-frequency shelf, then a high-pass.
constexpr Section kShelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
constexpr Section kHighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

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
    LoudnessMeter meter(buffer.format());
    meter.add(buffer);
    return meter.integrated();
}

LoudnessMeter::LoudnessMeter(AudioFormat format) : format_(format), channels_(format.channelCount)
{
}

namespace {

// A channel's filters and sums, held in registers while a piece passes.
struct Weighting {
    double x1, x2, y1, y2, u1, u2, v1, v2, span, all;

    template <typename Channel> static Weighting of(const Channel& k)
    {
        return {k.x1, k.x2, k.y1, k.y2, k.u1, k.u2, k.v1, k.v2, k.span, k.all};
    }
    template <typename Channel> void storeIn(Channel& k) const
    {
        k.x1 = x1, k.x2 = x2, k.y1 = y1, k.y2 = y2, k.u1 = u1, k.u2 = u2, k.v1 = v1, k.v2 = v2;
        k.span = span, k.all = all;
    }

    // Each stage recurs in double precision and its output is taken to single precision, as a
    // stored float would be, before the next stage and the square see it.
    void add(float sample)
    {
        const double x = sample;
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
        span += square;
        all += square;
    }
};

// N channels of a piece frame by frame: each channel's filters recur one sample after the other,
// so working the channels side by side lets the processor overlap their chains.
template <std::size_t N, typename Channel>
void weigh(const std::array<Channel*, N>& channels, const std::array<const float*, N>& in, std::size_t n,
           std::size_t inSpan)
{
    std::array<Weighting, N> w;
    for (std::size_t c = 0; c < N; ++c)
        w[c] = Weighting::of(*channels[c]);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < N; ++c)
            w[c].add(in[c][i]);
        if (++inSpan == kHopFrames) {
            for (std::size_t c = 0; c < N; ++c) {
                channels[c]->spans.push_back(w[c].span);
                w[c].span = 0;
            }
            inSpan = 0;
        }
    }
    for (std::size_t c = 0; c < N; ++c)
        w[c].storeIn(*channels[c]);
}

} // namespace

// K-weights each channel from where the last piece left its filters; the squares are summed
// over consecutive 100 ms spans, and over everything for a buffer too short for one 400 ms block.
// A pair of channels is weighted side by side.
void LoudnessMeter::add(const AudioBuffer& piece)
{
    if (!(piece.format() == format_))
        return;
    const std::size_t n = piece.frameLength();
    const std::size_t inSpan = frames_ % kHopFrames;
    std::uint32_t c = 0;
    for (; c + 2 <= piece.channelCount(); c += 2)
        weigh<2>(std::array{&channels_[c], &channels_[c + 1]},
                 std::array{piece.channel(c).data(), piece.channel(c + 1).data()}, n, inSpan);
    if (c < piece.channelCount())
        weigh<1>(std::array{&channels_[c]}, std::array{piece.channel(c).data()}, n, inSpan);
    frames_ += n;
}

double LoudnessMeter::integrated() const
{
    constexpr double kNothing = -std::numeric_limits<double>::infinity();
    const std::size_t n = frames_;
    if (format_.sampleRate != kRequiredRate || n < 1 || channels_.empty())
        return kNothing;

    // Block powers: whole 400 ms blocks every 100 ms, or one block over a shorter buffer. A
    // block's sum of squares is the sum of its four 100 ms spans, each squared sample summed once.
    std::vector<double> powers;
    if (n < kBlockFrames) {
        double power = 0;
        for (const Channel& k : channels_)
            power += k.all / static_cast<double>(n);
        powers.push_back(power);
    } else {
        constexpr std::size_t kSpansPerBlock = kBlockFrames / kHopFrames;
        const std::size_t blocks = (n - kBlockFrames) / kHopFrames + 1;
        powers.assign(blocks, 0.0);
        for (const Channel& k : channels_) {
            for (std::size_t b = 0; b < blocks; ++b) {
                double blockSum = 0;
                for (std::size_t j = 0; j < kSpansPerBlock; ++j)
                    blockSum += k.spans[b + j];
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

#include "Orvane/audio/Loudness.h"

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

// Two doubles or floats side by side: the same operations on two channels at once, each lane
// rounded as the scalar would be.
using DoublePair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));

float narrow(double v)
{
    return static_cast<float>(v);
}
FloatPair narrow(DoublePair v)
{
    return __builtin_convertvector(v, FloatPair);
}
double widen(float v)
{
    return v;
}
DoublePair widen(FloatPair v)
{
    return __builtin_convertvector(v, DoublePair);
}

// A channel's filters and sums (or a pair of channels'), held in registers while a piece passes.
template <typename D> struct Weighting {
    D x1, x2, y1, y2; // shelf
    D u1, u2, v1, v2; // high-pass
    D span, all;

    // Each stage recurs in double precision and its output is taken to single precision, as a
    // stored float would be, before the next stage and the square see it.
    void add(D x)
    {
        const D y = kShelf.b0 * x + kShelf.b1 * x1 + kShelf.b2 * x2 - kShelf.a1 * y1 - kShelf.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const D u = widen(narrow(y));
        const D v = kHighPass.b0 * u + kHighPass.b1 * u1 + kHighPass.b2 * u2 - kHighPass.a1 * v1 - kHighPass.a2 * v2;
        u2 = u1;
        u1 = u;
        v2 = v1;
        v1 = v;
        const auto weighted = narrow(v);
        const D square = widen(weighted * weighted);
        span += square;
        all += square;
    }
};

template <typename Channel> Weighting<double> weightingOf(const Channel& k)
{
    return {k.x1, k.x2, k.y1, k.y2, k.u1, k.u2, k.v1, k.v2, k.span, k.all};
}

template <typename Channel> void store(const Weighting<double>& w, Channel& k)
{
    k.x1 = w.x1, k.x2 = w.x2, k.y1 = w.y1, k.y2 = w.y2, k.u1 = w.u1, k.u2 = w.u2, k.v1 = w.v1, k.v2 = w.v2;
    k.span = w.span, k.all = w.all;
}

template <typename Channel> void weigh(Channel& k, const float* in, std::size_t n, std::size_t inSpan)
{
    Weighting<double> w = weightingOf(k);
    for (std::size_t i = 0; i < n; ++i) {
        w.add(in[i]);
        if (++inSpan == kHopFrames) {
            k.spans.push_back(w.span);
            w.span = 0;
            inSpan = 0;
        }
    }
    store(w, k);
}

// Two channels in the two lanes: what weigh() gives each of them, for about the time of one.
template <typename Channel>
void weighPair(Channel& a, Channel& b, const float* inA, const float* inB, std::size_t n, std::size_t inSpan)
{
    const Weighting<double> wa = weightingOf(a);
    const Weighting<double> wb = weightingOf(b);
    Weighting<DoublePair> w{{wa.x1, wb.x1}, {wa.x2, wb.x2}, {wa.y1, wb.y1}, {wa.y2, wb.y2},     {wa.u1, wb.u1},
                            {wa.u2, wb.u2}, {wa.v1, wb.v1}, {wa.v2, wb.v2}, {wa.span, wb.span}, {wa.all, wb.all}};
    for (std::size_t i = 0; i < n; ++i) {
        w.add(widen(FloatPair{inA[i], inB[i]}));
        if (++inSpan == kHopFrames) {
            a.spans.push_back(w.span[0]);
            b.spans.push_back(w.span[1]);
            w.span = DoublePair{0, 0};
            inSpan = 0;
        }
    }
    const auto lane = [&](int l) {
        return Weighting<double>{w.x1[l], w.x2[l], w.y1[l], w.y2[l],   w.u1[l],
                                 w.u2[l], w.v1[l], w.v2[l], w.span[l], w.all[l]};
    };
    store(lane(0), a);
    store(lane(1), b);
}

} // namespace

// K-weights each channel from where the last piece left its filters; the squares are summed
// over consecutive 100 ms spans, and over everything for a buffer too short for one 400 ms block.
// Channels are weighted two at a time, side by side.
void LoudnessMeter::add(const AudioBuffer& piece)
{
    if (!(piece.format() == format_))
        return;
    const std::size_t n = piece.frameLength();
    const std::size_t inSpan = frames_ % kHopFrames;
    std::uint32_t c = 0;
    for (; c + 2 <= piece.channelCount(); c += 2)
        weighPair(channels_[c], channels_[c + 1], piece.channel(c).data(), piece.channel(c + 1).data(), n, inSpan);
    if (c < piece.channelCount())
        weigh(channels_[c], piece.channel(c).data(), n, inSpan);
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

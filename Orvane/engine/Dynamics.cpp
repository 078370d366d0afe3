#include "Orvane/engine/Dynamics.h"

#include "Orvane/audio/BlockMath.h"
#include "Orvane/base/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The block loops below are plain loops the compiler turns into vector instructions; where the
// processor has AVX2 a copy with wider vectors is picked at load time. Neither copy fuses a
// multiply and an add, so both give the same samples bit for bit.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define ORVANE_DYNAMICS_VECTORS __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef ORVANE_DYNAMICS_VECTORS
#define ORVANE_DYNAMICS_VECTORS
#endif

namespace orvane {
namespace {

// 20 / ln 10: dB per neper of amplitude.
constexpr float kDBPerNeper = 8.6858896380650365f;

// The one-pole coefficient of a time constant.
float coefficient(float seconds, double sampleRate)
{
    if (!(seconds > 0))
        return 0;
    return float(std::exp(-1.0 / (double(seconds) * sampleRate)));
}

// The peak of both channels over one whole step of the compressor, as block::peak takes it: a
// lane of eight frames at a time, then the largest lane. The lanes are kept by "b where a < b,
// else a" (std::max's choice, so a frame with a NaN is passed over); they never hold a NaN or a
// -0, so their largest comes out the same in any order, here folded in halves.
[[gnu::always_inline]] inline float stepPeak(const float* left, const float* right)
{
    static_assert(Compressor::kGainStep == 16);
    using Floats8 = float __attribute__((vector_size(32)));
    using Ints8 = std::int32_t __attribute__((vector_size(32)));
    using Floats4 = float __attribute__((vector_size(16)));
    using Ints4 = std::int32_t __attribute__((vector_size(16)));
    constexpr std::int32_t kMagnitude = 0x7fffffff;
    Floats8 lanes = {};
    for (std::size_t g = 0; g < 16; g += 8) {
        Ints8 l, r;
        std::memcpy(&l, left + g, sizeof(l));
        std::memcpy(&r, right + g, sizeof(r));
        const Floats8 a = reinterpret_cast<Floats8>(l & kMagnitude);
        const Floats8 b = reinterpret_cast<Floats8>(r & kMagnitude);
        const Floats8 frame = a < b ? b : a;
        lanes = lanes < frame ? frame : lanes;
    }
    Floats4 low, high;
    std::memcpy(&low, &lanes, sizeof(low));
    std::memcpy(&high, reinterpret_cast<const char*>(&lanes) + sizeof(low), sizeof(high));
    Floats4 m = low < high ? high : low;
    Floats4 swapped = __builtin_shuffle(m, Ints4{2, 3, 0, 1});
    m = m < swapped ? swapped : m;
    swapped = __builtin_shuffle(m, Ints4{1, 0, 3, 2});
    m = m < swapped ? swapped : m;
    return m[0];
}

float dbToGain(float db)
{
    return std::isfinite(db) ? std::pow(10.0f, db / 20.0f) : 1.0f;
}

} // namespace

void Compressor::setParams(const CompressorParams& p, double sampleRate)
{
    threshold_ = std::isfinite(p.thresholdDB) ? p.thresholdDB : 0;
    headroom_ = std::isfinite(p.headroomDB) ? std::max(p.headroomDB, 0.1f) : 0.1f;
    attackStep_ = std::pow(coefficient(p.attackSeconds, sampleRate), float(kGainStep));
    releaseStep_ = std::pow(coefficient(p.releaseSeconds, sampleRate), float(kGainStep));
    makeup_ = dbToGain(p.makeupDB);
    // Below the threshold with a margin far wider than the logarithm's rounding.
    gate_ = float(std::pow(10.0, double(threshold_) / 20.0) * 0.999);
}

void Compressor::reset()
{
    envelope_ = 0;
    gain_ = 1;
}

float Compressor::reductionDB() const
{
    return gain_ < 1 ? -20.0f * std::log10(gain_) : 0.0f;
}

// GCC's AVX2 copy of this function warns of loop iterations past 2^62 that no block length can
// reach (the steps are at most kGainStep frames): a false alarm of its loop analysis.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waggressive-loop-optimizations"
// Render thread: no allocation, no locks, no logging.
ORVANE_DYNAMICS_VECTORS void Compressor::process(float* left, float* right, std::uint32_t frames)
{
    constexpr std::uint32_t kSteps = kCurveSteps;
    float envelopes[kSteps] = {}; // the envelope at the start of each step (0: no step)
    float targets[kSteps];
    for (std::uint32_t i = 0; i < frames;) {
        const std::uint32_t chunk = std::min(kSteps * kGainStep, frames - i);
        const std::uint32_t steps = (chunk + kGainStep - 1) / kGainStep;
        // Each step's peak; whole steps first, their length known here so the loops unroll.
        float levels[kSteps];
        const std::uint32_t whole = chunk / kGainStep;
        for (std::uint32_t s = 0; s < whole; ++s)
            levels[s] = stepPeak(left + i + s * kGainStep, right + i + s * kGainStep);
        if (whole < steps)
            levels[whole] =
                block::peak(left + i + whole * kGainStep, right + i + whole * kGainStep, chunk - whole * kGainStep);
        // The detector follows the peaks, with the time constants over each step's length.
        for (std::uint32_t s = 0; s < steps; ++s) {
            const std::uint32_t n = std::min(kGainStep, chunk - s * kGainStep);
            envelopes[s] = envelope_;
            const float level = levels[s];
            const float a = level > envelope_ ? attackStep_ : releaseStep_;
            const float coefficient = n == kGainStep ? a : std::pow(a, float(n) / float(kGainStep));
            envelope_ = coefficient * envelope_ + (1.0f - coefficient) * level;
        }
        // The gain at the end of each step, from the envelope at its start.
        std::fill(envelopes + steps, envelopes + kSteps, 0.0f);
        curve(envelopes, targets);
        // The gain ramps linearly to the target over the step.
        for (std::uint32_t s = 0; s < steps; ++s) {
            const std::uint32_t at = i + s * kGainStep;
            const std::uint32_t n = std::min(kGainStep, frames - at);
            const float start = gain_ * makeup_;
            const float step = (targets[s] - gain_) * makeup_ / float(n);
            if (n == kGainStep) {
                block::ramp(left + at, kGainStep, start, step);
                block::ramp(right + at, kGainStep, start, step);
            } else {
                block::ramp(left + at, n, start, step);
                block::ramp(right + at, n, start, step);
            }
            gain_ = targets[s];
        }
        i += chunk;
    }
}
#pragma GCC diagnostic pop

// The curve's gain for each envelope: 1 at or below the threshold (or for an envelope under
// 1e-8), exp((y(x) - x) / kDBPerNeper) above it. The logarithm and exponentials are
// fastmath::ln and fastmath::exp over all the envelopes at once.
ORVANE_DYNAMICS_VECTORS void Compressor::curve(const float (&envelopes)[kCurveSteps],
                                               float (&targets)[kCurveSteps]) const
{
    // Always every entry: a fixed count the compiler turns into vector instructions.
    constexpr std::uint32_t count = kCurveSteps;
    const float threshold = threshold_, headroom = headroom_, gate = gate_;
    float x[count], e[count];
    for (std::uint32_t s = 0; s < count; ++s) {
        const float envelope = envelopes[s];
        // Below the threshold with a margin far wider than the rounding: no need to take it.
        const bool over = (envelope > 1e-8f) & (envelope >= gate);
        // Not taken: x at the threshold, which the curve leaves at gain 1.
        const float level = kDBPerNeper * fastmath::ln(over ? envelope : 1.0f);
        x[s] = over ? level : threshold;
        e[s] = -(x[s] - threshold) / headroom;
    }
    for (std::uint32_t s = 0; s < count; ++s)
        e[s] = fastmath::exp(e[s]);
    for (std::uint32_t s = 0; s < count; ++s) {
        const float y = threshold + headroom * (1.0f - e[s]);
        e[s] = (y - x[s]) / kDBPerNeper;
    }
    float gains[count];
    for (std::uint32_t s = 0; s < count; ++s) {
        const float g = fastmath::exp(e[s]);
        gains[s] = x[s] > threshold ? g : 1.0f;
    }
    std::copy(gains, gains + count, targets);
}

void Limiter::setParams(const LimiterParams& p, double sampleRate)
{
    preGain_ = dbToGain(p.preGainDB);
    decay_ = coefficient(p.decaySeconds, sampleRate);
}

// Render thread: no allocation, no locks, no logging.
ORVANE_DYNAMICS_VECTORS void Limiter::process(float* left, float* right, std::uint32_t frames)
{
    constexpr float kUnder = 0.99999f; // lands just under 1.0 after rounding
    // Most of the time nothing comes near the ceiling and the gain is back at 1: only the
    // pre-gain applies.
    const float blockPeak = block::peak(left, right, frames);
    if (gain_ == 1.0f && blockPeak * preGain_ <= kUnder) {
        if (preGain_ != 1.0f)
            block::scale(left, right, frames, preGain_);
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float l = left[i] * preGain_;
        const float r = right[i] * preGain_;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        if (peak * gain_ > kUnder)
            gain_ = kUnder / peak;
        left[i] = l * gain_;
        right[i] = r * gain_;
        gain_ = 1.0f - (1.0f - gain_) * decay_;
        if (gain_ > 0.9999999f)
            gain_ = 1.0f;
    }
}

// Render thread: no allocation, no locks, no logging.
void KeepAwakeNoise::addTo(float* left, float* right, std::uint32_t frames, float volume)
{
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float s = next() * volume;
        left[i] += s;
        right[i] += s;
    }
}

} // namespace orvane

#undef ORVANE_DYNAMICS_VECTORS

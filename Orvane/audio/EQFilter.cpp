#include "Orvane/audio/EQFilter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The wavefront below is plain loops over arrays that the compiler turns into vector
// instructions. Where the processor has AVX2 a second copy with wider vectors is picked at load
// time, and a wavefront of eight channels runs as whole vectors of eight (runEight); every copy
// does the same IEEE arithmetic in the same order (no fused multiply-add: the file is built
// without contraction), so the results are the same bit for bit on every x86-64.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define ORVANE_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#define ORVANE_WIDER_VECTORS_EIGHT 1
#endif
#endif
#ifndef ORVANE_WIDER_VECTORS
#define ORVANE_WIDER_VECTORS
#endif

namespace orvane {
namespace {

// Lanes of one wavefront: a lane is one stage of one channel of one filter. 256 lanes keep the
// working set (about 18 KB, on the stack) in the first-level cache.
constexpr std::size_t kMaxLanes = 256;
// Lanes are computed in groups of this many, so every group is whole vectors.
constexpr std::size_t kLaneGroup = 8;

// Lane l = stage × width + channel: a step runs every stage of every channel at once, each
// stage on the sample its predecessor finished the step before.
struct Wavefront {
    alignas(64) double b0[kMaxLanes], b1[kMaxLanes], b2[kMaxLanes], a1[kMaxLanes], a2[kMaxLanes];
    alignas(64) double z1[kMaxLanes], z2[kMaxLanes];
    // What each lane reads at a step, and what it wrote: lane l reads in[l] and writes
    // out[width + l], so a stage's output is the next stage's input one step later. In lanes
    // 0 .. width the inputs of the first stage.
    alignas(64) float carry[2][2 * kMaxLanes];
    float gain[32];         // each channel's filter's global gain, applied on the way out
    std::size_t width = 0;  // channels side by side
    std::size_t stages = 0; // the longest filter's stage count
    std::size_t lanes = 0;  // stages × width, rounded up to whole groups
};

// One step of the lanes from..to: transposed direct form II in double precision, the output
// rounded to single precision. Every lane's arithmetic is that of the plain stage loop.
inline void stepLanes(Wavefront& __restrict w, std::size_t from, std::size_t to, const float* __restrict in,
                      float* __restrict out)
{
    for (std::size_t l = from; l < to; ++l) {
        const double x = in[l];
        const double y = w.b0[l] * x + w.z1[l];
        w.z1[l] = w.b1[l] * x - w.a1[l] * y + w.z2[l];
        w.z2[l] = w.b2[l] * x - w.a2[l] * y;
        out[l] = static_cast<float>(y);
    }
}

// The same over every lane, in whole groups (a fixed count the compiler vectorises).
inline void stepAll(Wavefront& __restrict w, const float* __restrict in, float* __restrict out)
{
    for (std::size_t g = 0; g < w.lanes; g += kLaneGroup)
        for (std::size_t k = 0; k < kLaneGroup; ++k) {
            const std::size_t l = g + k;
            const double x = in[l];
            const double y = w.b0[l] * x + w.z1[l];
            w.z1[l] = w.b1[l] * x - w.a1[l] * y + w.z2[l];
            w.z2[l] = w.b2[l] * x - w.a2[l] * y;
            out[l] = static_cast<float>(y);
        }
}

// Runs `frames` frames of `width` channels through the wavefront, in place. At step t stage s
// filters frame t - s; the first and last steps, where some stages have no frame, run only the
// stages that have one.
ORVANE_WIDER_VECTORS void runWavefront(Wavefront& w, float* const* channels, std::uint32_t frames)
{
    const std::size_t width = w.width;
    const std::size_t last = w.stages - 1;
    const std::int64_t n = frames;
    const std::int64_t steps = n + std::int64_t(last);
    std::fill_n(w.carry[0], w.lanes + width, 0.0f);
    std::fill_n(w.carry[1], w.lanes + width, 0.0f);
    float* in = w.carry[0];
    float* out = w.carry[1];
    for (std::size_t c = 0; c < width; ++c)
        in[c] = channels[c][0];
    for (std::int64_t t = 0; t < steps; ++t) {
        // The next step's inputs one step ahead: stored this early, they have left the store
        // buffer by the time the step reads them as a vector.
        if (t + 1 < n)
            for (std::size_t c = 0; c < width; ++c)
                out[c] = channels[c][t + 1];
        const std::size_t lowest = std::size_t(std::max<std::int64_t>(0, t - n + 1));
        const std::size_t highest = std::size_t(std::min<std::int64_t>(t, std::int64_t(last)));
        if (lowest == 0 && highest == last)
            stepAll(w, in, out + width);
        else
            stepLanes(w, lowest * width, (highest + 1) * width, in, out + width);
        if (t >= std::int64_t(last))
            for (std::size_t c = 0; c < width; ++c)
                channels[c][t - std::int64_t(last)] = out[width + last * width + c] * w.gain[c];
        std::swap(in, out);
    }
}

#ifdef ORVANE_WIDER_VECTORS_EIGHT
// Eight channels side by side (four stereo filters): the coefficients and memory of the whole
// wavefront (up to kMaxEightStages stages) are held as vectors from step to step, and frames come
// in and go out a run at a time. With AVX-512 a stage of all eight channels is one register; with
// AVX2 each half of four channels runs on its own. The arithmetic is stepAll's, lane for lane.
constexpr std::size_t kMaxEightStages = 8;
using Doubles8 = double __attribute__((vector_size(64)));
using Floats8 = float __attribute__((vector_size(32)));
using Doubles4 = double __attribute__((vector_size(32)));
using Floats4 = float __attribute__((vector_size(16)));

// Four rows of four floats, from a, b, c and d, written as four columns to e, f, g and h:
// e = {a[0], b[0], c[0], d[0]} and so on. Frames into vectors of channels and back.
[[gnu::always_inline]] inline void transpose4(const float* a, const float* b, const float* c, const float* d, float* e,
                                              float* f, float* g, float* h)
{
    using Ints4 = std::int32_t __attribute__((vector_size(16)));
    Floats4 ra, rb, rc, rd;
    std::memcpy(&ra, a, sizeof(ra));
    std::memcpy(&rb, b, sizeof(rb));
    std::memcpy(&rc, c, sizeof(rc));
    std::memcpy(&rd, d, sizeof(rd));
    const Floats4 ab01 = __builtin_shuffle(ra, rb, Ints4{0, 4, 1, 5});
    const Floats4 ab23 = __builtin_shuffle(ra, rb, Ints4{2, 6, 3, 7});
    const Floats4 cd01 = __builtin_shuffle(rc, rd, Ints4{0, 4, 1, 5});
    const Floats4 cd23 = __builtin_shuffle(rc, rd, Ints4{2, 6, 3, 7});
    const Floats4 c0 = __builtin_shuffle(ab01, cd01, Ints4{0, 1, 4, 5});
    const Floats4 c1 = __builtin_shuffle(ab01, cd01, Ints4{2, 3, 6, 7});
    const Floats4 c2 = __builtin_shuffle(ab23, cd23, Ints4{0, 1, 4, 5});
    const Floats4 c3 = __builtin_shuffle(ab23, cd23, Ints4{2, 3, 6, 7});
    std::memcpy(e, &c0, sizeof(c0));
    std::memcpy(f, &c1, sizeof(c1));
    std::memcpy(g, &c2, sizeof(c2));
    std::memcpy(h, &c3, sizeof(c3));
}

// Four floats widened to four doubles in one instruction, where the generic conversion goes
// through the stack a half at a time; eight the generic way. Widening is exact: the same values.
// `to` is a plain local of the caller (an array element would be kept in memory).
[[gnu::always_inline]] inline void widen(const Floats4& from, Doubles4& to)
{
    asm("vcvtps2pd %1, %0" : "=x"(to) : "x"(from));
}

[[gnu::always_inline]] inline void widen(const Floats8& from, Doubles8& to)
{
    to = __builtin_convertvector(from, Doubles8);
}

// W channels of the eight (from `first`) through S stages, as vectors of W doubles.
template <std::size_t S, std::size_t W>
[[gnu::always_inline]] inline void runStagesBody(Wavefront& w, float* const* channels, std::uint32_t frames,
                                                 std::size_t first)
{
    static_assert(W == 8 || W == 4);
    using Doubles = std::conditional_t<W == 8, Doubles8, Doubles4>;
    using Floats = std::conditional_t<W == 8, Floats8, Floats4>;
    constexpr std::size_t last = S - 1;
    Doubles b0[S], b1[S], b2[S], a1[S], a2[S], z1[S], z2[S], x[S];
    for (std::size_t s = 0; s < S; ++s) {
        const std::size_t l = 8 * s + first;
        std::memcpy(&b0[s], w.b0 + l, sizeof(Doubles));
        std::memcpy(&b1[s], w.b1 + l, sizeof(Doubles));
        std::memcpy(&b2[s], w.b2 + l, sizeof(Doubles));
        std::memcpy(&a1[s], w.a1 + l, sizeof(Doubles));
        std::memcpy(&a2[s], w.a2 + l, sizeof(Doubles));
        std::memcpy(&z1[s], w.z1 + l, sizeof(Doubles));
        std::memcpy(&z2[s], w.z2 + l, sizeof(Doubles));
        x[s] = Doubles{};
    }
    Floats gain;
    std::memcpy(&gain, w.gain + first, sizeof(gain));
    // Frames in and out a run at a time, interleaved: the steps read and write whole vectors.
    constexpr std::int64_t kRun = 64;
    alignas(32) float in[kRun][W];
    alignas(32) float out[kRun][W];
    const std::int64_t n = frames;
    const std::int64_t steps = n + std::int64_t(last);
    for (std::int64_t t0 = 0; t0 < steps; t0 += kRun) {
        const std::int64_t count = std::min(kRun, steps - t0);
        const std::int64_t inputs = std::clamp<std::int64_t>(n - t0, 0, count);
        std::int64_t k = 0;
        if constexpr (W == 4)
            for (; k + 4 <= inputs; k += 4)
                transpose4(channels[first] + t0 + k, channels[first + 1] + t0 + k, channels[first + 2] + t0 + k,
                           channels[first + 3] + t0 + k, in[k], in[k + 1], in[k + 2], in[k + 3]);
        for (std::size_t c = 0; c < W; ++c)
            for (std::int64_t i = k; i < inputs; ++i)
                in[i][c] = channels[first + c][t0 + i];
        // Stage s filters frame t - s. In the steps where every stage has a frame all of them
        // run without a test; in the first and last steps of the block only those that have one.
        auto step = [&](std::int64_t k, bool whole) __attribute__((always_inline))
        {
            const std::int64_t t = t0 + k;
            if (t < n) {
                Floats frame;
                std::memcpy(&frame, in[k], sizeof(frame));
                Doubles wide;
                widen(frame, wide);
                x[0] = wide;
            }
            Floats y32[S] = {};
#pragma GCC unroll 8
            for (std::size_t s = 0; s < S; ++s) {
                if (!whole && (std::int64_t(s) > t || t - std::int64_t(s) >= n))
                    continue;
                const Doubles y = b0[s] * x[s] + z1[s];
                z1[s] = b1[s] * x[s] - a1[s] * y + z2[s];
                z2[s] = b2[s] * x[s] - a2[s] * y;
                y32[s] = __builtin_convertvector(y, Floats);
            }
            if (t >= std::int64_t(last)) {
                const Floats done = y32[last] * gain;
                std::memcpy(out[k], &done, sizeof(done));
            }
#pragma GCC unroll 8
            for (std::size_t s = last; s > 0; --s) {
                Doubles wide;
                widen(y32[s - 1], wide);
                x[s] = wide;
            }
        };
        const std::int64_t wholeFrom = std::clamp<std::int64_t>(std::int64_t(last) - t0, 0, count);
        const std::int64_t wholeTo = std::clamp<std::int64_t>(n - t0, wholeFrom, count);
        std::int64_t at = 0;
        if constexpr (last > 0)
            for (; at < wholeFrom; ++at)
                step(at, false);
        for (; at < wholeTo; ++at)
            step(at, true);
        for (; at < count; ++at)
            step(at, false);
        const std::int64_t firstOut = std::max<std::int64_t>(t0, std::int64_t(last));
        std::int64_t t = firstOut;
        if constexpr (W == 4)
            for (; t + 4 <= t0 + count; t += 4) {
                const std::int64_t at = t - std::int64_t(last);
                transpose4(out[t - t0], out[t - t0 + 1], out[t - t0 + 2], out[t - t0 + 3], channels[first] + at,
                           channels[first + 1] + at, channels[first + 2] + at, channels[first + 3] + at);
            }
        for (std::size_t c = 0; c < W; ++c)
            for (std::int64_t i = t; i < t0 + count; ++i)
                channels[first + c][i - std::int64_t(last)] = out[i - t0][c];
    }
    for (std::size_t s = 0; s < S; ++s) {
        const std::size_t l = 8 * s + first;
        std::memcpy(w.z1 + l, &z1[s], sizeof(Doubles));
        std::memcpy(w.z2 + l, &z2[s], sizeof(Doubles));
    }
}

template <std::size_t S>
[[gnu::target("avx512f")]] void runEightStagesWide(Wavefront& w, float* const* channels, std::uint32_t frames)
{
    runStagesBody<S, 8>(w, channels, frames, 0);
}

// AVX2 without FMA (the same products and sums, rounded one by one): the two halves of four
// channels one after the other, a stage of four channels a register.
template <std::size_t S>
[[gnu::target("avx2")]] void runEightStagesAvx2(Wavefront& w, float* const* channels, std::uint32_t frames)
{
    runStagesBody<S, 4>(w, channels, frames, 0);
    runStagesBody<S, 4>(w, channels, frames, 4);
}

using EightStages = void (*)(Wavefront&, float* const*, std::uint32_t);

template <std::size_t... S> constexpr auto eightStagesWideTable(std::index_sequence<S...>)
{
    return std::array<EightStages, sizeof...(S)>{&runEightStagesWide<S + 1>...};
}

template <std::size_t... S> constexpr auto eightStagesAvx2Table(std::index_sequence<S...>)
{
    return std::array<EightStages, sizeof...(S)>{&runEightStagesAvx2<S + 1>...};
}

// The copies this processor runs: AVX-512, else AVX2, else none (the lanes of runWavefront).
const EightStages* eightStages = [] {
    static constexpr auto wide = eightStagesWideTable(std::make_index_sequence<kMaxEightStages>());
    static constexpr auto avx2 = eightStagesAvx2Table(std::make_index_sequence<kMaxEightStages>());
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return wide.data();
    if (__builtin_cpu_supports("avx2"))
        return avx2.data();
    return static_cast<const EightStages*>(nullptr);
}();

// False where the wavefront does not have that shape or the processor lacks AVX2.
bool runEight(Wavefront& w, float* const* channels, std::uint32_t frames)
{
    if (!eightStages || w.width != 8 || w.stages > kMaxEightStages)
        return false;
    eightStages[w.stages - 1](w, channels, frames);
    return true;
}
#else
bool runEight(Wavefront&, float* const*, std::uint32_t)
{
    return false;
}
#endif

} // namespace

EQFilter::EQFilter(std::uint32_t channelCount, double sampleRate) : channelCount_(channelCount), sampleRate_(sampleRate)
{
}

void EQFilter::setChain(const ProcessingChain& chain)
{
    setBands(chain.eqBands, chain.eqGlobalGainDB, chain.eqBypass);
}

void EQFilter::setBands(const std::vector<ProcessingChain::EQBand>& bands, double globalGainDB, bool bypass)
{
    bypass_ = bypass;
    gain_ = std::isfinite(globalGainDB) ? static_cast<float>(std::pow(10.0, globalGainDB / 20.0)) : 1.0f;
    std::size_t index = 0;
    for (const auto& band : bands) {
        if (band.bypass)
            continue;
        const auto k =
            biquad::coefficients(filterKind(band.kind), band.frequency, band.gainDB, band.q, sampleRate_).normalized();
        // A band at 0 dB (a flat slider of a graphic EQ) passes every sample through unchanged:
        // it costs nothing when it is left out.
        if (k.b0 == 1.0 && k.b1 == k.a1 && k.b2 == k.a2)
            continue;
        if (index < stages_.size()) {
            stages_[index].k = k;
        } else {
            stages_.push_back(Stage{k, std::vector<State>(channelCount_)});
        }
        ++index;
    }
    stages_.resize(index);
}

void EQFilter::process(std::span<float* const> channels, std::uint32_t frames)
{
    if (bypass_)
        return;
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(channels.size(), channelCount_));
    if (stages_.empty()) {
        applyGain(channels.first(count), frames);
        return;
    }
    if (atRest(channels.first(count), frames))
        return; // silence into a filter at rest comes out as the same silence
    const Part part{this, channels.data(), count};
    if (!processWavefront(std::span(&part, 1), frames)) {
        // Too many stages for one wavefront of every channel: a channel at a time, or, longer
        // still, a stage at a time.
        for (std::uint32_t c = 0; c < count; ++c) {
            const Part one{this, channels.data() + c, 1, c};
            if (!processWavefront(std::span(&one, 1), frames)) {
                processStages(channels.first(count), frames);
                applyGain(channels.first(count), frames);
                return;
            }
        }
    }
}

void EQFilter::processTogether(std::span<EQFilter* const> filters, std::span<float* const> channels,
                               std::uint32_t frames)
{
    constexpr std::size_t kMaxParts = 32;
    Part parts[kMaxParts];
    std::size_t partCount = 0;
    std::size_t offset = 0;
    for (EQFilter* filter : filters) {
        const std::size_t count = std::min<std::size_t>(filter->channelCount_, channels.size() - offset);
        if (filter->bypass_ || count == 0) {
            // passes unchanged
        } else if (filter->stages_.empty()) {
            // Only a gain: kept out of the wavefront, whose pass-through stages would turn
            // an infinite sample into NaN for the rest of the block.
            filter->applyGain(channels.subspan(offset, count), frames);
        } else if (filter->atRest(channels.subspan(offset, count), frames)) {
            // Silence into a filter at rest comes out as the same silence: nothing to do.
        } else if (partCount < kMaxParts) {
            parts[partCount++] = Part{filter, channels.data() + offset, std::uint32_t(count)};
        } else {
            filter->process(channels.subspan(offset, count), frames);
        }
        offset += count;
    }
    if (!processWavefront(std::span(parts, partCount), frames))
        for (std::size_t i = 0; i < partCount; ++i)
            parts[i].filter->process(std::span(parts[i].channels, parts[i].count), frames);
}

// Gathers the parts' stages (every part has some) into lanes, runs them (global gains included)
// and puts their memory back. A filter with
// fewer stages than the longest gets pass-through stages after its own (y = 1 × x + 0, exact).
// False when they do not fit in one wavefront (nothing touched).
bool EQFilter::processWavefront(std::span<const Part> parts, std::uint32_t frames)
{
    std::size_t width = 0;
    std::size_t stages = 0;
    for (const Part& part : parts) {
        width += part.count;
        stages = std::max(stages, part.filter->stages_.size());
    }
    if (width == 0 || frames == 0)
        return true;
    if (stages * width > kMaxLanes || width > 32)
        return false;

    Wavefront w;
    w.width = width;
    w.stages = stages;
    w.lanes = (stages * width + kLaneGroup - 1) / kLaneGroup * kLaneGroup;
    float* channels[32];
    std::size_t first = 0;
    for (const Part& part : parts) {
        for (std::uint32_t c = 0; c < part.count; ++c) {
            channels[first + c] = part.channels[c];
            w.gain[first + c] = part.filter->gain_;
            for (std::size_t s = 0; s < stages; ++s) {
                const std::size_t l = s * width + first + c;
                if (s < part.filter->stages_.size()) {
                    const Stage& stage = part.filter->stages_[s];
                    w.b0[l] = stage.k.b0, w.b1[l] = stage.k.b1, w.b2[l] = stage.k.b2;
                    w.a1[l] = stage.k.a1, w.a2[l] = stage.k.a2;
                    const State& state = stage.channels[part.firstChannel + c];
                    w.z1[l] = state.z1, w.z2[l] = state.z2;
                } else {
                    w.b0[l] = 1, w.b1[l] = 0, w.b2[l] = 0, w.a1[l] = 0, w.a2[l] = 0, w.z1[l] = 0, w.z2[l] = 0;
                }
            }
        }
        first += part.count;
    }
    for (std::size_t l = stages * width; l < w.lanes; ++l)
        w.b0[l] = 0, w.b1[l] = 0, w.b2[l] = 0, w.a1[l] = 0, w.a2[l] = 0, w.z1[l] = 0, w.z2[l] = 0;

    if (!runEight(w, channels, frames))
        runWavefront(w, channels, frames);

    first = 0;
    for (const Part& part : parts) {
        for (std::uint32_t c = 0; c < part.count; ++c)
            for (std::size_t s = 0; s < part.filter->stages_.size(); ++s) {
                const std::size_t l = s * width + first + c;
                part.filter->stages_[s].channels[part.firstChannel + c] = State{w.z1[l], w.z2[l]};
            }
        first += part.count;
    }
    return true;
}

// A stage at a time over the whole block: for filters too long for one wavefront.
void EQFilter::processStages(std::span<float* const> channels, std::uint32_t frames)
{
    for (std::size_t c = 0; c < channels.size(); ++c) {
        float* samples = channels[c];
        for (Stage& stage : stages_) {
            const biquad::Coefficients& k = stage.k;
            State& s = stage.channels[c];
            for (std::uint32_t i = 0; i < frames; ++i) {
                const double x = samples[i];
                const double y = k.b0 * x + s.z1;
                s.z1 = k.b1 * x - k.a1 * y + s.z2;
                s.z2 = k.b2 * x - k.a2 * y;
                samples[i] = static_cast<float>(y);
            }
        }
    }
}

// Every sample +0.0 and every stage's memory +0.0: the filter would write +0.0 over +0.0 (the
// global gain keeps +0.0 too), and its memory would stay +0.0. Bits are compared, so a -0.0 or
// a NaN counts as sound.
bool EQFilter::memoryAtRest() const
{
    for (const Stage& stage : stages_)
        for (const State& state : stage.channels)
            if ((std::bit_cast<std::uint64_t>(state.z1) | std::bit_cast<std::uint64_t>(state.z2)) != 0)
                return false;
    return true;
}

bool EQFilter::atRest(std::span<float* const> channels, std::uint32_t frames) const
{
    if (!memoryAtRest())
        return false;
    for (const float* samples : channels) {
        // Lanes of whole groups, a fixed count the compiler turns into vector instructions.
        constexpr std::size_t kLanes = 8;
        std::uint32_t lanes[kLanes] = {};
        std::size_t i = 0;
        for (; i + kLanes <= frames; i += kLanes)
            for (std::size_t k = 0; k < kLanes; ++k)
                lanes[k] |= std::bit_cast<std::uint32_t>(samples[i + k]);
        std::uint32_t bits = 0;
        for (; i < frames; ++i)
            bits |= std::bit_cast<std::uint32_t>(samples[i]);
        for (const std::uint32_t lane : lanes)
            bits |= lane;
        if (bits != 0)
            return false;
    }
    return true;
}

void EQFilter::applyGain(std::span<float* const> channels, std::uint32_t frames) const
{
    if (gain_ == 1.0f)
        return;
    for (float* samples : channels)
        for (std::uint32_t i = 0; i < frames; ++i)
            samples[i] *= gain_;
}

void EQFilter::reset()
{
    for (Stage& stage : stages_)
        for (State& state : stage.channels)
            state = State{};
}

} // namespace orvane

#undef ORVANE_WIDER_VECTORS_EIGHT
#undef ORVANE_WIDER_VECTORS

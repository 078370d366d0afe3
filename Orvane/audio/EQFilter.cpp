#include "Orvane/audio/EQFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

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
    const std::size_t count = std::min<std::size_t>(channels.size(), channelCount_);
    const std::size_t stageCount = stages_.size();
    for (std::size_t c = 0; c < count; ++c) {
        float* samples = channels[c];
        if (stageCount > 0 && stageCount <= kMaxWavefrontStages)
            processWavefront(samples, frames, c);
        else
            for (Stage& stage : stages_)
                processStage(stage, samples, frames, c);
        if (gain_ != 1.0f)
            for (std::uint32_t i = 0; i < frames; ++i)
                samples[i] *= gain_;
    }
}

void EQFilter::processStage(Stage& stage, float* samples, std::uint32_t frames, std::size_t channel)
{
    const biquad::Coefficients& k = stage.k;
    State& s = stage.channels[channel];
    // Transposed direct form II in double precision.
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double x = samples[i];
        const double y = k.b0 * x + s.z1;
        s.z1 = k.b1 * x - k.a1 * y + s.z2;
        s.z2 = k.b2 * x - k.a2 * y;
        samples[i] = static_cast<float>(y);
    }
}

// The same arithmetic as one stage after the other over the block, sample for sample and bit
// for bit, but in a wavefront: at step t stage s filters sample t - s, so the stages of one
// step do not wait on each other and the processor runs them side by side. A stage's output
// is rounded to single precision before the next stage reads it, as it is when stored back.
void EQFilter::processWavefront(float* samples, std::uint32_t frames, std::size_t channel)
{
    const std::size_t n = stages_.size();
    double b0[kMaxWavefrontStages], b1[kMaxWavefrontStages], b2[kMaxWavefrontStages];
    double a1[kMaxWavefrontStages], a2[kMaxWavefrontStages];
    double z1[kMaxWavefrontStages], z2[kMaxWavefrontStages];
    double carry[kMaxWavefrontStages] = {}; // output of stage s at the previous step
    for (std::size_t s = 0; s < n; ++s) {
        const biquad::Coefficients& k = stages_[s].k;
        b0[s] = k.b0, b1[s] = k.b1, b2[s] = k.b2, a1[s] = k.a1, a2[s] = k.a2;
        z1[s] = stages_[s].channels[channel].z1;
        z2[s] = stages_[s].channels[channel].z2;
    }
    auto step = [&](std::size_t s, std::int64_t t) {
        const double x = s == 0 ? double(samples[t]) : carry[s - 1];
        const double y = b0[s] * x + z1[s];
        z1[s] = b1[s] * x - a1[s] * y + z2[s];
        z2[s] = b2[s] * x - a2[s] * y;
        const float out = static_cast<float>(y);
        if (s + 1 == n)
            samples[t - std::int64_t(s)] = out;
        else
            carry[s] = out;
    };
    const std::int64_t total = std::int64_t(frames) + std::int64_t(n) - 1;
    for (std::int64_t t = 0; t < total; ++t) {
        // Stages run from the last to the first, so each reads its predecessor's previous output.
        const std::int64_t highest = std::min<std::int64_t>(t, std::int64_t(n) - 1);
        const std::int64_t lowest = std::max<std::int64_t>(0, t - std::int64_t(frames) + 1);
        for (std::int64_t s = highest; s >= lowest; --s)
            step(std::size_t(s), t);
    }
    for (std::size_t s = 0; s < n; ++s)
        stages_[s].channels[channel] = State{z1[s], z2[s]};
}

void EQFilter::reset()
{
    for (Stage& stage : stages_)
        for (State& state : stage.channels)
            state = State{};
}

} // namespace orvane

#include "Orvane/audio/EQFilter.h"

#include <cmath>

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
    for (std::size_t c = 0; c < count; ++c) {
        float* samples = channels[c];
        for (Stage& stage : stages_) {
            const biquad::Coefficients& k = stage.k;
            State& s = stage.channels[c];
            // Transposed direct form II in double precision.
            for (std::uint32_t i = 0; i < frames; ++i) {
                const double x = samples[i];
                const double y = k.b0 * x + s.z1;
                s.z1 = k.b1 * x - k.a1 * y + s.z2;
                s.z2 = k.b2 * x - k.a2 * y;
                samples[i] = static_cast<float>(y);
            }
        }
        if (gain_ != 1.0f)
            for (std::uint32_t i = 0; i < frames; ++i)
                samples[i] *= gain_;
    }
}

void EQFilter::reset()
{
    for (Stage& stage : stages_)
        for (State& state : stage.channels)
            state = State{};
}

} // namespace orvane

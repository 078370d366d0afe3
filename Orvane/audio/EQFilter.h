#pragma once
// The EQ of a processing chain as a running filter: one biquad per active band that changes
// the sound (bands at 0 dB are left out), in list order, then the EQ's global gain. Its
// response is the one eqResponseDB computes.
//
// Not thread-safe: configure it (setChain allocates) and run it (process never allocates) on
// the same thread, or hand a configured filter over as a whole.

#include "Orvane/base/BiquadMath.h"
#include "Orvane/model/sound/EqResponse.h"

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

class EQFilter {
public:
    explicit EQFilter(std::uint32_t channelCount = 2, double sampleRate = 48000);

    // Takes the chain's bands, global gain and bypass; the filters' memory is kept for bands
    // that stay where they were.
    void setChain(const ProcessingChain& chain);
    void setBands(const std::vector<ProcessingChain::EQBand>& bands, double globalGainDB, bool bypass);

    std::uint32_t channelCount() const { return channelCount_; }

    // Filters `frames` frames of every channel in place (one pointer per channel).
    void process(std::span<float* const> channels, std::uint32_t frames);

    // Filters several EQs over the same frames at once, each exactly as its own process would:
    // `channels` holds channelCount() pointers for each filter in turn. Independent filters
    // side by side keep the processor busier than one after the other. Never allocates.
    static void processTogether(std::span<EQFilter* const> filters, std::span<float* const> channels,
                                std::uint32_t frames);

    // Forgets the filters' memory (after a gap in the audio).
    void reset();
    // Every stage's memory +0.0: silence (+0.0) in comes out as the same silence.
    bool memoryAtRest() const;

private:
    struct State {
        double z1 = 0, z2 = 0;
    };
    struct Stage {
        biquad::Coefficients k; // normalised
        std::vector<State> channels;
    };
    // One filter of a wavefront and the channels it filters.
    struct Part {
        EQFilter* filter;
        float* const* channels;
        std::uint32_t count;
        std::uint32_t firstChannel = 0; // the filter's channel channels[0] is
    };

    static bool processWavefront(std::span<const Part> parts, std::uint32_t frames);
    void processStages(std::span<float* const> channels, std::uint32_t frames);
    bool atRest(std::span<float* const> channels, std::uint32_t frames) const;
    void applyGain(std::span<float* const> channels, std::uint32_t frames) const;

    std::uint32_t channelCount_;
    double sampleRate_;
    bool bypass_ = false;
    float gain_ = 1.0f;
    std::vector<Stage> stages_;
};

} // namespace orvane

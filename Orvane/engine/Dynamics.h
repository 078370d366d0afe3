#pragma once
// The dynamics of the sound chain: our compressor and our 0 dBFS peak limiter, both linked
// over the two channels, and the keep-awake noise. Parameters are plain values made on the
// main thread; process runs on the render thread: no allocation, no locks, no logging.

#include <cstdint>

namespace orvane {

// Compressor curve, levels in dB, x the detected input level, T the threshold, H the headroom:
//
//   y(x) = x                                 for x <= T
//   y(x) = T + H * (1 - exp(-(x - T) / H))   for x >  T
//
// The curve leaves the line y = x with slope 1 at T and bends over towards T + H, which the
// output never reaches. Since 1 - exp(-u) <= u, y(x) <= x everywhere: the gain x - y is never
// negative, so the compressor never expands. A larger headroom is a gentler knee and more
// level above the threshold. The makeup gain follows the curve.
//
// Detection: the peak of both channels over each step of kGainStep frames, through an envelope
// with the attack and release times (one-pole, time constants). The gain is computed once a
// step and ramped linearly over it.
struct CompressorParams {
    float thresholdDB = -18;
    float headroomDB = 8;
    float attackSeconds = 0.01f;
    float releaseSeconds = 0.12f;
    float makeupDB = 0;
    bool operator==(const CompressorParams&) const = default;
};

class Compressor {
public:
    static constexpr std::uint32_t kGainStep = 16;

    void setParams(const CompressorParams& params, double sampleRate = 48000);
    // Render thread.
    void process(float* left, float* right, std::uint32_t frames);
    void reset();
    // The gain reduction now, dB >= 0.
    float reductionDB() const;
    // Nothing detected and no gain reduction: silence in leaves it so, and comes out unchanged.
    bool atRest() const { return envelope_ == 0 && gain_ == 1; }

private:
    // Steps whose gains are worked out together.
    static constexpr std::uint32_t kCurveSteps = 16;
    void curve(const float (&envelopes)[kCurveSteps], float (&targets)[kCurveSteps]) const;

    float threshold_ = -18, headroom_ = 8;
    float attackStep_ = 0, releaseStep_ = 0; // per kGainStep frames
    float makeup_ = 1;
    float envelope_ = 0;
    float gain_ = 1; // without makeup
    float gate_ = 0; // envelopes below this are under the threshold
};

// Limiter curve: output peak = min(input peak × pre-gain, 1.0), linked over both channels.
// A sample that would go over 0 dBFS sets the gain so that it lands just under 1.0 at once
// (no overshoot, whatever the attack); the gain then returns to 1 with the decay time
// constant. The ceiling the operator sets is a fixed gain after the limiter (the trim).
struct LimiterParams {
    float attackSeconds = 0.002f;
    float decaySeconds = 0.05f;
    float preGainDB = 0;
    bool operator==(const LimiterParams&) const = default;
};

class Limiter {
public:
    void setParams(const LimiterParams& params, double sampleRate = 48000);
    // Render thread.
    void process(float* left, float* right, std::uint32_t frames);
    void reset() { gain_ = 1; }
    // No gain reduction: silence in leaves it so, and comes out unchanged.
    bool atRest() const { return gain_ == 1; }

private:
    float preGain_ = 1;
    float decay_ = 0;
    float gain_ = 1;
};

// The keep-awake noise: a linear congruential generator, seeded 22222, whose state carries
// over from one call to the next; every channel of a frame gets the same sample.
class KeepAwakeNoise {
public:
    static constexpr float kAmplitude = 0.0005375872f;
    static constexpr std::uint32_t kSeed = 22222;

    // Render thread. Adds volume × noise to both channels.
    void addTo(float* left, float* right, std::uint32_t frames, float volume);
    // The next sample, advancing the state.
    float next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        const float u = float(state_ >> 8) * (1.0f / 16777216.0f);
        return (2.0f * u - 1.0f) * kAmplitude;
    }

private:
    std::uint32_t state_ = kSeed;
};

} // namespace orvane

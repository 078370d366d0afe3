// The compressor and limiter run their loops in whole groups with a plain tail, and the
// compressor leaves out the level maths below its threshold and works out the gains of several
// steps at once; they must give what the plain per-sample loops give, in blocks of every
// length. The limiter's arithmetic is the plain loop's; the compressor's logarithm and
// exponentials are fastmath::ln and fastmath::exp (within one unit in the last place, where the
// plain loop calls the library), so its gains, and every sample after it, may differ from the
// plain loop's in the last places: within 4e-6 of the sample (3.5e-5 dB), and a subnormal
// sample, with fewer places, within a few of the smallest subnormal steps.

#include "Orvane/engine/Dynamics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {
namespace {

// The compressor as plain loops, frame by frame.
struct PlainCompressor {
    float threshold, headroom, attackStep, releaseStep, makeup;
    float envelope = 0, gain = 1;

    explicit PlainCompressor(const CompressorParams& p)
        : threshold(p.thresholdDB),
          headroom(p.headroomDB),
          attackStep(std::pow(float(std::exp(-1.0 / (double(p.attackSeconds) * 48000))), 16.0f)),
          releaseStep(std::pow(float(std::exp(-1.0 / (double(p.releaseSeconds) * 48000))), 16.0f)),
          makeup(std::pow(10.0f, p.makeupDB / 20.0f))
    {
    }
    void process(float* left, float* right, std::uint32_t frames)
    {
        for (std::uint32_t i = 0; i < frames;) {
            const std::uint32_t n = std::min(16u, frames - i);
            float target = 1;
            if (envelope > 1e-8f) {
                const float x = 8.6858896380650365f * std::log(envelope);
                if (x > threshold) {
                    const float y = threshold + headroom * (1.0f - std::exp(-(x - threshold) / headroom));
                    target = std::exp((y - x) / 8.6858896380650365f);
                }
            }
            float level = 0;
            for (std::uint32_t k = 0; k < n; ++k)
                level = std::max(level, std::max(std::fabs(left[i + k]), std::fabs(right[i + k])));
            const float a = level > envelope ? attackStep : releaseStep;
            const float c = n == 16 ? a : std::pow(a, float(n) / 16.0f);
            envelope = c * envelope + (1.0f - c) * level;
            const float start = gain * makeup;
            const float step = (target - gain) * makeup / float(n);
            for (std::uint32_t k = 0; k < n; ++k) {
                const float g = start + step * float(k + 1);
                left[i + k] *= g;
                right[i + k] *= g;
            }
            i += n;
            gain = target;
        }
    }
};

// The limiter as plain loops.
struct PlainLimiter {
    float preGain, decay, gain = 1;
    void process(float* left, float* right, std::uint32_t frames)
    {
        float blockPeak = 0;
        for (std::uint32_t i = 0; i < frames; ++i)
            blockPeak = std::max(blockPeak, std::max(std::fabs(left[i]), std::fabs(right[i])));
        if (gain == 1.0f && blockPeak * preGain <= 0.99999f) {
            for (std::uint32_t i = 0; i < frames; ++i)
                left[i] *= preGain, right[i] *= preGain;
            return;
        }
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float l = left[i] * preGain, r = right[i] * preGain;
            const float peak = std::max(std::fabs(l), std::fabs(r));
            if (peak * gain > 0.99999f)
                gain = 0.99999f / peak;
            left[i] = l * gain, right[i] = r * gain;
            gain = 1.0f - (1.0f - gain) * decay;
            if (gain > 0.9999999f)
                gain = 1.0f;
        }
    }
};

std::vector<float> shaped(std::size_t frames, float (*value)(std::size_t))
{
    std::vector<float> v(frames);
    for (std::size_t i = 0; i < frames; ++i)
        v[i] = value(i);
    return v;
}

TEST(DynamicsBlocks, MatchThePlainLoopsToTheLastPlaces)
{
    constexpr std::size_t kFrames = 9000;
    const struct {
        const char* name;
        std::vector<float> signal;
        // Left NaN now and then beside a loud right, and right NaN beside a sound left: the
        // peaks pass over the first kind of frame and count the second.
        bool nans = false;
    } inputs[] = {
        {"silence", std::vector<float>(kFrames, 0.0f)},
        {"impulse", shaped(kFrames, [](std::size_t i) { return i == 3 ? 1.0f : 0.0f; })},
        {"full scale and over", shaped(kFrames, [](std::size_t i) { return (i / 30) % 2 ? 1.6f : -1.0f; })},
        {"tone near the threshold",
         shaped(kFrames, [](std::size_t i) { return 0.065f * float(std::sin(0.07 * double(i))); })},
        {"burst into a subnormal tail",
         shaped(kFrames, [](std::size_t i) { return i < 500 ? 0.8f : (i % 2 ? 1e-39f : -1e-40f); })},
        {"NaNs in a quiet tone",
         shaped(kFrames, [](std::size_t i) { return 0.1f * float(std::sin(0.05 * double(i))); }), true},
    };
    const CompressorParams compressors[] = {{-24, 8, 0.01f, 0.12f, 4}, {-18, 8, 0.0f, 0.0f, 0}};
    for (const auto& input : inputs)
        for (const CompressorParams& params : compressors) {
            Compressor compressor;
            compressor.setParams(params);
            PlainCompressor plainCompressor(params);
            Limiter limiter;
            limiter.setParams({0.002f, 0.05f, 3});
            PlainLimiter plainLimiter{std::pow(10.0f, 3 / 20.0f), float(std::exp(-1.0 / (0.05 * 48000)))};
            std::vector<float> left = input.signal, right = input.signal;
            for (float& x : right)
                x *= -0.5f;
            for (std::size_t i = 0; input.nans && i < kFrames; ++i) {
                if (i % 97 == 5)
                    left[i] = std::nanf(""), right[i] = 0.9f;
                if (i % 89 == 7)
                    left[i] = 0.9f, right[i] = std::nanf("");
            }
            std::vector<float> plainLeft = left, plainRight = right;
            // Blocks of every length up to 40, then whole pulls: tails of every size.
            std::size_t start = 0;
            for (std::uint32_t n = 1; start < kFrames; n = n < 40 ? n + 1 : 256) {
                const auto count = std::uint32_t(std::min<std::size_t>(n, kFrames - start));
                compressor.process(left.data() + start, right.data() + start, count);
                plainCompressor.process(plainLeft.data() + start, plainRight.data() + start, count);
                limiter.process(left.data() + start, right.data() + start, count);
                plainLimiter.process(plainLeft.data() + start, plainRight.data() + start, count);
                start += count;
            }
            auto close = [](float a, float b) {
                return a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 4e-6f * std::fabs(b) + 1e-44f;
            };
            for (std::size_t i = 0; i < kFrames; ++i) {
                ASSERT_PRED2(close, left[i], plainLeft[i])
                    << input.name << ", threshold " << params.thresholdDB << ", frame " << i;
                ASSERT_PRED2(close, right[i], plainRight[i])
                    << input.name << ", threshold " << params.thresholdDB << ", frame " << i;
            }
            const float reduction = plainCompressor.gain < 1 ? -20.0f * std::log10(plainCompressor.gain) : 0.0f;
            EXPECT_NEAR(compressor.reductionDB(), reduction, 3.5e-5f) << input.name;
        }
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// The render graph passes silence by dynamics at rest without running them: that holds only
// while silence into them at rest comes out as the same silence, signed zeros kept, and leaves
// them at rest; sound, and the release after it, do not count as rest.
TEST(DynamicsBlocks, SilenceAtRestChangesNothing)
{
    Compressor compressor;
    compressor.setParams({-24, 8, 0.01f, 0.12f, 6});
    Limiter limiter;
    limiter.setParams({0.002f, 0.05f, 3});
    ASSERT_TRUE(compressor.atRest());
    ASSERT_TRUE(limiter.atRest());
    std::vector<float> left(300, 0.0f), right(300, -0.0f);
    compressor.process(left.data(), right.data(), 300);
    limiter.process(left.data(), right.data(), 300);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], 0.0f);
        ASSERT_FALSE(std::signbit(left[i])) << i;
        ASSERT_TRUE(std::signbit(right[i])) << i;
    }
    EXPECT_TRUE(compressor.atRest());
    EXPECT_TRUE(limiter.atRest());

    std::fill(left.begin(), left.end(), 0.9f);
    std::fill(right.begin(), right.end(), -0.9f);
    compressor.process(left.data(), right.data(), 300);
    limiter.process(left.data(), right.data(), 300);
    EXPECT_FALSE(compressor.atRest());
    EXPECT_FALSE(limiter.atRest());
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    compressor.process(left.data(), right.data(), 300);
    EXPECT_FALSE(compressor.atRest()) << "the release is still under way";
}

} // namespace
} // namespace orvane

/*
 * Holds EQFilter to two standards: the response computed by eqResponseDB, within 0.05 dB, and a
 * plain biquad loop, with no tolerance. For the second, one copy of a signal goes through EQFilter
 * and another through stages run one after the other. Both sides carry filter state from block to
 * block, so they must get the same blocks in the same order. Filtering happens in place, so copies
 * of the input are taken beforehand. The later tests cover input that should come out untouched or
 * nearly so: silence at rest, bypass and flat bands.
 */
#include "AudioTestSupport.h"

#include "Orvane/audio/EQFilter.h"
#include "Orvane/model/sound/EqResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

namespace orvane {
namespace {

using BandKind = ProcessingChain::EQBand::Kind;
using test::rmsOf;

ProcessingChain::EQBand band(BandKind kind, double frequency, double gainDB, double q, bool bypass = false)
{
    return ProcessingChain::EQBand{0, kind, frequency, gainDB, q, bypass};
}

// Gain in dB that the filter gives a steady sine, measured after it has settled.
double measuredGainDB(const ProcessingChain& chain, double frequency)
{
    // A whole number of cycles in the measured second keeps the RMS exact.
    const std::size_t frames = 96000;
    auto left = test::sine(frequency, 48000, frames, 0.25f);
    auto right = left;
    // Taken before filtering, which overwrites the samples. Both readings use the second of the
    // two seconds, when the start-up transient has died away.
    const double inputRMS = rmsOf(std::span(left).subspan(48000));
    EQFilter filter(2, 48000);
    filter.setChain(chain);
    float* channels[] = {left.data(), right.data()};
    // In uneven pieces, as a render callback would hand them over.
    for (std::size_t start = 0; start < frames;) {
        const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(start % 3 ? 512 : 333, frames - start));
        // The pointers move along with start while the filter keeps its state, so the pieces join
        // into one unbroken signal.
        float* at[] = {channels[0] + start, channels[1] + start};
        filter.process(at, count);
        start += count;
    }
    // The same input on both channels must give the same output, which would fail if the channels
    // shared their state.
    EXPECT_EQ(left, right);
    // A ratio of amplitudes, hence 20 times the logarithm: an RMS twice the input's reads 6.02 dB.
    return 20 * std::log10(rmsOf(std::span(left).subspan(48000)) / inputRMS);
}

TEST(EQFilter, SoundsAsTheResponseMathSays)
{
    ProcessingChain graphic;
    graphic.eqBands = ProcessingChain::graphicBands({3, -4, 0, 6, -2, 4, -6}, 80.0);
    graphic.eqGlobalGainDB = -1.5;
    const struct {
        const char* name;
        std::vector<ProcessingChain::EQBand> bands;
        double globalGainDB;
    } cases[] = {
        {"parametric +6 dB at 1 kHz", {band(BandKind::parametric, 1000, 6, 1)}, 0},
        {"low shelf +9 dB at 200 Hz", {band(BandKind::lowShelf, 200, 9, 0.7)}, 0},
        {"high shelf -6 dB at 6 kHz", {band(BandKind::highShelf, 6000, -6, 0.7)}, 2},
        {"high-pass at 120 Hz", {band(BandKind::highPass, 120, 0, 0.7)}, 0},
        {"low-pass at 8 kHz, q below the floor", {band(BandKind::lowPass, 8000, 0, 0.05)}, 0},
        {"bypassed band", {band(BandKind::parametric, 1000, 12, 2, true)}, 0},
        {"graphic EQ with low cut", graphic.eqBands, graphic.eqGlobalGainDB},
    };
    for (const auto& c : cases) {
        ProcessingChain chain;
        chain.eqBands = c.bands;
        chain.eqGlobalGainDB = c.globalGainDB;
        // A frequency added here should be a whole number of hertz, or the measured second no
        // longer holds whole cycles.
        for (const double frequency : {50.0, 120.0, 250.0, 1000.0, 3000.0, 8000.0, 12000.0}) {
            EXPECT_NEAR(measuredGainDB(chain, frequency), eqResponseDB(chain, frequency), 0.05)
                << c.name << " at " << frequency << " Hz";
        }
    }
}

// The filter runs its stages side by side; the result must be, bit for bit, that of running
// each stage over the block in turn, across uneven blocks and for any number of bands.
TEST(EQFilter, StagesSideBySideGiveExactlyTheStageByStageResult)
{
    // The bands sit 40 Hz apart, so the 70th lies at 2800 Hz, well under half the sample rate.
    for (const std::size_t bandCount : {std::size_t(1), std::size_t(2), std::size_t(12), std::size_t(70)}) {
        std::vector<ProcessingChain::EQBand> bands;
        for (std::size_t b = 0; b < bandCount; ++b)
            bands.push_back(band(b % 2 ? BandKind::parametric : BandKind::lowShelf, 40.0 * double(b + 1),
                                 b % 3 ? 4.0 : -6.0, 0.7 + 0.1 * double(b % 5)));
        EQFilter filter(1, 48000);
        filter.setBands(bands, -1.5, false);

        std::vector<biquad::Coefficients> stages;
        // The recursion below has no a0 term, so the coefficients must be normalised to a0 = 1.
        for (const auto& b : bands)
            stages.push_back(biquad::coefficients(filterKind(b.kind), b.frequency, b.gainDB, b.q, 48000).normalized());
        // Two memory values per stage, starting at 0 and kept outside the block loop, because the
        // filter under test also carries its state across blocks.
        std::vector<std::pair<double, double>> state(stages.size());
        // -1.5 dB is a factor of about 0.841. It is narrowed to float before use; a double factor
        // could round some products differently and break the exact comparison.
        const float gain = static_cast<float>(std::pow(10.0, -1.5 / 20.0));

        std::uint32_t seed = 12345;
        // With 70 bands, three of these five blocks hold fewer frames than there are stages, the
        // awkward case for running stages side by side.
        for (const std::uint32_t frames : {1u, 7u, 512u, 3u, 1000u}) {
            std::vector<float> samples(frames);
            for (float& x : samples) {
                seed = seed * 1664525u + 1013904223u;
                // The shift leaves 24 bits, which fit an int without turning negative. A value of
                // 2500 gives 499 after the modulo, then -501, and so a sample of -0.501; the range
                // is -1 to 1.
                x = static_cast<float>(int(seed >> 8) % 2001 - 1000) / 1000.0f;
            }
            std::vector<float> expected = samples;
            for (std::size_t s = 0; s < stages.size(); ++s) {
                const auto& k = stages[s];
                auto& [z1, z2] = state[s];
                for (float& x : expected) {
                    const double in = x;
                    const double y = k.b0 * in + z1;
                    // z1 takes in the old z2, so it must be computed before z2 is overwritten.
                    z1 = k.b1 * in - k.a1 * y + z2;
                    z2 = k.b2 * in - k.a2 * y;
                    // Each stage rounds to float before the next one reads the sample. Keeping
                    // doubles between stages would give different last bits.
                    x = static_cast<float>(y);
                }
            }
            for (float& x : expected)
                x *= gain;
            float* channel = samples.data();
            filter.process(std::span<float* const>(&channel, 1), frames);
            ASSERT_EQ(samples, expected) << bandCount << " bands, block of " << frames;
        }
    }
}

// The plain filter the EQ must match: each stage over the block in turn, sample by sample.
struct ReferenceEQ {
    std::vector<biquad::Coefficients> stages;
    std::vector<std::vector<std::pair<double, double>>> state; // [channel][stage]
    float gain = 1;
    bool bypass = false;

    ReferenceEQ(const std::vector<ProcessingChain::EQBand>& bands, double gainDB, bool bypassed, std::size_t channels)
        : state(channels), gain(static_cast<float>(std::pow(10.0, gainDB / 20.0))), bypass(bypassed)
    {
        // A bypassed band gets no stage at all, so it adds neither rounding nor state.
        for (const auto& b : bands)
            if (!b.bypass)
                stages.push_back(
                    biquad::coefficients(filterKind(b.kind), b.frequency, b.gainDB, b.q, 48000).normalized());
        // Sized once the stages are known; the new pairs are zero, which is a filter at rest.
        for (auto& s : state)
            s.resize(stages.size());
    }
    // Advances the state of one channel, so that channel's blocks must come once each and in
    // order. The channels do not affect one another.
    void process(std::size_t channel, std::span<float> samples)
    {
        // Bypass returns before the gain as well, and leaves the state untouched.
        if (bypass)
            return;
        for (std::size_t s = 0; s < stages.size(); ++s) {
            const auto& k = stages[s];
            auto& [z1, z2] = state[channel][s];
            for (float& x : samples) {
                const double in = x;
                const double y = k.b0 * in + z1;
                z1 = k.b1 * in - k.a1 * y + z2;
                z2 = k.b2 * in - k.a2 * y;
                x = static_cast<float>(y);
            }
        }
        if (gain != 1.0f)
            for (float& x : samples)
                x *= gain;
    }
};

// Several EQs filtered together (different band counts, channel counts, a bypassed one) give,
// bit for bit, what each gives alone run the plain way, for signals where a fault would show.
TEST(EQFilter, FilteredTogetherExactlyAsThePlainFilter)
{
    const std::size_t frames = 3000;
    auto shaped = [&](auto value) {
        std::vector<float> v(frames);
        for (std::size_t i = 0; i < frames; ++i)
            v[i] = value(i);
        return v;
    };
    // The noise lambda holds this by reference, so each sample continues the sequence. The inputs
    // are built once, so all groups get the same noise.
    std::uint32_t seed = 99;
    // The square wave turns every 24 samples, which is 1000 Hz at 48 kHz. 1e-30 is still a normal
    // float, but its decaying tail falls below about 1.2e-38 into the subnormals. An infinite
    // sample can become NaN inside the recursion, through infinity minus infinity.
    const struct {
        const char* name;
        std::vector<float> signal;
    } inputs[] = {
        {"silence", std::vector<float>(frames, 0.0f)},
        {"impulse", shaped([](std::size_t i) { return i == 0 ? 1.0f : 0.0f; })},
        {"full-scale square", shaped([](std::size_t i) { return (i / 24) % 2 ? 1.0f : -1.0f; })},
        {"tone into a long tail",
         shaped([](std::size_t i) { return i < 300 ? float(std::sin(0.05 * double(i))) : 0.0f; })},
        {"tiny impulse (subnormal tail)", shaped([](std::size_t i) { return i == 5 ? 1e-30f : 0.0f; })},
        {"an infinite sample", shaped([](std::size_t i) { return i == 40 ? INFINITY : 0.25f; })},
        {"noise", shaped([&](std::size_t) {
             seed = seed * 1664525u + 1013904223u;
             return static_cast<float>(int(seed >> 8) % 2001 - 1000) / 1000.0f;
         })},
    };
    const std::vector<ProcessingChain::EQBand> graphic = ProcessingChain::graphicBands({-3, 0, 2, 0, 4, 0, -2}, 100.0);
    const std::vector<ProcessingChain::EQBand> shelves = {band(BandKind::lowShelf, 150, 6, 0.7),
                                                          band(BandKind::highShelf, 7000, -4, 0.7)};
    const std::vector<ProcessingChain::EQBand> one = {band(BandKind::highPass, 120, 0, 0.7)};
    struct Setup {
        std::vector<ProcessingChain::EQBand> bands;
        double gainDB;
        bool bypass;
        std::uint32_t channels;
    };
    const std::vector<ProcessingChain::EQBand> long_ =
        ProcessingChain::graphicBands({-3, 2, 4, -2, 1, 3, -4, 2}, 100.0);
    // The first group has 9 channels in all, with a bypassed filter, a mono one, and one that has
    // no bands and just 3 dB of gain.
    const std::vector<Setup> groups[] = {
        {{graphic, -1.5, false, 2}, {shelves, 0, false, 2}, {one, 2, true, 2}, {one, 0, false, 1}, {{}, 3, false, 2}},
        // Four stereo filters: eight channels side by side, of unequal lengths.
        {{graphic, -1.5, false, 2}, {shelves, 0, false, 2}, {one, 2, false, 2}, {graphic, 0, false, 2}},
        {{long_, 1, false, 2}, {one, 0, false, 2}, {shelves, -2, false, 2}, {graphic, 0, false, 2}},
    };

    for (std::size_t group = 0; group < std::size(groups); ++group)
        for (const auto& input : inputs) {
            const std::vector<Setup>& setups = groups[group];
            std::vector<std::unique_ptr<EQFilter>> filters;
            std::vector<ReferenceEQ> references;
            // One row per channel, filter after filter: in the first group the mono filter has row
            // 6 and the last filter rows 7 and 8. processTogether is given its channel pointers in
            // this order.
            std::vector<std::vector<float>> actual, expected;
            for (const Setup& setup : setups) {
                filters.push_back(std::make_unique<EQFilter>(setup.channels, 48000));
                filters.back()->setBands(setup.bands, setup.gainDB, setup.bypass);
                references.emplace_back(setup.bands, setup.gainDB, setup.bypass, setup.channels);
                for (std::uint32_t c = 0; c < setup.channels; ++c) {
                    // Channels differ: the right one is the signal turned over.
                    auto samples = input.signal;
                    if (c == 1)
                        for (float& x : samples)
                            x = -x;
                    actual.push_back(samples);
                    expected.push_back(samples);
                }
            }
            std::vector<EQFilter*> pointers;
            for (auto& f : filters)
                pointers.push_back(f.get());
            std::size_t start = 0;
            // The blocks add up to the 3000 frames: 1 + 7 + 256 + 3 + 1000 + 1733. If frames
            // grows, they must grow too, or the tail is compared unfiltered on both sides.
            for (const std::uint32_t block : {1u, 7u, 256u, 3u, 1000u, 1733u}) {
                const std::uint32_t count = std::min<std::uint32_t>(block, std::uint32_t(frames - start));
                std::vector<float*> channels;
                for (auto& a : actual)
                    channels.push_back(a.data() + start);
                EQFilter::processTogether(pointers, channels, count);
                std::size_t row = 0;
                for (std::size_t f = 0; f < setups.size(); ++f)
                    for (std::uint32_t c = 0; c < setups[f].channels; ++c, ++row)
                        references[f].process(c, std::span(expected[row]).subspan(start, count));
                start += count;
            }
            // Equal values, or NaN in both.
            auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
            // NaN is not equal to itself, so a plain == would fail where both sides hold it. 0.0
            // and -0.0 do count as equal here; the silence test is the one that tells them apart.
            for (std::size_t row = 0; row < actual.size(); ++row)
                ASSERT_TRUE(std::equal(actual[row].begin(), actual[row].end(), expected[row].begin(), same))
                    << input.name << ", group " << group << ", channel row " << row;
        }
}

// Silence into a filter at rest is left as it is; a filter still ringing, or with sound on one
// channel only, or handed a -0.0, still filters. Block by block against the plain filter, bits
// compared (a -0.0 must come out as the filter makes it).
TEST(EQFilter, SilenceIntoAFilterAtRestIsSkippedExactly)
{
    const auto bands = ProcessingChain::graphicBands({-3, 0, 2, 0, 4, 0, -2}, 100.0);
    constexpr std::uint32_t kBlock = 64;
    // Per block: left and right channel of each of three filters (0: silence, 1: impulse,
    // 2: -0.0 silence, 3: a sine sample).
    const int script[][3][2] = {
        {{0, 0}, {0, 0}, {0, 0}}, // all at rest
        {{1, 0}, {0, 3}, {2, 2}}, // sound into one channel; -0.0 into a filter at rest
        {{0, 0}, {0, 0}, {0, 0}}, // all ringing
        {{0, 0}, {0, 0}, {0, 0}},
    };
    std::vector<std::unique_ptr<EQFilter>> filters;
    std::vector<EQFilter*> pointers;
    std::vector<ReferenceEQ> references;
    for (int f = 0; f < 3; ++f) {
        filters.push_back(std::make_unique<EQFilter>(2, 48000));
        filters.back()->setBands(bands, -1.5, false);
        pointers.push_back(filters.back().get());
        references.emplace_back(bands, -1.5, false, 2);
    }
    // Filters and references live through the whole script, so a block starts in the state the one
    // before it left: block 2 is silent, but the sound of block 1 still rings in the first two
    // filters.
    for (std::size_t b = 0; b < std::size(script); ++b) {
        std::vector<std::vector<float>> actual(6, std::vector<float>(kBlock));
        for (std::size_t row = 0; row < 6; ++row)
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                // Rows pair up by filter: row 3 is the right channel of filter 1, which gets the
                // sine in block 1.
                const int kind = script[b][row / 2][row % 2];
                actual[row][i] = kind == 1 ? (i == 0 ? 1.0f : 0.0f)
                    : kind == 2            ? -0.0f
                    : kind == 3            ? 0.5f * float(std::sin(0.1 * double(i)))
                                           : 0.0f;
            }
        auto expected = actual;
        std::vector<float*> channels;
        for (auto& a : actual)
            channels.push_back(a.data());
        EQFilter::processTogether(pointers, channels, kBlock);
        for (std::size_t row = 0; row < 6; ++row) {
            references[row / 2].process(row % 2, expected[row]);
            // -0.0 added to a +0.0 in the state gives +0.0, so a filter that merely left a -0.0 in
            // place would differ in the sign bit, which == does not see.
            for (std::uint32_t i = 0; i < kBlock; ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(actual[row][i]), std::bit_cast<std::uint32_t>(expected[row][i]))
                    << "block " << b << ", channel row " << row << ", frame " << i;
        }
    }
    // A single filter at rest fed silence, through process.
    std::vector<float> silent(kBlock, 0.0f);
    float* channel[] = {silent.data(), silent.data()};
    EQFilter alone(2, 48000);
    alone.setBands(bands, 6, false);
    alone.process(channel, kBlock);
    // Comparing the bits with 0 admits +0.0 alone, since -0.0 has its sign bit set.
    EXPECT_TRUE(std::ranges::all_of(silent, [](float x) { return std::bit_cast<std::uint32_t>(x) == 0; }));
}

TEST(EQFilter, BypassedEQLeavesTheSamplesAlone)
{
    ProcessingChain chain;
    // The band would raise this 1000 Hz tone by 12 dB and the global gain by another 3 dB, so
    // applying either would show.
    chain.eqBands = {band(BandKind::parametric, 1000, 12, 1)};
    chain.eqGlobalGainDB = 3;
    chain.eqBypass = true;
    auto samples = test::sine(1000, 48000, 4800, 0.5f);
    const auto original = samples;
    EQFilter filter(1);
    filter.setChain(chain);
    float* channels[] = {samples.data()};
    filter.process(channels, 4800);
    EXPECT_EQ(samples, original);
}

// Flat sliders of a graphic EQ cost nothing and change nothing: the filter gives, bit for bit,
// what running every band one after the other gives, and an all-flat EQ leaves the samples as
// they were.
TEST(EQFilter, FlatBandsChangeNothing)
{
    for (const std::vector<double>& gains :
         {std::vector<double>{-3, 0, 2, 0, 4, 0, -2}, std::vector<double>{0, 0, 0, 0, 0, 0, 0}}) {
        const auto bands = ProcessingChain::graphicBands(gains, std::nullopt);
        auto samples = test::sine(700, 48000, 4800, 0.5f);
        // Every 37th sample is turned over and enlarged by half, so 0.4 becomes -0.6. The sharp
        // jumps spread the signal over many frequencies, where the bands act.
        for (std::size_t i = 0; i < samples.size(); i += 37)
            samples[i] = -samples[i] * 1.5f; // some edges
        const auto original = samples;
        auto expected = samples;
        // This one runs the flat bands too. Where a band's b and a coefficients agree, y is in +
        // z1 and z1 stays 0, so leaving that band out changes no bit.
        ReferenceEQ reference(bands, 0, false, 1);
        reference.process(0, expected);
        EQFilter filter(1);
        filter.setBands(bands, 0, false);
        float* channels[] = {samples.data()};
        filter.process(channels, std::uint32_t(samples.size()));
        EXPECT_EQ(samples, expected);
        // The first set of gains has bands that do act, so the comparison with the untouched input
        // applies to the all-flat set.
        if (std::ranges::all_of(gains, [](double g) { return g == 0; })) {
            EXPECT_EQ(samples, original);
        }
    }
}

} // namespace
} // namespace orvane

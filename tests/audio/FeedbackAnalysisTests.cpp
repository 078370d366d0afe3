// Howl detection, the feedback guard and the ringing scan, on synthetic signals with known
// howl frequencies.

#include "Orvane/audio/FeedbackGuard.h"
#include "Orvane/audio/HowlDetector.h"
#include "Orvane/audio/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace orvane;

namespace {

constexpr double kRate = 48000;
constexpr double kBin = kRate / 4096;

// Samples of a sum of sines; each part gives its frequency and level (dB, 0 = full scale) at
// sample i, so parts can wander or grow.
struct Part {
    std::function<double(std::int64_t)> hz;
    std::function<double(std::int64_t)> db;
};

class Signal {
public:
    explicit Signal(std::vector<Part> parts) : parts_(std::move(parts)), phases_(parts_.size()) { }
    std::vector<float> next(int count)
    {
        std::vector<float> out(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i, ++at_) {
            double v = 0;
            for (std::size_t p = 0; p < parts_.size(); ++p) {
                phases_[p] += 2 * std::numbers::pi * parts_[p].hz(at_) / kRate;
                v += std::pow(10.0, parts_[p].db(at_) / 20) * std::sin(phases_[p]);
            }
            out[static_cast<std::size_t>(i)] = static_cast<float>(v);
        }
        return out;
    }

private:
    std::vector<Part> parts_;
    std::vector<double> phases_;
    std::int64_t at_ = 0;
};

Part steady(double hz, double db)
{
    return {[=](std::int64_t) { return hz; }, [=](std::int64_t) { return db; }};
}

// Feeds hops of 1024 samples; answers the hop (counted from the first analysis, which comes with
// the fourth hop) at which the first howl near `hz` was reported, or -1.
int firstReport(HowlDetector& detector, Signal& signal, int hops, double hz)
{
    for (int h = 0; h < hops; ++h) {
        const auto block = signal.next(1024);
        detector.process(block.data(), 1024);
        for (const auto& howl : detector.howls())
            if (std::abs(howl.frequency - hz) < 2 * kBin)
                return h - 3;
    }
    return -1;
}

TEST(RealFFT, TwiceTheDFTWithNyquistPackedAndTheWindowScale)
{
    constexpr int n = 64;
    RealFFT fft(n);
    std::vector<float> alternating(n), real(n / 2), imag(n / 2);
    for (int i = 0; i < n; ++i)
        alternating[i] = i % 2 ? -1.0f : 1.0f;
    fft.forward(alternating.data(), real.data(), imag.data());
    EXPECT_NEAR(real[0], 0, 1e-4);
    EXPECT_NEAR(imag[0], 2 * n, 1e-3); // 2·X_{N/2}
    const std::vector<float> window = normalizedHannWindow(n);
    EXPECT_NEAR(window[n / 2], 0.8165 * 2, 1e-6);
    EXPECT_FLOAT_EQ(window[0], 0);

    // On the detector's scale a sine at a bin centre reads 20·log10(amplitude).
    constexpr int big = 4096;
    RealFFT large(big);
    const auto hann = normalizedHannWindow(big);
    double sum = 0;
    for (float w : hann)
        sum += w;
    std::vector<float> frame(big), re(big / 2), im(big / 2);
    for (int i = 0; i < big; ++i)
        frame[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 100 * i / big)) * hann[i];
    large.forward(frame.data(), re.data(), im.data());
    const double db = 10 * std::log10((double(re[100]) * re[100] + double(im[100]) * im[100]) / (sum * sum));
    EXPECT_NEAR(db, 20 * std::log10(0.5), 0.01);
}

TEST(HowlDetector, NothingBeforeAFullFrame)
{
    HowlDetector detector({}, kRate);
    Signal tone({steady(1000, -3)});
    const auto block = tone.next(4095);
    EXPECT_FALSE(detector.process(block.data(), 4095));
    EXPECT_FALSE(detector.process(nullptr, 0));
    EXPECT_TRUE(detector.howls().empty());
}

TEST(HowlDetector, VerdictsOnSyntheticSignals)
{
    struct Case {
        const char* name;
        std::vector<Part> parts;
        int earliest, latest; // hop window of the first report; -1, -1: never
    };
    const double f = 1000; // between two bins: no bin centre is needed
    const std::vector<Case> cases = {
        // Loud, narrow and steady: reported as soon as it has been seen for minFrames hops.
        {"loud tone", {steady(f, -3)}, 9, 12},
        // Flat and below the loud level: only once pinned (45 hops).
        {"quiet flat tone", {steady(f, -10)}, 44, 47},
        // Building up at 20 dB/s from -45 dB: a build-up, long before the pinned time.
        {"growing tone",
         {{[=](std::int64_t) { return f; }, [](std::int64_t i) { return -45 + 20.0 * double(i) / kRate; }}},
         9,
         30},
        // A tone with its octave at a similar level, moving together: a harmonic sound.
        {"tone and octave", {steady(f, -3), steady(2 * f, -6)}, -1, -1},
        // A tone wandering ±1.5 % around its centre four times a second: not steady.
        {"wandering tone",
         {{[=](std::int64_t i) { return f * (1 + 0.015 * std::sin(2 * std::numbers::pi * 4 * double(i) / kRate)); },
           [](std::int64_t) { return -3.0; }}},
         -1,
         -1},
    };
    for (const Case& c : cases) {
        HowlDetector detector({}, kRate);
        Signal signal(c.parts);
        const int hop = firstReport(detector, signal, 120, f);
        if (c.earliest < 0) {
            EXPECT_EQ(hop, -1) << c.name;
        } else {
            EXPECT_GE(hop, c.earliest) << c.name;
            EXPECT_LE(hop, c.latest) << c.name;
        }
    }
}

TEST(HowlDetector, SignatureIgnoresLevelAndResetForgets)
{
    HowlDetector detector({}, kRate);
    Signal tone({{[](std::int64_t) { return 2500.0; }, [](std::int64_t i) { return -3 + 2.0 * double(i) / kRate; }}});
    ASSERT_GE(firstReport(detector, tone, 40, 2500), 0);
    const auto before = detector.howls();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NEAR(before[0].frequency, 2500, 1);
    int changes = 0;
    for (int h = 0; h < 20; ++h) { // louder and louder: the same howl
        const auto block = tone.next(1024);
        changes += detector.process(block.data(), 1024) ? 1 : 0;
    }
    EXPECT_EQ(changes, 0);
    EXPECT_GT(detector.howls()[0].levelDB, before[0].levelDB);
    detector.reset();
    EXPECT_TRUE(detector.howls().empty());
    const auto block = tone.next(4000);
    EXPECT_FALSE(detector.process(block.data(), 4000));
    EXPECT_EQ(HowlDetector::signature({}), 0u);
    EXPECT_EQ(HowlDetector::signature({{1004, -3, 10}}), HowlDetector::signature({{996, -20, 50}}));
}

using ActionKind = FeedbackGuard::Action::Kind;

TEST(FeedbackGuard, PlaceDeepenLowerTheLevelThenMute)
{
    FeedbackGuard guard;
    const std::vector<HowlDetector::Howl> howl = {{2500, -3, 12}};
    auto actions = guard.update(howl, 0);
    ASSERT_EQ(actions, (std::vector<FeedbackGuard::Action>{{ActionKind::placed, 2500, -6}}));
    EXPECT_EQ(actions[0].message(), "Feedback at 2.50 kHz: notch -6 dB");
    EXPECT_TRUE(guard.update(howl, 0.1).empty());
    double t = 0.1;
    for (double depth : {-9.0, -12.0, -15.0, -18.0}) {
        t += 0.2;
        EXPECT_EQ(guard.update(howl, t), (std::vector<FeedbackGuard::Action>{{ActionKind::deepened, 2500, depth}}));
    }
    // At the deepest: the level steps down by 3 dB at most every 0.5 s, to -12 dB.
    std::vector<double> levels;
    std::optional<double> mutedAt;
    for (int i = 0; i < 60 && !mutedAt; ++i) {
        t += 0.1;
        for (const auto& a : guard.update(howl, t)) {
            if (a.kind == ActionKind::gainDown)
                levels.push_back(a.value);
            if (a.kind == ActionKind::muted)
                mutedAt = t;
        }
    }
    EXPECT_EQ(levels, (std::vector<double>{-3, -6, -9, -12}));
    ASSERT_TRUE(mutedAt);
    EXPECT_TRUE(guard.muted);
    EXPECT_EQ(guard.responseDB(2500), -96);
    EXPECT_EQ(FeedbackGuard::Action({ActionKind::muted, 440, 0}).message(), "Muted: feedback at 440 Hz kept growing");
}

TEST(FeedbackGuard, FollowBurstReleaseEaseAndRecover)
{
    FeedbackGuard guard;
    guard.update({{1000, -3, 12}}, 0);
    // 1.5 % away: inside the match, outside 1 %: the notch moves to the midpoint and widens.
    const auto followed = guard.update({{1015, -3, 12}}, 1);
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].kind, ActionKind::followed);
    EXPECT_DOUBLE_EQ(followed[0].frequency, 1007.5);
    EXPECT_NEAR(followed[0].value, 0.15, 1e-12);
    EXPECT_EQ(FeedbackGuard::Action({ActionKind::followed, 1007.5, 0.15}).message(),
              "Feedback moved: notch now 1.01 kHz, 0.15 oct wide");

    // Two more placements fill the burst window; a fourth new howl turns the level down instead.
    guard.update({{3000, -3, 12}, {4000, -3, 12}}, 2);
    EXPECT_EQ(guard.update({{5000, -3, 12}}, 3), (std::vector<FeedbackGuard::Action>{{ActionKind::gainDown, 0, -3}}));
    EXPECT_EQ(guard.notches.size(), 3u);

    // A ninth notch releases the one that rang least recently, in the same update.
    FeedbackGuard full;
    for (int i = 0; i < 8; ++i)
        full.update({{500.0 + 300 * i, -3, 12}}, i * 6.0); // 6 s apart: no burst
    full.update({{500, -3, 12}}, 47);                      // the first rang again: 800 Hz rang least recently
    const auto ninth = full.update({{9000, -3, 12}}, 48);
    ASSERT_EQ(ninth.size(), 2u);
    EXPECT_EQ(ninth[0], (FeedbackGuard::Action{ActionKind::released, 800, 0}));
    EXPECT_EQ(ninth[1].kind, ActionKind::placed);

    // Quiet: notches ease by 1 dB every 10 s, a -6 dB notch goes after six steps; the level
    // comes back by 1 dB every 10 s.
    FeedbackGuard quiet;
    quiet.update({{2000, -3, 12}}, 0);
    quiet.gainDB = -3;
    quiet.lastGainChange = 0;
    std::vector<FeedbackGuard::Action> all;
    for (int s = 1; s <= 60; ++s)
        for (const auto& a : quiet.update({}, s))
            all.push_back(a);
    const std::vector<FeedbackGuard::Action> expected = {
        {ActionKind::eased, 2000, -5}, {ActionKind::gainUp, 0, -2},   {ActionKind::eased, 2000, -4},
        {ActionKind::gainUp, 0, -1},   {ActionKind::eased, 2000, -3}, {ActionKind::gainUp, 0, 0},
        {ActionKind::eased, 2000, -2}, {ActionKind::eased, 2000, -1}, {ActionKind::released, 2000, 0},
    };
    EXPECT_EQ(all, expected);
    EXPECT_DOUBLE_EQ(quiet.responseDB(2000), 0);
}

TEST(FeedbackGuard, PreemptBelowTheMarginOnly)
{
    FeedbackGuard guard;
    EXPECT_TRUE(guard.preempt(1800, 3.0, 0).empty());
    EXPECT_EQ(guard.preempt(1800, 2.9, 0), (std::vector<FeedbackGuard::Action>{{ActionKind::preempted, 1800, -3}}));
    EXPECT_EQ(FeedbackGuard::Action({ActionKind::preempted, 1800, -3}).message(),
              "Close to feedback at 1.80 kHz: notch -3 dB before it rings");
    EXPECT_TRUE(guard.preempt(1800, 1, 0.5).empty()); // within preemptEvery
    EXPECT_EQ(guard.preempt(1800, 1, 1.5), (std::vector<FeedbackGuard::Action>{{ActionKind::preempted, 1800, -6}}));
    EXPECT_TRUE(guard.placements.empty());
    // The notch cuts at its frequency and hardly an octave away.
    EXPECT_NEAR(guard.responseDB(1800), -6, 0.01);
    EXPECT_GT(guard.responseDB(3600), -0.5);
    guard.muted = true;
    EXPECT_TRUE(guard.preempt(5000, 0, 10).empty());
}

TEST(RingingFrequency, FindsAClearToneOnly)
{
    Signal tone({steady(1234, -20)});
    const auto samples = tone.next(6000);
    EXPECT_FALSE(ringingFrequency(samples.data(), 4095, kRate, 30, -50));
    const auto found = ringingFrequency(samples.data(), 6000, kRate, 30, -50);
    ASSERT_TRUE(found);
    EXPECT_NEAR(*found, 1234, kBin / 4);

    // The same tone buried in noise does not stand 30 dB above the median.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.05f);
    auto noisy = samples;
    for (float& s : noisy)
        s = s * 0.05f + noise(random);
    EXPECT_FALSE(ringingFrequency(noisy.data(), 6000, kRate, 30, -50));
}

} // namespace

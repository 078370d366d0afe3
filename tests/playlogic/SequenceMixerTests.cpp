// Sequence layout and rendering, checked to the frame at 48 kHz.

#include "Orvane/playlogic/SequenceMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace SequenceMixer;

// At this rate the whole and half seconds used below are whole frame counts, so positions can be
// compared exactly.
constexpr double kRate = 48000;

// Ten seconds of audio with a one-second chime and a half-second gap, as frame counts.
Shape tenSeconds(StepStart start, bool chime = true)
{
    // The chime gap stays set even without a chime. Layout has to ignore it then, as the wait gap
    // case shows: its first step has audio from frame 0, not 24000.
    return {.audio = 480000,
            .chime = chime ? std::optional<std::int64_t>(48000) : std::nullopt,
            .chimeGap = 24000,
            .start = start};
}

// One call of layout and its full result. The defaults describe a layout from the first step to
// the end that names no next step.
struct LayoutCase {
    std::string what;
    std::vector<Shape> shapes;
    // Index of the first step to lay; the steps before it take no part, and the laid entries keep
    // their index in the whole list.
    int from = 0;
    // Seconds put before a waiting step when the layout runs through it; it has no effect when the
    // layout stops there.
    double waitGap = 0;
    bool stopAtWait = false;
    // Each entry holds the step index, the frame where the step starts (its chime, if it has one),
    // the frame where its audio starts, the frame after its end, and the frames it overlaps the
    // step before.
    std::vector<Laid> laid;
    // The waiting step the layout stopped at, or empty when it ran to the end.
    std::optional<int> next;
    double rate = kRate;
};

// A ten-second step with its chime takes 48000 + 24000 + 480000 = 552000 frames. After a 2 s gap
// the next starts at 552000 + 96000 = 648000, while a 3 s crossfade pulls it back to 552000 -
// 144000 = 408000. An overlap is limited by the shorter of the two neighbours, so the 30 s
// crossfade after a 96000-frame step becomes 96000. At two frames a second, 1.25 s is 2.5 frames
// and rounds to 3, while 1.245 s is 2.49 and rounds to 2.
const std::vector<LayoutCase> kLayouts = {
    {"after the previous one with a gap",
     {tenSeconds(StepStart::afterPrevious(0)), tenSeconds(StepStart::afterPrevious(2))},
     0,
     0,
     false,
     {{0, 0, 72000, 552000, 0}, {1, 648000, 720000, 1200000, 0}}},
    {"crossfaded: the overlap drops the chime",
     {tenSeconds(StepStart::afterPrevious(0)), tenSeconds(StepStart::crossfade(3))},
     0,
     0,
     false,
     {{0, 0, 72000, 552000, 0}, {1, 408000, 408000, 888000, 144000}}},
    {"a crossfade longer than the shorter audio is cut to it",
     {tenSeconds(StepStart::afterPrevious(0)),
      {.audio = 96000, .start = StepStart::crossfade(5)},
      {.audio = 480000, .start = StepStart::crossfade(30)}},
     0,
     0,
     false,
     {{0, 0, 72000, 552000, 0}, {1, 456000, 456000, 552000, 96000}, {2, 456000, 456000, 936000, 96000}}},
    {"a crossfade of 0 or less, and a negative gap, lay the step right after with its chime",
     {tenSeconds(StepStart::afterPrevious(0)), tenSeconds(StepStart::crossfade(0)),
      tenSeconds(StepStart::crossfade(-2)), tenSeconds(StepStart::afterPrevious(-1))},
     0,
     0,
     false,
     {{0, 0, 72000, 552000, 0},
      {1, 552000, 624000, 1104000, 0},
      {2, 1104000, 1176000, 1656000, 0},
      {3, 1656000, 1728000, 2208000, 0}}},
    {"the first step starts at frame 0 with its chime whatever its rule",
     {tenSeconds(StepStart::afterPrevious(0)), tenSeconds(StepStart::crossfade(3)), tenSeconds(StepStart::waitForGo())},
     1,
     0,
     false,
     {{1, 0, 72000, 552000, 0}, {2, 552000, 624000, 1104000, 0}}},
    {"stopping at a wait: the segment ends before it and names it",
     {tenSeconds(StepStart::afterPrevious(0)), tenSeconds(StepStart::afterPrevious(0)),
      tenSeconds(StepStart::waitForGo(5)), tenSeconds(StepStart::afterPrevious(0))},
     0,
     0,
     true,
     {{0, 0, 72000, 552000, 0}, {1, 552000, 624000, 1104000, 0}},
     2},
    {"from the waiting step on, to the end",
     {tenSeconds(StepStart::afterPrevious(0)), tenSeconds(StepStart::afterPrevious(0)),
      tenSeconds(StepStart::waitForGo()), tenSeconds(StepStart::afterPrevious(0))},
     2,
     0,
     true,
     {{2, 0, 72000, 552000, 0}, {3, 552000, 624000, 1104000, 0}}},
    {"not stopping: a wait is laid with the wait gap",
     {tenSeconds(StepStart::afterPrevious(0), false), tenSeconds(StepStart::waitForGo(), false)},
     0,
     2,
     false,
     {{0, 0, 0, 480000, 0}, {1, 576000, 576000, 1056000, 0}}},
    {"gaps round to the nearest frame, halves away from zero (two frames a second)",
     {{.audio = 10, .start = StepStart::afterPrevious(0)},
      {.audio = 10, .start = StepStart::afterPrevious(1.25)},
      {.audio = 10, .start = StepStart::afterPrevious(1.245)}},
     0,
     0,
     false,
     {{0, 0, 0, 10, 0}, {1, 13, 13, 23, 0}, {2, 25, 25, 35, 0}},
     std::nullopt,
     2},
    {"no such step: nothing", {tenSeconds(StepStart::afterPrevious(0))}, 1, 0, false, {}},
};

// A wait ends the segment only when it is not the first step laid. Otherwise a segment started at
// the waiting step, once GO has come, would be empty.
TEST(SequenceMixer, LayoutInFrames)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.what);
        const Layout result = layout(c.shapes, c.from, c.waitGap, c.stopAtWait, c.rate);
        EXPECT_EQ(result.laid, c.laid);
        EXPECT_EQ(result.nextStep, c.next);
    }
}

// A buffer holding one constant value per channel.
std::shared_ptr<const AudioBuffer> constant(double seconds, std::vector<float> perChannel)
{
    std::vector<std::vector<float>> channels;
    // Rounding rather than truncating keeps a length such as 0.1 s at exactly 4800 frames even if
    // the product falls slightly short.
    for (float value : perChannel)
        channels.emplace_back(static_cast<std::size_t>(std::llround(seconds * kRate)), value);
    return std::make_shared<const AudioBuffer>(kRate, std::move(channels));
}

Step step(std::shared_ptr<const AudioBuffer> audio, StepStart start, std::shared_ptr<const AudioBuffer> chime = {},
          double chimeGap = 0)
{
    return {.title = "step",
            .buffer = std::move(audio),
            .chime = std::move(chime),
            .chimeGapSeconds = chimeGap,
            .start = start};
}

// Samples are taken on both sides of each boundary, so a shift of a single frame fails. The values
// are compared exactly because outside a crossfade the audio is copied without any gain.
TEST(SequenceMixer, RendersChimeGapAndAudioToTheFrame)
{
    const auto chime = constant(1, {0.25f, 0.25f});
    const std::vector<Step> steps{step(constant(10, {0.5f, 0.5f}), StepStart::afterPrevious(0), chime, 0.5),
                                  step(constant(10, {-0.5f, -0.5f}), StepStart::afterPrevious(2), chime, 0.5)};
    // The arguments after the steps are the first step, the wait gap in seconds, whether to stop
    // at a wait, and the start offset in seconds.
    const auto segment = render(steps, 0, 0, true, 0);
    ASSERT_TRUE(segment.has_value());
    ASSERT_EQ(segment->buffer.frameLength(), 1200000u); // 25 s
    EXPECT_EQ(segment->nextStep, std::nullopt);
    // Placements are the layout in seconds: step, start, audio start and end. The second starts at
    // 11.5 + 2 = 13.5 and its audio follows the 1 s chime and 0.5 s gap at 15.
    const std::vector<Placement> expected{{0, 0, 1.5, 11.5}, {1, 13.5, 15, 25}};
    EXPECT_EQ(segment->placements, expected);
    // frame -> value, on both channels
    const std::vector<std::pair<std::uint32_t, float>> samples{
        {0, 0.25f},  {47999, 0.25f},  {48000, 0},      {71999, 0},  {72000, 0.5f}, {551999, 0.5f},  {552000, 0},
        {647999, 0}, {648000, 0.25f}, {695999, 0.25f}, {696000, 0}, {719999, 0},   {720000, -0.5f}, {1199999, -0.5f}};
    for (std::uint32_t c = 0; c < 2; ++c)
        for (const auto& [frame, value] : samples)
            EXPECT_EQ(segment->buffer.channel(c)[frame], value) << "channel " << c << " frame " << frame;
}

TEST(SequenceMixer, CrossfadeIsEqualPowerOverTheOverlap)
{
    // The first step only on the left, the second only on the right: each channel shows one gain.
    const std::vector<Step> steps{step(constant(10, {1, 0}), StepStart::afterPrevious(0), constant(1, {0, 0}), 0.5),
                                  step(constant(10, {0, 1}), StepStart::crossfade(3), constant(1, {9, 9}), 0.5)};
    // The second step's chime has the value 9, far outside the other samples, so any trace of it
    // in the mix would stand out.
    const auto segment = render(steps, 0, 0, true, 0);
    ASSERT_TRUE(segment.has_value());
    ASSERT_EQ(segment->buffer.frameLength(), 888000u);
    const auto left = segment->buffer.channel(0);
    const auto right = segment->buffer.channel(1);
    // The first step ends at frame 552000, and 3 s at 48 kHz reach back 144000 frames from there.
    constexpr std::uint32_t kStart = 408000, kEnd = 552000; // the overlap, 144000 frames
    EXPECT_EQ(left[kStart - 1], 1.0f);
    EXPECT_EQ(right[kStart - 1], 0.0f); // the dropped chime never sounds
    EXPECT_EQ(left[kStart], 1.0f);      // cos 0
    EXPECT_EQ(right[kStart], 0.0f);     // sin 0
    EXPECT_GT(right[kStart + 1], 0.0f);
    // With cosine and sine gains the squares add up to 1 on every frame of the overlap. A stride
    // of 997 checks 145 frames spread over it.
    for (std::uint32_t frame = kStart; frame < kEnd; frame += 997)
        EXPECT_NEAR(left[frame] * left[frame] + right[frame] * right[frame], 1.0, 1e-6) << frame;
    // Halfway through the overlap the angle is 45 degrees, where both gains are the square root of
    // one half.
    EXPECT_NEAR(left[kStart + 72000], std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(right[kStart + 72000], std::sqrt(0.5), 1e-6);
    // The fade has not quite reached zero on its last frame: the cosine at 143999/144000 of a
    // quarter turn is about 0.000011. Full silence begins one frame later.
    EXPECT_GT(left[kEnd - 1], 0.0f);
    EXPECT_LT(left[kEnd - 1], 1e-4f);
    EXPECT_EQ(left[kEnd], 0.0f);
    EXPECT_EQ(right[kEnd], 1.0f);
    EXPECT_EQ(right[887999], 1.0f);
}

TEST(SequenceMixer, StartOffsetCutsTheFrontAndShiftsPlacements)
{
    // Neighbouring samples differ, so a cut that is one frame off changes the values compared
    // below; a constant signal would hide it.
    std::vector<float> ramp(480000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 480000.0f;
    const auto audio = std::make_shared<const AudioBuffer>(kRate, std::vector<std::vector<float>>{ramp, ramp});
    const std::vector<Step> steps{step(audio, StepStart::afterPrevious(0), constant(1, {0.25f, 0.25f}), 0.5),
                                  step(audio, StepStart::afterPrevious(2))};

    const auto whole = render(steps, 0, 0, true, 0);
    const auto offset = render(steps, 0, 0, true, 4);
    ASSERT_TRUE(whole && offset);
    // 4 s at 48 kHz are 192000 frames, which removes the first step's chime, its gap and the first
    // 120000 frames of its audio.
    ASSERT_EQ(offset->buffer.frameLength(), whole->buffer.frameLength() - 192000);
    for (std::uint32_t frame : {0u, 1u, 500000u, offset->buffer.frameLength() - 1})
        EXPECT_EQ(offset->buffer.channel(1)[frame], whole->buffer.channel(1)[frame + 192000]) << frame;
    // Every time moves back by 4 s and may become negative: a step that began before the cut keeps
    // its true start, so 0 turns into -4 and the audio start 1.5 into -2.5.
    const std::vector<Placement> shifted{{0, -4, -2.5, 7.5}, {1, 9.5, 9.5, 19.5}};
    EXPECT_EQ(offset->placements, shifted);

    // An offset beyond the end is limited to leave the last frame, so the result is never an empty
    // buffer.
    const auto past = render(steps, 0, 0, true, 1000);
    ASSERT_TRUE(past.has_value());
    EXPECT_EQ(past->buffer.frameLength(), 1u);
    EXPECT_EQ(past->buffer.channel(0)[0], whole->buffer.channel(0)[whole->buffer.frameLength() - 1]);
}

TEST(SequenceMixer, SegmentStopsAtWaitAndMixesChannels)
{
    // A stereo first step sets the format; a mono step is heard on both channels.
    const std::vector<Step> steps{step(constant(1, {0.1f, 0.2f}), StepStart::afterPrevious(0)),
                                  step(constant(1, {0.3f}), StepStart::afterPrevious(0)),
                                  step(constant(1, {0.4f, 0.4f}), StepStart::waitForGo()),
                                  step(constant(1, {0.5f, 0.5f, 0.9f}), StepStart::afterPrevious(1))};
    const auto first = render(steps, 0, 0, true, 0);
    ASSERT_TRUE(first.has_value());
    // This index is what the next render takes as its first step, which is how playback continues
    // after GO.
    EXPECT_EQ(first->nextStep, 2);
    EXPECT_EQ(first->buffer.channelCount(), 2u);
    ASSERT_EQ(first->buffer.frameLength(), 96000u);
    EXPECT_EQ(first->buffer.channel(0)[0], 0.1f);
    EXPECT_EQ(first->buffer.channel(1)[0], 0.2f);
    EXPECT_EQ(first->buffer.channel(0)[48000], 0.3f);
    EXPECT_EQ(first->buffer.channel(1)[48000], 0.3f);

    // From the waiting step to the end; the last step's third channel has no place in it.
    const auto second = render(steps, 2, 0, true, 0);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->nextStep, std::nullopt);
    ASSERT_EQ(second->buffer.channelCount(), 2u);
    // One second of the waiting step, the 1 s gap and one second of the last step; the last step's
    // audio therefore starts at frame 96000.
    ASSERT_EQ(second->buffer.frameLength(), 144000u);
    EXPECT_EQ(second->buffer.channel(1)[0], 0.4f);
    EXPECT_EQ(second->buffer.channel(0)[96000], 0.5f);
    EXPECT_EQ(second->buffer.channel(1)[96000], 0.5f);

    // A preview does not stop and puts the wait gap before a waiting step.
    const auto preview = render(steps, 0, 2, false, 0);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->buffer.frameLength(), (1 + 1 + 2 + 1 + 1 + 1) * 48000u);
    EXPECT_EQ(preview->placements.size(), 4u);
}

// A first step outside the list, whether one past the end or negative, is refused, and so is a
// segment with too many frames to count.
TEST(SequenceMixer, RenderRefusals)
{
    const std::vector<Step> steps{step(constant(0.1, {0.1f, 0.1f}), StepStart::afterPrevious(0)),
                                  step(constant(0.1, {0.1f, 0.1f}), StepStart::afterPrevious(1e6))};
    EXPECT_EQ(render(steps, 2, 0, true, 0).error(), RenderError::noSuchStep);
    EXPECT_EQ(render(steps, -1, 0, true, 0).error(), RenderError::noSuchStep);
    // A million seconds of gap at 48 kHz is past a 32-bit frame count; nothing is allocated.
    EXPECT_EQ(render(steps, 0, 0, true, 0).error(), RenderError::tooLong);
    // The same long gap does no harm here, since a gap before the first step of a segment is not
    // laid.
    EXPECT_TRUE(render(steps, 1, 0, true, 0).has_value());
}

// The step found is the last one whose start is not after the given time. It stays current through
// the silence behind it, so 19.9 still gives step 1, which ended at 18.5. Times before the first
// start give the first step.
TEST(SequenceMixer, PlacementAtATime)
{
    const std::vector<Placement> placements{{0, 0, 1.5, 11.5}, {1, 8.5, 8.5, 18.5}, {2, 20, 21, 30}};
    const std::vector<std::pair<double, std::optional<int>>> cases{
        {-3, 0}, {0, 0}, {8.4, 0}, {9, 1} /* inside the crossfade: the later step */, {19.9, 1}, {20, 2}, {99, 2}};
    for (const auto& [seconds, stepIndex] : cases) {
        const auto found = placement(seconds, placements);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->step, *stepIndex) << seconds;
    }
    // With no placements there is no step to fall back on, so the result is empty.
    EXPECT_EQ(placement(1, {}), std::nullopt);
}

TEST(SequenceMixer, TotalSecondsInWholeMilliseconds)
{
    struct Case {
        std::string what;
        std::vector<StepLength> steps;
        double chimeGap;
        double seconds;
    };
    // In the second case the steps add 1 + 0.5 + 10 = 11.5, then 2 + 11.5, then 10 - 3 with the
    // chime dropped, 32 in all. Lengths and gaps are treated differently: 1.0009 s counts as 1000
    // ms, whereas a gap of 0.0026 s counts as 3 ms.
    const std::vector<Case> cases{
        {"empty", {}, 0.5, 0},
        {"chimes, gap and crossfade",
         {{10, 1, StepStart::afterPrevious(0)}, {10, 1, StepStart::afterPrevious(2)}, {10, 1, StepStart::crossfade(3)}},
         0.5,
         32},
        {"waits count as no gap; lengths are truncated to milliseconds",
         {{1.0009, std::nullopt, StepStart::afterPrevious(0)}, {2.0004, std::nullopt, StepStart::waitForGo(3)}},
         0,
         3},
        {"gaps round to the nearest millisecond",
         {{1, std::nullopt, StepStart::afterPrevious(0)}, {1, std::nullopt, StepStart::afterPrevious(0.0026)}},
         0,
         2.003},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(totalSeconds(c.steps, c.chimeGap), c.seconds) << c.what;
}

} // namespace
} // namespace orvane

/*
 * Turns a list of steps into frame positions and then into one mixed buffer. `layout` does the
 * positioning alone, on lengths counted in frames, so `render` can use it at the audio's sample
 * rate and `totalSeconds` at 1000 frames a second under the same timing rules. `render` then adds
 * each laid step into the output, chime before audio, taking the next step's overlap as the
 * fade-out. `placement` looks up which of the reported positions a moment belongs to. The
 * functions keep no state between calls.
 */
#include "Orvane/playlogic/SequenceMixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>

namespace orvane::SequenceMixer {

namespace {

// Far beyond any buffer, far below int64 overflow when a few are added.
constexpr double kFrameCeiling = 1099511627776.0; // 2^40

// NaN and infinity become 0 and huge values are clamped, because casting a double that does not
// fit an int64 is undefined.
std::int64_t clampedFrames(double frames)
{
    if (!std::isfinite(frames))
        return 0;
    return static_cast<std::int64_t>(std::clamp(frames, -kFrameCeiling, kFrameCeiling));
}

// Seconds to frames, to the nearest frame with halves away from zero.
std::int64_t roundedFrames(double seconds, double rate)
{
    const double frames = seconds * rate;
    return std::isfinite(frames) ? clampedFrames(std::round(frames)) : 0;
}

// Drops the fraction: 1.9996 seconds at rate 1000 give 1999 frames, where rounding would give
// 2000.
std::int64_t truncatedFrames(double seconds, double rate)
{
    return clampedFrames(std::trunc(seconds * rate));
}

std::int64_t frameCount(const std::shared_ptr<const AudioBuffer>& buffer)
{
    return buffer ? static_cast<std::int64_t>(buffer->frameLength()) : 0;
}

// The frames of `source` that fall inside the output when its frame 0 lands on output frame
// `origin`: [first, last).
struct Span {
    std::int64_t first;
    std::int64_t last;
};
// A negative origin cuts the start of the source. With origin -100, 300 source frames and 150
// output frames the result is [100, 250), landing on output frames 0 to 149. When nothing falls
// inside, `first` is not below `last`, so callers must treat that as empty.
Span keptFrames(std::int64_t origin, std::int64_t sourceFrames, std::int64_t outputFrames)
{
    return {std::max<std::int64_t>(-origin, 0), std::min(outputFrames - origin, sourceFrames)};
}

// Does no bounds check: the range must come from `keptFrames` or lie within it. An empty or
// reversed range adds nothing.
void addPlain(std::span<float> out, std::span<const float> in, std::int64_t origin, std::int64_t first,
              std::int64_t last)
{
    for (std::int64_t j = first; j < last; ++j)
        out[std::size_t(origin + j)] += in[std::size_t(j)];
}

// Adds `source` with its fade-in over the first `fadeIn` frames (sine) and its fade-out over
// the last `fadeOut` frames (cosine): where two steps overlap, the squares of their gains add
// to one.
void addStep(AudioBuffer& out, const AudioBuffer& source, std::int64_t origin, std::int64_t fadeIn,
             std::int64_t fadeOut)
{
    if (source.channelCount() == 0)
        return;
    const std::int64_t frames = source.frameLength();
    const auto [first, last] = keptFrames(origin, frames, out.frameLength());
    if (first >= last)
        return;
    // The source splits into fade-in, plain and fade-out parts: 1000 frames with fades of 200 and
    // 300 are plain from 200 to 700. If the fades meet, say 600 and 600, `plainTo` is raised to
    // 600, the plain part is empty, and frames 400 to 599 get both gains multiplied in the first
    // loop. Either way each kept frame is added once.
    const std::int64_t plainFrom = fadeIn;
    const std::int64_t plainTo = std::max(frames - fadeOut, plainFrom);
    // `j` counts from the source's own start, so a step cut by an offset enters in the middle of
    // its fade. A fade of 0 frames never reaches its division, since `j` stays within 0 and
    // `frames` - 1.
    const auto gain = [&](std::int64_t j) {
        float g = 1.0f;
        if (j < fadeIn)
            g = static_cast<float>(std::sin(double(j) * std::numbers::pi / 2.0 / double(fadeIn)));
        if (j >= frames - fadeOut)
            g *=
                static_cast<float>(std::cos(double(j - (frames - fadeOut)) * std::numbers::pi / 2.0 / double(fadeOut)));
        return g;
    };
    for (std::uint32_t c = 0; c < out.channelCount(); ++c) {
        auto dst = out.channel(c);
        // The last source channel repeats for further output channels, so mono feeds them all;
        // surplus source channels are not mixed in. The zero-channel check above keeps the
        // subtraction from wrapping.
        const auto src = source.channel(std::min(c, source.channelCount() - 1));
        for (std::int64_t j = first; j < std::min(last, plainFrom); ++j)
            dst[std::size_t(origin + j)] += src[std::size_t(j)] * gain(j);
        addPlain(dst, src, origin, std::max(first, plainFrom), std::min(last, plainTo));
        for (std::int64_t j = std::max(first, plainTo); j < last; ++j)
            dst[std::size_t(origin + j)] += src[std::size_t(j)] * gain(j);
    }
}

void addChime(AudioBuffer& out, const AudioBuffer& chime, std::int64_t origin)
{
    if (chime.channelCount() == 0)
        return;
    const auto [first, last] = keptFrames(origin, chime.frameLength(), out.frameLength());
    for (std::uint32_t c = 0; c < out.channelCount(); ++c)
        addPlain(out.channel(c), chime.channel(std::min(c, chime.channelCount() - 1)), origin, first, last);
}

} // namespace

std::string_view describe(RenderError error)
{
    switch (error) {
    case RenderError::noSuchStep:
        return "The sequence has no such step";
    case RenderError::tooLong:
        return "The sequence is too long to render at once";
    }
    return {};
}

// Places the steps one after another from `from`, each relative to the one before it. An index out
// of range gives an empty layout; otherwise at least step `from` is laid, which `render` relies
// on.
Layout layout(std::span<const Shape> shapes, int from, double waitGapSeconds, bool stopAtWait, double framesPerSecond)
{
    Layout result;
    if (from < 0 || static_cast<std::size_t>(from) >= shapes.size())
        return result;
    for (int i = from; static_cast<std::size_t>(i) < shapes.size(); ++i) {
        const Shape& shape = shapes[static_cast<std::size_t>(i)];
        const bool waits = std::holds_alternative<StepStart::WaitForGo>(shape.start.value);
        // A wait at `from` itself does not stop the layout, so a sequence can be started at a step
        // that waits for GO.
        if (stopAtWait && i > from && waits) {
            result.nextStep = i;
            break;
        }
        Laid laid{.step = i};
        std::int64_t overlap = 0;
        if (i > from) {
            const Laid& previous = result.laid.back();
            std::visit(
                [&](const auto& rule) {
                    using Rule = std::decay_t<decltype(rule)>;
                    if constexpr (std::is_same_v<Rule, StepStart::AfterPrevious>) {
                        laid.start = previous.end + roundedFrames(std::max(rule.gap, 0.0), framesPerSecond);
                    } else if constexpr (std::is_same_v<Rule, StepStart::WaitForGo>) {
                        laid.start = previous.end + roundedFrames(std::max(waitGapSeconds, 0.0), framesPerSecond);
                    } else {
                        // The overlap can exceed neither step's audio, so it never reaches into
                        // the previous step's chime. At rate 1000, with 5000 frames before and
                        // 3000 in this step, a 2 second crossfade overlaps 2000 frames, but a 10
                        // second one only 3000.
                        overlap = std::min({roundedFrames(std::max(rule.seconds, 0.0), framesPerSecond), shape.audio,
                                            previous.end - previous.audioStart});
                        // A negative audio length would otherwise move the start past the previous
                        // end.
                        overlap = std::max<std::int64_t>(overlap, 0);
                        laid.start = previous.end - overlap;
                    }
                },
                shape.start.value);
        }
        // Tested on the resulting overlap, not on the rule: a crossfade that comes out at 0 frames
        // keeps its chime and gap.
        if (overlap > 0)
            laid.audioStart = laid.start; // a crossfaded step drops its chime
        else
            laid.audioStart = laid.start + (shape.chime ? *shape.chime + shape.chimeGap : 0);
        laid.end = laid.audioStart + shape.audio;
        laid.fadeIn = overlap;
        result.laid.push_back(laid);
    }
    return result;
}

// The format comes from step `from`, or is the working format when that step has no buffer. Frames
// are added one to one without resampling, so the buffers need a common sample rate.
std::expected<Segment, RenderError> render(std::span<const Step> steps, int from, double waitGapSeconds,
                                           bool stopAtWait, double startOffsetSeconds)
{
    if (from < 0 || static_cast<std::size_t>(from) >= steps.size())
        return std::unexpected(RenderError::noSuchStep);
    const Step& first = steps[static_cast<std::size_t>(from)];
    const AudioFormat format = first.buffer ? first.buffer->format() : kWorkingFormat;
    const double rate = format.sampleRate;

    std::vector<Shape> shapes;
    shapes.reserve(steps.size());
    // Steps before `from` get a shape too, because `layout` indexes the whole list.
    for (const Step& step : steps) {
        Shape shape{.audio = frameCount(step.buffer),
                    .chimeGap = roundedFrames(step.chimeGapSeconds, rate),
                    .start = step.start};
        if (step.chime)
            shape.chime = frameCount(step.chime);
        shapes.push_back(shape);
    }
    Layout laidOut = layout(shapes, from, waitGapSeconds, stopAtWait, rate);

    std::int64_t layoutEnd = laidOut.laid.front().end;
    for (const Laid& laid : laidOut.laid)
        layoutEnd = std::max(layoutEnd, laid.end);
    // The offset stops one frame short of the end, so the length is at least 1: for a layout of
    // 10000 frames, an offset of 12000 becomes 9999.
    const std::int64_t offset =
        std::min(roundedFrames(std::max(startOffsetSeconds, 0.0), rate), std::max<std::int64_t>(layoutEnd - 1, 0));
    const std::int64_t length = std::max<std::int64_t>(layoutEnd - offset, 1);
    // Must come before the cast to 32 bits below, which would silently drop the high bits of a
    // larger length.
    if (static_cast<std::uint64_t>(length) > AudioBuffer::kMaxFrames)
        return std::unexpected(RenderError::tooLong);

    Segment segment{.buffer = AudioBuffer(format, static_cast<std::uint32_t>(length)), .nextStep = laidOut.nextStep};
    for (std::size_t k = 0; k < laidOut.laid.size(); ++k) {
        const Laid& laid = laidOut.laid[k];
        const Step& step = steps[static_cast<std::size_t>(laid.step)];
        // Both sides of a crossfade use the same frame count, which keeps the two gains matched.
        // The last laid step gets no fade-out, even when the layout stopped at a wait.
        const std::int64_t fadeOut = k + 1 < laidOut.laid.size() ? laidOut.laid[k + 1].fadeIn : 0;
        // A crossfaded step has equal starts here, which is how its chime is left out.
        if (step.chime && laid.start < laid.audioStart)
            addChime(segment.buffer, *step.chime, laid.start - offset);
        if (step.buffer)
            addStep(segment.buffer, *step.buffer, laid.audioStart - offset, laid.fadeIn, fadeOut);
        // Times count from the start of the segment, so a step that began before the offset gets a
        // negative start: frame 0 with an offset of 48000 at rate 48000 gives -1.
        segment.placements.push_back({laid.step, double(laid.start - offset) / rate,
                                      double(laid.audioStart - offset) / rate, double(laid.end - offset) / rate});
    }
    return segment;
}

// Searches from the back so that the later step wins during a crossfade: with starts at 0 and 3
// and the first step ending at 5, second 4 belongs to the second step. A time before every start
// gives the first placement, and an empty list gives none.
std::optional<Placement> placement(double seconds, std::span<const Placement> placements)
{
    if (placements.empty())
        return std::nullopt;
    for (auto it = placements.rbegin(); it != placements.rend(); ++it)
        if (it->start <= seconds)
            return *it;
    return placements.front();
}

// One frame is a millisecond here. A 1.5 second chime, a 0.5 second gap and 10 seconds of audio
// end at 12000; a 5 second step crossfaded by 2 seconds then runs from 10000 to 15000, so the
// total is 15.
double totalSeconds(std::span<const StepLength> steps, double chimeGapSeconds)
{
    constexpr double kRate = 1000;
    std::vector<Shape> shapes;
    shapes.reserve(steps.size());
    for (const StepLength& step : steps) {
        Shape shape{.audio = truncatedFrames(step.audioSeconds, kRate),
                    .chimeGap = truncatedFrames(chimeGapSeconds, kRate),
                    .start = step.start};
        if (step.chimeSeconds)
            shape.chime = truncatedFrames(*step.chimeSeconds, kRate);
        shapes.push_back(shape);
    }
    // A wait gap of 0 without stopping lays a waiting step directly after the previous one.
    const Layout laidOut = layout(shapes, 0, 0, false, kRate);
    if (laidOut.laid.empty())
        return 0;
    std::int64_t end = laidOut.laid.front().end;
    for (const Laid& laid : laidOut.laid)
        end = std::max(end, laid.end);
    return double(end) / kRate;
}

} // namespace orvane::SequenceMixer

#pragma once
// Lays the steps of a sequence out on one sample timeline and renders a stretch of them into
// one buffer, with sample-exact gaps and equal-power crossfades. A segment begins at a given
// step and ends before the next step that waits for GO (when asked to stop there) or at the
// end of the sequence. Pure functions: every render makes a new buffer.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/model/values/StepStart.h"

#include <QUuid>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::SequenceMixer {

// One step ready to render.
struct Step {
    std::string title;
    std::optional<QUuid> announcementID;
    std::shared_ptr<const AudioBuffer> buffer; // the audio, already at its playing level
    std::shared_ptr<const AudioBuffer> chime;  // null: no chime
    double chimeGapSeconds = 0;                // silence between the chime's end and the audio
    StepStart start;
    bool isMusic = false; // for the engine's compressor; the mixer ignores it
};

// A step reduced to frame counts.
struct Shape {
    std::int64_t audio = 0;
    std::optional<std::int64_t> chime; // absent without a chime
    std::int64_t chimeGap = 0;
    StepStart start;
};

// A step placed on the timeline, in frames from the first frame of the layout.
struct Laid {
    int step = 0;           // index into the steps
    std::int64_t start = 0; // its chime, or its audio when it has none or is crossfaded
    std::int64_t audioStart = 0;
    std::int64_t end = 0;    // audioStart + audio frames
    std::int64_t fadeIn = 0; // frames crossfaded into this step
    bool operator==(const Laid&) const = default;
};

struct Layout {
    std::vector<Laid> laid;
    std::optional<int> nextStep; // the waiting step that ended the layout
    bool operator==(const Layout&) const = default;
};

// Where a step lies in a rendered buffer, in seconds from its first frame; negative for a step
// that began before the start offset.
struct Placement {
    int step = 0;
    double start = 0;
    double audioStart = 0;
    double end = 0;
    bool operator==(const Placement&) const = default;
};

struct Segment {
    AudioBuffer buffer;                // in the format of the first rendered step
    std::vector<Placement> placements; // one per laid step, in step order
    std::optional<int> nextStep;       // the step waiting for GO that ended it; none at the end
};

enum class RenderError {
    noSuchStep, // `from` indexes no step
    tooLong,    // the segment would not fit in a buffer's 32-bit frame count
};
std::string_view describe(RenderError error);

// Lays out the steps from `from` on. The first laid step starts at frame 0 whatever its rule;
// a later one starts after the previous end plus its gap (a waiting step: plus the wait gap),
// or overlapped by its crossfade, which is cut to the shorter of the two audios and drops the
// step's chime. With `stopAtWait`, a waiting step after the first ends the layout. Gaps and
// crossfades are rounded to whole frames, halves away from zero; negative ones count as 0.
Layout layout(std::span<const Shape> shapes, int from, double waitGapSeconds, bool stopAtWait, double framesPerSecond);

// Renders the segment from step `from`, skipping the first `startOffsetSeconds` of it (at
// least one frame always remains). Output channel c takes source channel min(c, last).
std::expected<Segment, RenderError> render(std::span<const Step> steps, int from, double waitGapSeconds,
                                           bool stopAtWait, double startOffsetSeconds);

// The last placement that starts at or before `seconds`, else the first; none when empty.
std::optional<Placement> placement(double seconds, std::span<const Placement> placements);

// A step's lengths for totalSeconds.
struct StepLength {
    double audioSeconds = 0;
    std::optional<double> chimeSeconds;
    StepStart start;
};
// A whole sequence's length in seconds, laid out in whole milliseconds with waits as no gap.
double totalSeconds(std::span<const StepLength> steps, double chimeGapSeconds);

} // namespace orvane::SequenceMixer

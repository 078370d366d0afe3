#pragma once
// The sound of the built-in chimes: synthesised on first use, levelled to -20 LUFS and kept
// for the life of the process. Cached buffers are shared and never change.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/model/values/BuiltInChime.h"

#include <memory>
#include <span>

namespace orvane::BuiltInChimeSound {

// The loudness every built-in chime is levelled to.
inline constexpr double kChimeLoudnessLUFS = -20;

// The cached buffer of the chime in that format (normally the working format), made on a
// miss. One process-wide lock guards the cache and is held while a missing chime is made, so
// simultaneous first requests make one buffer. Never fails.
std::shared_ptr<const AudioBuffer> buffer(BuiltInChime chime, const AudioFormat& format = kWorkingFormat);

// The synthesis itself, uncached. toneChime makes twoTone, threeToneRising and singleBell from
// their note tables (any other chime gives an empty buffer).
AudioBuffer toneChime(BuiltInChime chime, const AudioFormat& format);
// Three rising whoops, 450 Hz to 1350 Hz each.
AudioBuffer alertWhoop(const AudioFormat& format);
// The emergency attention tone: 853 Hz plus 960 Hz with 20 ms fades.
AudioBuffer attentionTone(const AudioFormat& format, double seconds);

// Puts mono samples on every channel of a new buffer and levels it to -20 LUFS. A buffer whose
// loudness cannot be measured (silence, a rate the measurement does not take) is left at its
// own level, and the system log says so.
AudioBuffer samplesBuffer(std::span<const float> samples, const AudioFormat& format);

} // namespace orvane::BuiltInChimeSound

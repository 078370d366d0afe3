#pragma once
// Brings speech that this program generates (system voices, the external voice engine) to the
// house loudness of speech without a sample over the ceiling, so that its own output never
// measures hot. The levelled audio is stored in the library's working format (48000 Hz, two
// channels, 32-bit float), so the import's analysis reads back exactly these samples and no
// later conversion can lift a peak past the ceiling. Pure buffer work and file work for any
// thread but the render one.

#include "Orvane/audio/AudioBuffer.h"

#include <expected>
#include <filesystem>
#include <string>

namespace orvane::SpeechLevel {

// Where generated speech lands: the house loudness of speech, and a peak ceiling that keeps
// it clear of the "hot" mark (above -0.5 dBFS) with room to spare.
inline constexpr double kTargetLUFS = -18;
inline constexpr double kCeilingDBFS = -1;

// The gain in dB for speech of this loudness and sample peak: what reaches the target, or
// less when the peak would pass the ceiling. Speech that could not be measured (silence, no
// loudness) only comes down to the ceiling when it is over it.
double gainDB(double loudnessLUFS, double peakDBFS);

// The buffer, at 48000 Hz, levelled by gainDB of its own measurement.
AudioBuffer levelled(const AudioBuffer& buffer);

// Reads the generated file, levels it in the working format and writes the result to a new
// file "ld-speech-<UUID>.caf" in the folder; the generated file is removed once the new one
// is written. A file that cannot be decoded is left as it is and comes back unchanged, so the
// import reports it in its own words. Fails with the system's reason when writing fails.
std::expected<std::filesystem::path, std::string> levelFile(const std::filesystem::path& generated,
                                                            const std::filesystem::path& folder);

} // namespace orvane::SpeechLevel

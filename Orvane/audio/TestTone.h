#pragma once
// The calibration signals the operator can play on the PA from the sound settings.

#include "Orvane/audio/AudioBuffer.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class TestTone { reference1k, pinkNoise, sweep, quickCheck };

inline constexpr std::array<TestTone, 4> kAllTestTones{TestTone::reference1k, TestTone::pinkNoise, TestTone::sweep,
                                                       TestTone::quickCheck};

std::string_view rawValue(TestTone tone);
std::optional<TestTone> testToneFromRaw(std::string_view word);
std::string_view label(TestTone tone);

// Renders the tone afresh into a buffer of the format, truncate(seconds × rate) frames long,
// the same samples on every channel, with 20 ms fades at both ends (shorter for tones under
// 40 ms). A duration that gives no frames, or more than 32-bit frame counts hold, gives an
// empty buffer.
AudioBuffer testToneBuffer(TestTone tone, const AudioFormat& format, double seconds);

} // namespace orvane

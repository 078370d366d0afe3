#pragma once
// A phone's recorded clip made ready to play: written to a private temporary file, refused
// above two minutes (from the container's stated length before decoding, or as soon as the
// decoding passes it), brought to -18 LUFS (raised by at most 12 dB). The file is always
// deleted. Main thread.

#include "Orvane/audio/AudioBuffer.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace orvane::control {

struct TalkClip {
    static constexpr double kMaxSeconds = 120;
    static constexpr double kTargetLUFS = -18;
    static constexpr double kMaxRaiseDB = 12;

    AudioBuffer buffer; // gained, in the working format
    double seconds = 0;
    double gainDB = 0;

    // min(12, -18 - L) for a finite loudness L; 0 for silence.
    static double gainFor(double loudness);
    // The refusal text when the clip cannot be used.
    static std::expected<TalkClip, std::string> prepare(std::span<const std::uint8_t> audio,
                                                        const std::filesystem::path& tempFolder);
};

} // namespace orvane::control

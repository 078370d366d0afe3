#pragma once
// Writes our own audio files (previews, custom chimes, talk clips) from a buffer. The file is
// made in memory and put in place atomically: a failed write leaves no partial file behind,
// and an existing file at the path stays as it was.

#include "Orvane/audio/AudioBuffer.h"

#include <expected>
#include <filesystem>
#include <string>

namespace orvane::AudioFileWriter {

enum class FileType {
    cafFloat32, // Core Audio Format, 32-bit float
    wavFloat32, // WAV, 32-bit float
    wavPCM16,   // WAV, 16-bit integer (samples beyond full scale are clipped)
};

// An error text for the log when the file cannot be encoded or written.
std::expected<void, std::string> write(const AudioBuffer& buffer, const std::filesystem::path& file, FileType type);

} // namespace orvane::AudioFileWriter

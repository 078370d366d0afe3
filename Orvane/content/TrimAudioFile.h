#pragma once
// Cuts an audio file down to a kept span into a new CAF file (32-bit float, the source's own
// rate and channels) in the temporary folder: "ld-trim-<UUID>.caf". The source is neither
// changed nor deleted. Synchronous, on the caller's thread; any thread.

#include "Orvane/audio/AudioLoadError.h"
#include "Orvane/content/TemporaryFiles.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

// Why a trim failed: the source could not be read (or the span holds no frames: the loader's
// `empty`), or the new file could not be written.
struct TrimError {
    std::optional<AudioFileLoader::LoadError> load; // set for reading failures
    std::string writeFailure;                       // set for writing failures

    std::string description() const;
};

// Keeps the frames from floor(max(start, 0) × rate) up to the smaller of the file's length and
// floor(end × rate). A start that is negative or not a number counts as 0. A span without
// frames, times whose frame position is not finite or beyond the 64-bit range, and a span of
// more frames than a buffer holds (32-bit) give the loader's `empty`. Reads in chunks of
// kTrimChunkFrames.
inline constexpr std::uint32_t kTrimChunkFrames = 8192;
std::expected<std::filesystem::path, TrimError>
trimAudioFile(const std::filesystem::path& source, double start, double end,
              const std::filesystem::path& temporaryFolder = userTemporaryFolder());

} // namespace orvane

#pragma once
// Brings audio files into memory as float buffers in a target format (normally the engine's
// working format), and measures or scales such buffers. Stateless; callable from any thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioFileReader.h"
#include "Orvane/audio/AudioLoadError.h"

#include <expected>
#include <filesystem>
#include <memory>

namespace orvane::AudioFileLoader {

// A peak or RMS of 0 reads as this many dBFS.
inline constexpr float kSilenceDB = -160.0f;

struct Loaded {
    AudioBuffer buffer;
    double seconds = 0; // frame length / the target rate
    float peakDB = kSilenceDB;
    float rmsDB = kSilenceDB;
};

struct PeakAndRMS {
    float peak = 0; // largest absolute sample
    float rms = 0;  // over every channel and frame
};

// Opens a file for reading in its own rate and channel count.
std::expected<AudioFileReader, LoadError> openForReading(const std::filesystem::path& file);

// Reads the whole file and converts it to the target format: another sample rate is resampled;
// a mono file sounds at full level on every target channel; more channels than the target
// holds are mixed down. A file already in the target format is returned as read.
std::expected<Loaded, LoadError> load(const std::filesystem::path& file, const AudioFormat& target = kWorkingFormat);

// Converts a buffer to the target format as load() does (the buffer is not changed).
std::expected<AudioBuffer, LoadError> convert(const AudioBuffer& source, const AudioFormat& target,
                                              std::uint64_t sourceChannelMask = 0);

// The conversion of convert() for audio that arrives in pieces: the frames that come out, one
// piece after the other and then the tail, are those convert() gives for the whole.
class StreamConverter {
public:
    static std::expected<StreamConverter, LoadError> make(const AudioFormat& source, const AudioFormat& target,
                                                          std::uint64_t sourceChannelMask = 0);
    StreamConverter(StreamConverter&&) noexcept;
    StreamConverter& operator=(StreamConverter&&) noexcept;
    ~StreamConverter();

    // Converts `count` frames of `piece` from `from` on (a piece in the source format); the
    // frames that are ready come out, the converter keeps the rest for the next call.
    std::expected<AudioBuffer, LoadError> push(const AudioBuffer& piece, std::uint32_t from, std::uint32_t count);
    std::expected<AudioBuffer, LoadError> push(const AudioBuffer& piece) { return push(piece, 0, piece.frameLength()); }
    // What the converter still holds, at the end.
    std::expected<AudioBuffer, LoadError> finish();

private:
    struct State;
    explicit StreamConverter(std::unique_ptr<State> state);
    std::expected<AudioBuffer, LoadError> run(const AudioBuffer* piece, std::uint32_t from, std::uint32_t count);
    std::unique_ptr<State> state_;
};

// A scaled copy: every sample times 10^(dB/20). A gain that is not a finite number (the level
// of something that could not be measured) scales by 1.
AudioBuffer applyGain(const AudioBuffer& buffer, float gainDB);

PeakAndRMS peakAndRMS(const AudioBuffer& buffer);

// 20·log10 of a linear level, or kSilenceDB for 0.
float levelDB(float linear);

} // namespace orvane::AudioFileLoader

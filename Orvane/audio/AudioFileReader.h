#pragma once
// Reads one audio file of any format FFmpeg decodes that the operator may bring (WAV, AIFF,
// CAF, FLAC, MP3, AAC/M4A, Ogg) into deinterleaved float at the file's own rate and channel
// count. Only local files are opened, and only through the audio demuxers: a path is never
// taken as a URL or a playlist.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioLoadError.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class AudioFileReader {
public:
    static std::expected<AudioFileReader, AudioFileLoader::LoadError> open(const std::filesystem::path& file);

    AudioFileReader(AudioFileReader&&) noexcept;
    AudioFileReader& operator=(AudioFileReader&&) noexcept;
    ~AudioFileReader();

    // The file's sample rate and channel count (samples are delivered as float).
    AudioFormat processingFormat() const;
    // The speaker positions of the channels as an FFmpeg channel mask; 0 when the file does
    // not say.
    std::uint64_t channelMask() const;
    // The length in frames that the file states, when it states one it can be held to.
    std::optional<std::uint64_t> statedLength() const;

    // Decodes the whole file from its start. A file whose decoded audio falls short of its
    // stated length is damaged; one longer than 32-bit frame counts is tooLong. Memory is
    // reserved from what the file's size can hold, never from a stated length alone.
    std::expected<AudioBuffer, AudioFileLoader::LoadError> readAll();

    // Decodes the whole file from its start as readAll() does, with the same checks and the
    // same frames, handing them to `take` in pieces of at most maxFrames instead of keeping
    // them: memory stays at a piece (and, for a lossy file, what it holds past its stated
    // length). One buffer is filled again for each piece, so `take` copies what it keeps.
    // Returns the number of frames handed over. A failure may come after some pieces were taken.
    std::expected<std::uint64_t, AudioFileLoader::LoadError>
    readPieces(std::uint32_t maxFrames, const std::function<void(const AudioBuffer&)>& take);

    // Moves the read position to a frame, counted from the file's first frame as readAll
    // counts them; a position past the end leaves nothing to read. Going back opens the file
    // again: one that has since gone or changed its format is an error.
    std::expected<void, AudioFileLoader::LoadError> seek(std::uint64_t frame);
    // Decodes up to maxFrames from the read position on and moves past them; 0 frames at the
    // end of the file, where readAll ends it (a lossy decoder's padding past the stated length
    // is left out). After readAll the position is the end.
    std::expected<AudioBuffer, AudioFileLoader::LoadError> read(std::uint32_t maxFrames);

private:
    struct State;
    static std::expected<void, AudioFileLoader::LoadError> openStream(State& s);
    static std::expected<void, AudioFileLoader::LoadError> rewind(State& s);
    static std::uint64_t slackFrames(const State& s);
    static std::expected<std::uint64_t, AudioFileLoader::LoadError> keptFrames(const State& s, std::uint64_t frames);
    static std::expected<bool, AudioFileLoader::LoadError> nextFrame(State& s, int channels);
    static std::expected<void, AudioFileLoader::LoadError> keepPending(State& s, std::size_t from, std::size_t count);
    static std::expected<bool, AudioFileLoader::LoadError> decodeMore(State& s, int channels);
    static std::expected<std::size_t, AudioFileLoader::LoadError> readInto(State& s, int channels, float* const* out,
                                                                           std::size_t want);
    static std::expected<void, AudioFileLoader::LoadError> skipFrames(State& s, int channels, std::uint64_t frames);
    static std::expected<std::size_t, AudioFileLoader::LoadError> readKept(State& s, int channels, float* const* out,
                                                                           std::size_t want);
    explicit AudioFileReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace orvane

/*
 * Copies a span of an audio file into a new file. The times become frame positions first, the span
 * is then checked against the stated length and the buffer limit, and only after that does the
 * reader seek and read chunks into one vector per channel. The new file is written last, so an
 * earlier failure leaves nothing in the temporary folder.
 */
#include "Orvane/content/TrimAudioFile.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"

#include <cmath>
#include <limits>
#include <new>

namespace orvane {

namespace {

using AudioFileLoader::LoadError;

std::unexpected<TrimError> loadFailure(LoadError error)
{
    return std::unexpected(TrimError{std::move(error), {}});
}

std::unexpected<TrimError> noAudio(std::string detail)
{
    return loadFailure(LoadError{LoadError::Kind::empty, std::move(detail)});
}

// floor(seconds × rate) when it is a finite frame position within the signed 64-bit range.
std::optional<std::int64_t> framePosition(double seconds, double rate)
{
    // At 44100 Hz, 1.5 s gives frame 66150.
    const double position = std::floor(seconds * rate);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    // The limits are uneven because -2^63 fits the signed type and 2^63 does not. The test must
    // come before the cast, which is undefined for a value out of range.
    if (!std::isfinite(position) || position >= kLimit || position < -kLimit)
        return std::nullopt;
    return static_cast<std::int64_t>(position);
}

} // namespace

std::string TrimError::description() const
{
    if (load)
        return std::string(load->description());
    return "The trimmed recording could not be saved.";
}

std::expected<std::filesystem::path, TrimError> trimAudioFile(const std::filesystem::path& source, double start,
                                                              double end, const std::filesystem::path& temporaryFolder)
{
    auto reader = AudioFileLoader::openForReading(source);
    if (!reader)
        return loadFailure(reader.error());
    const AudioFormat format = reader->processingFormat();

    // NaN is replaced first because std::max(NaN, 0.0) returns NaN. An end that is NaN is not
    // replaced and fails in framePosition.
    const auto first = framePosition(std::isnan(start) ? 0 : std::max(start, 0.0), format.sampleRate);
    const auto last = framePosition(end, format.sampleRate);
    if (!first || !last)
        return noAudio("trim times outside the frame range");
    // A file that states no length is read up to the end time or its end, whichever comes first.
    const auto stated = reader->statedLength();
    const std::int64_t length = stated && *stated < std::uint64_t(std::numeric_limits<std::int64_t>::max())
        ? static_cast<std::int64_t>(*stated)
        : std::numeric_limits<std::int64_t>::max();
    const std::int64_t endFrame = std::min(length, *last);
    // Also catches a start past the file's end and a negative end, so the subtraction below is
    // positive. For 1.0 to 2.5 s of a 2 s file at 48000 Hz, first is 48000 and endFrame is 96000,
    // which keeps 48000 frames.
    if (endFrame <= *first)
        return noAudio("the span holds no frames");
    const auto frameCount = static_cast<std::uint64_t>(endFrame - *first);
    if (frameCount > AudioBuffer::kMaxFrames)
        return noAudio("the span holds more frames than a buffer");

    std::vector<std::vector<float>> gathered(format.channelCount);
    try {
        // Without a stated length frameCount comes from the requested end alone and may be far
        // more than the file holds, so nothing is reserved then.
        if (stated)
            for (auto& channel : gathered)
                channel.reserve(static_cast<std::size_t>(frameCount));
    } catch (const std::bad_alloc&) {
        return noAudio("no buffer for the span");
    }

    if (auto moved = reader->seek(static_cast<std::uint64_t>(*first)); !moved)
        return loadFailure(moved.error());
    std::uint64_t have = 0;
    while (have < frameCount) {
        const auto ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(kTrimChunkFrames, frameCount - have));
        auto chunk = reader->read(ask);
        if (!chunk)
            return loadFailure(chunk.error());
        // An empty chunk ends the loop; have would no longer grow and the loop would not finish.
        if (chunk->frameLength() == 0)
            break;
        try {
            for (std::uint32_t c = 0; c < format.channelCount; ++c) {
                const auto samples = chunk->channel(c);
                gathered[c].insert(gathered[c].end(), samples.begin(), samples.end());
            }
        } catch (const std::bad_alloc&) {
            return noAudio("no buffer for the span");
        }
        have += chunk->frameLength();
    }
    // A file that ends before its stated length can leave nothing to keep.
    if (have == 0)
        return noAudio("no frames in the span");

    const auto destination = freshTemporaryPath(temporaryFolder, "ld-trim-", ".caf");
    const AudioBuffer kept(format.sampleRate, std::move(gathered));
    if (auto written = AudioFileWriter::write(kept, destination, AudioFileWriter::FileType::cafFloat32); !written)
        return std::unexpected(TrimError{std::nullopt, written.error()});
    return destination;
}

} // namespace orvane

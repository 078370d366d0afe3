/*
 * Turns the bytes of a recording into a level-matched buffer. The bytes go through a temporary
 * file because the audio loader reads from a path; they are then decoded under a length limit,
 * converted to the working format, measured and gained. Each failure leaves as a sentence for the
 * user.
 */
#include "Orvane/control/TalkClip.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/base/FileIO.h"

#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orvane::control {

namespace {
const std::string kTooLong = "Clips are limited to 2 minutes.";
std::string unreadable(std::string_view why)
{
    return "Couldn't read the clip: " + std::string(why);
}

// Deletes the path on every way out of the owning scope; the error_code overload keeps the
// destructor from throwing when the file was never written.
struct RemoveOnExit {
    std::filesystem::path path;
    ~RemoveOnExit()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};
} // namespace

double TalkClip::gainFor(double loudness)
{
    // -24 LUFS gives +6 dB, -40 is capped at +12 and -10 gives -8, as lowering has no cap. Without
    // the finite test, a loudness of minus infinity would get the full 12 dB.
    return std::isfinite(loudness) ? std::min(kMaxRaiseDB, kTargetLUFS - loudness) : 0.0;
}

std::expected<TalkClip, std::string> TalkClip::prepare(std::span<const std::uint8_t> audio,
                                                       const std::filesystem::path& tempFolder)
{
    const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    // Declared before the reader, so the reader is destroyed first and the file is removed after
    // it.
    RemoveOnExit file{tempFolder / ("ld-remote-" + uuid + ".m4a")};
    if (auto written =
            writeNewFile(file.path, std::string_view(reinterpret_cast<const char*>(audio.data()), audio.size()),
                         FileAccess::ownerOnly);
        !written)
        return std::unexpected(unreadable(written.error()));
    auto reader = AudioFileLoader::openForReading(file.path);
    if (!reader)
        return std::unexpected(unreadable(reader.error().description()));
    const double rate = reader->processingFormat().sampleRate;
    // Exactly two minutes is accepted; a frame more is not.
    const auto limit = static_cast<std::uint64_t>(std::llround(kMaxSeconds * rate));
    // This only saves decoding; a missing or understated length is caught by the frame count in
    // the loop.
    if (auto stated = reader->statedLength(); stated && *stated > limit)
        return std::unexpected(kTooLong);
    // Decode in blocks and stop just past the limit, whatever the container claimed.
    std::vector<std::vector<float>> channels(reader->processingFormat().channelCount);
    std::uint64_t frames = 0;
    while (true) {
        auto block = reader->read(48000);
        if (!block)
            return std::unexpected(unreadable(block.error().description()));
        if (block->frameLength() == 0)
            break;
        frames += block->frameLength();
        if (frames > limit)
            return std::unexpected(kTooLong);
        for (std::uint32_t c = 0; c < channels.size(); ++c) {
            auto samples = block->channel(c);
            channels[c].insert(channels[c].end(), samples.begin(), samples.end());
        }
    }
    if (frames == 0)
        return std::unexpected(
            unreadable(AudioFileLoader::LoadError{AudioFileLoader::LoadError::Kind::empty, {}}.description()));
    auto converted =
        AudioFileLoader::convert(AudioBuffer(rate, std::move(channels)), kWorkingFormat, reader->channelMask());
    if (!converted)
        return std::unexpected(unreadable(converted.error().description()));
    TalkClip clip;
    // The frames were counted before conversion, so they are divided by the source rate, not the
    // working one.
    clip.seconds = double(frames) / rate;
    clip.gainDB = gainFor(integratedLoudness(*converted));
    clip.buffer = AudioFileLoader::applyGain(*converted, float(clip.gainDB));
    return clip;
}

} // namespace orvane::control

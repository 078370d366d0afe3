#include "Orvane/audio/AudioFileLoader.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <bit>
#include <cmath>
#include <limits>
#include <new>

namespace orvane::AudioFileLoader {

using Kind = LoadError::Kind;

namespace {

// Room for the converter's tail beyond the length the rate ratio gives.
constexpr double kSpareFrames = 4096;
// Frames handed to the converter per call (its counts are int).
constexpr std::uint32_t kConvertChunk = 1u << 20;

std::string ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool isWholeRate(double rate)
{
    return rate >= 1 && rate <= std::numeric_limits<int>::max() && std::floor(rate) == rate;
}

} // namespace

std::expected<AudioFileReader, LoadError> openForReading(const std::filesystem::path& file)
{
    return AudioFileReader::open(file);
}

std::expected<AudioBuffer, LoadError> convert(const AudioBuffer& source, const AudioFormat& target,
                                              std::uint64_t sourceChannelMask)
{
    if (source.format() == target)
        return source;
    if (!isWholeRate(source.sampleRate()) || !isWholeRate(target.sampleRate) || source.channelCount() == 0 ||
        target.channelCount == 0)
        return std::unexpected(LoadError{Kind::converter, "unsupported rate or channel count"});

    const double capacity =
        std::ceil(static_cast<double>(source.frameLength()) * (target.sampleRate / source.sampleRate())) + kSpareFrames;
    if (capacity > static_cast<double>(AudioBuffer::kMaxFrames))
        return std::unexpected(LoadError{Kind::tooLong, fmt::format("{} frames after conversion", capacity)});

    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    const auto inChannels = static_cast<int>(source.channelCount());
    const auto outChannels = static_cast<int>(target.channelCount);
    if (sourceChannelMask != 0 && std::popcount(sourceChannelMask) == inChannels)
        av_channel_layout_from_mask(&inLayout, sourceChannelMask);
    else
        av_channel_layout_default(&inLayout, inChannels);
    av_channel_layout_default(&outLayout, outChannels);

    SwrContext* raw = nullptr;
    int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLTP, static_cast<int>(target.sampleRate), &inLayout,
                                 AV_SAMPLE_FMT_FLTP, static_cast<int>(source.sampleRate()), 0, nullptr);
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> swr(raw, [](SwrContext* s) { swr_free(&s); });
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !swr)
        return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
    if (inChannels == 1) {
        // Mono plays at full level on every output channel, not panned to the centre.
        std::vector<double> matrix(static_cast<std::size_t>(outChannels), 1.0);
        rc = swr_set_matrix(swr.get(), matrix.data(), 1);
        if (rc < 0)
            return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
    }
    rc = swr_init(swr.get());
    if (rc < 0)
        return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});

    std::optional<AudioBuffer> out;
    try {
        out.emplace(target, static_cast<std::uint32_t>(capacity));
    } catch (const std::bad_alloc&) {
        return std::unexpected(LoadError{Kind::allocation, fmt::format("{} frames", capacity)});
    }

    std::vector<const std::uint8_t*> in(static_cast<std::size_t>(inChannels));
    std::vector<std::uint8_t*> outPtrs(static_cast<std::size_t>(outChannels));
    const auto capacityFrames = static_cast<std::uint64_t>(capacity);
    std::uint64_t written = 0;
    std::uint64_t consumed = 0;
    for (;;) {
        const bool flushing = consumed >= source.frameLength();
        const auto count = flushing
            ? 0u
            : static_cast<std::uint32_t>(std::min<std::uint64_t>(kConvertChunk, source.frameLength() - consumed));
        for (int c = 0; c < inChannels; ++c)
            in[c] = reinterpret_cast<const std::uint8_t*>(source.channel(c).data() + consumed);
        for (int c = 0; c < outChannels; ++c)
            outPtrs[c] = reinterpret_cast<std::uint8_t*>(out->channel(c).data() + written);
        const auto room = static_cast<int>(std::min<std::uint64_t>(capacityFrames - written, INT32_MAX));
        rc = swr_convert(swr.get(), outPtrs.data(), room, flushing ? nullptr : in.data(), static_cast<int>(count));
        if (rc < 0)
            return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
        written += static_cast<std::uint64_t>(rc);
        if (flushing)
            break;
        consumed += count;
    }
    out->truncate(static_cast<std::uint32_t>(written));
    return std::move(*out);
}

std::expected<Loaded, LoadError> load(const std::filesystem::path& file, const AudioFormat& target)
{
    auto reader = AudioFileReader::open(file);
    if (!reader)
        return std::unexpected(reader.error());
    auto read = reader->readAll();
    if (!read)
        return std::unexpected(read.error());
    Loaded loaded;
    if (read->format() == target) {
        loaded.buffer = std::move(*read);
    } else {
        auto converted = convert(*read, target, reader->channelMask());
        if (!converted)
            return std::unexpected(converted.error());
        loaded.buffer = std::move(*converted);
    }
    const PeakAndRMS levels = peakAndRMS(loaded.buffer);
    loaded.peakDB = levelDB(levels.peak);
    loaded.rmsDB = levelDB(levels.rms);
    loaded.seconds = loaded.buffer.frameLength() / target.sampleRate;
    return loaded;
}

AudioBuffer applyGain(const AudioBuffer& buffer, float gainDB)
{
    const float factor = std::isfinite(gainDB) ? static_cast<float>(std::pow(10.0, gainDB / 20.0)) : 1.0f;
    AudioBuffer out(buffer.format(), buffer.frameLength());
    for (std::uint32_t c = 0; c < buffer.channelCount(); ++c) {
        const float* in = buffer.channel(c).data();
        float* dst = out.channel(c).data();
        const std::uint32_t n = buffer.frameLength();
        for (std::uint32_t i = 0; i < n; ++i)
            dst[i] = in[i] * factor;
    }
    return out;
}

PeakAndRMS peakAndRMS(const AudioBuffer& buffer)
{
    if (buffer.empty())
        return {};
    float peak = 0;
    double sum = 0;
    for (std::uint32_t c = 0; c < buffer.channelCount(); ++c) {
        for (const float sample : buffer.channel(c)) {
            peak = std::max(peak, std::fabs(sample));
            const float square = sample * sample;
            sum += square;
        }
    }
    const double count = static_cast<double>(buffer.channelCount()) * buffer.frameLength();
    return PeakAndRMS{peak, static_cast<float>(std::sqrt(sum / count))};
}

float levelDB(float linear)
{
    return linear > 0 ? static_cast<float>(20.0 * std::log10(static_cast<double>(linear))) : kSilenceDB;
}

} // namespace orvane::AudioFileLoader

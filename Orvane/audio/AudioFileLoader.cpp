/*
 * Decodes a file through AudioFileReader, brings it to the target format with FFmpeg's resampler
 * and measures the result. load() runs the whole path and skips the conversion when the formats
 * already match. convert() feeds a complete buffer through a StreamConverter, which also serves
 * audio arriving in pieces: make, then push for each piece in order, then finish once for the
 * tail. Both push and finish go through run(), the one place that calls the resampler for samples.
 * Failures come back as a LoadError, not as exceptions, where a conversion's output cannot be
 * allocated.
 */
#include "Orvane/audio/AudioFileLoader.h"

#include "Orvane/audio/FFmpegLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

namespace orvane::AudioFileLoader {

using Kind = LoadError::Kind;

namespace {

// Room for the converter's tail beyond the length the rate ratio gives.
constexpr double kSpareFrames = 4096;
// Frames handed to the converter per call (its counts are int).
constexpr std::uint32_t kConvertChunk = 1u << 20;

// The resampler takes its rates as int, so a rate such as 44100.5 would lose its fraction in the
// cast. NaN and infinity fail the range test.
bool isWholeRate(double rate)
{
    return rate >= 1 && rate <= std::numeric_limits<int>::max() && std::floor(rate) == rate;
}

// `head` followed by `tail` (one format).
AudioBuffer appended(AudioBuffer head, const AudioBuffer& tail)
{
    const std::uint32_t n = head.frameLength();
    AudioBuffer out(head.format(), n + tail.frameLength());
    for (std::uint32_t c = 0; c < head.channelCount(); ++c) {
        std::copy_n(head.channel(c).data(), n, out.channel(c).data());
        std::copy_n(tail.channel(c).data(), tail.frameLength(), out.channel(c).data() + n);
    }
    return out;
}

} // namespace

std::expected<AudioFileReader, LoadError> openForReading(const std::filesystem::path& file)
{
    return AudioFileReader::open(file);
}

// Owns the resampler context and the two formats it was set up for. swr_free wants the address of
// the pointer because it also nulls it; here that is the deleter's own parameter.
struct StreamConverter::State {
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> swr{nullptr, [](SwrContext* s) { ffmpeg().swr_free(&s); }};
    AudioFormat source;
    AudioFormat target;
};

StreamConverter::StreamConverter(std::unique_ptr<State> state) : state_(std::move(state))
{
}
// The moves and the destructor are defined here because deleting the state needs State to be
// complete. A moved-from converter has no state and must not be used until another is assigned to
// it.
StreamConverter::StreamConverter(StreamConverter&&) noexcept = default;
StreamConverter& StreamConverter::operator=(StreamConverter&&) noexcept = default;
StreamConverter::~StreamConverter() = default;

std::expected<StreamConverter, LoadError> StreamConverter::make(const AudioFormat& source, const AudioFormat& target,
                                                                std::uint64_t sourceChannelMask)
{
    if (!isWholeRate(source.sampleRate) || !isWholeRate(target.sampleRate) || source.channelCount == 0 ||
        target.channelCount == 0)
        return std::unexpected(LoadError{Kind::converter, "unsupported rate or channel count"});
    // This has to succeed before the first call through ffmpeg() below.
    if (auto library = ffmpegLibrary(); !library)
        return std::unexpected(LoadError{Kind::decoderMissing, library.error()});
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    const auto inChannels = static_cast<int>(source.channelCount);
    const auto outChannels = static_cast<int>(target.channelCount);
    // The mask counts only if it names as many speakers as there are channels: 0x3f has six bits
    // set and suits a six-channel source, but with two channels the default stereo layout is taken
    // instead.
    if (sourceChannelMask != 0 && std::popcount(sourceChannelMask) == inChannels)
        ffmpeg().av_channel_layout_from_mask(&inLayout, sourceChannelMask);
    else
        ffmpeg().av_channel_layout_default(&inLayout, inChannels);
    ffmpeg().av_channel_layout_default(&outLayout, outChannels);

    auto state = std::make_unique<State>();
    state->source = source;
    state->target = target;
    SwrContext* raw = nullptr;
    int rc =
        ffmpeg().swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_FLTP, static_cast<int>(target.sampleRate),
                                     &inLayout, AV_SAMPLE_FMT_FLTP, static_cast<int>(source.sampleRate), 0, nullptr);
    // Ownership passes to the state before any check, so each return from here on frees the
    // context. The layouts can go right away, since the context keeps its own copies.
    state->swr.reset(raw);
    ffmpeg().av_channel_layout_uninit(&inLayout);
    ffmpeg().av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !state->swr)
        return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
    if (inChannels == 1) {
        // Mono plays at full level on every output channel, not panned to the centre.
        std::vector<double> matrix(static_cast<std::size_t>(outChannels), 1.0);
        // One row for each output channel and one column for the single input, hence a stride of
        // 1; stereo output gets {1, 1}. The matrix has to be set before swr_init, which builds the
        // mixing from it.
        rc = ffmpeg().swr_set_matrix(state->swr.get(), matrix.data(), 1);
        if (rc < 0)
            return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
    }
    rc = ffmpeg().swr_init(state->swr.get());
    if (rc < 0)
        return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
    return StreamConverter(std::move(state));
}

std::expected<AudioBuffer, LoadError> StreamConverter::push(const AudioBuffer& piece, std::uint32_t from,
                                                            std::uint32_t count)
{
    // The test of `from` comes first so that the unsigned subtraction after it cannot wrap. A
    // count of 0 passes and gives an empty buffer in the target format.
    if (!(piece.format() == state_->source) || from > piece.frameLength() || count > piece.frameLength() - from)
        return std::unexpected(LoadError{Kind::converter, "a piece of another format or length"});
    // The converter's counts are int.
    AudioBuffer out(state_->target, 0);
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t n = std::min(count - done, kConvertChunk);
        auto part = run(&piece, from + done, n);
        if (!part)
            return part;
        // The first part that holds frames is moved in whole; only later ones cost a copy of what
        // has been gathered.
        out = out.empty() ? std::move(*part) : appended(std::move(out), *part);
        done += n;
    }
    return out;
}

// Drains the resampler after the last push. One call need not empty it, so run() is repeated
// without input until it yields no frames; an error on the way discards what was gathered.
std::expected<AudioBuffer, LoadError> StreamConverter::finish()
{
    AudioBuffer out(state_->target, 0);
    for (;;) {
        auto part = run(nullptr, 0, 0);
        if (!part || part->frameLength() == 0)
            return part ? std::expected<AudioBuffer, LoadError>(std::move(out)) : part;
        out = out.empty() ? std::move(*part) : appended(std::move(out), *part);
    }
}

// Makes one resampler call and returns the frames it gave, possibly none while it is still filling
// its filter. A null piece with a count of 0 tells it that the input has ended and asks for what
// it holds.
std::expected<AudioBuffer, LoadError> StreamConverter::run(const AudioBuffer* piece, std::uint32_t from,
                                                           std::uint32_t count)
{
    SwrContext* swr = state_->swr.get();
    // An upper bound that covers the frames held from earlier calls as well as the new ones, so
    // the output below has room for all of them.
    const int room = ffmpeg().swr_get_out_samples(swr, static_cast<int>(count));
    if (room < 0)
        return std::unexpected(LoadError{Kind::converter, ffmpegText(room)});
    std::optional<AudioBuffer> out;
    try {
        out.emplace(state_->target, static_cast<std::uint32_t>(room));
    } catch (const std::bad_alloc&) {
        return std::unexpected(LoadError{Kind::allocation, fmt::format("{} frames", room)});
    }
    std::vector<const std::uint8_t*> in(state_->source.channelCount);
    std::vector<std::uint8_t*> outPtrs(state_->target.channelCount);
    // Samples are planar, so there is one pointer for each channel, moved on by `from` frames
    // before the cast to bytes.
    if (piece)
        for (std::uint32_t c = 0; c < state_->source.channelCount; ++c)
            in[c] = reinterpret_cast<const std::uint8_t*>(piece->channel(c).data() + from);
    for (std::uint32_t c = 0; c < state_->target.channelCount; ++c)
        outPtrs[c] = reinterpret_cast<std::uint8_t*>(out->channel(c).data());
    const int rc =
        ffmpeg().swr_convert(swr, outPtrs.data(), room, piece ? in.data() : nullptr, static_cast<int>(count));
    if (rc < 0)
        return std::unexpected(LoadError{Kind::converter, ffmpegText(rc)});
    // rc is the number of frames really written, often below the bound; the silent rest is cut
    // off.
    out->truncate(static_cast<std::uint32_t>(rc));
    return std::move(*out);
}

std::expected<AudioBuffer, LoadError> convert(const AudioBuffer& source, const AudioFormat& target,
                                              std::uint64_t sourceChannelMask)
{
    if (source.format() == target)
        return source;
    // Halving the rate of 48000 frames, from 48 kHz to 24 kHz, gives 24000 + 4096 = 28096 frames.
    // The sum stays a double until it is known to fit a 32-bit frame count.
    const double capacity =
        std::ceil(static_cast<double>(source.frameLength()) * (target.sampleRate / source.sampleRate())) + kSpareFrames;
    if (capacity > static_cast<double>(AudioBuffer::kMaxFrames))
        return std::unexpected(LoadError{Kind::tooLong, fmt::format("{} frames after conversion", capacity)});
    auto converter = StreamConverter::make(source.format(), target, sourceChannelMask);
    if (!converter)
        return std::unexpected(converter.error());

    std::optional<AudioBuffer> out;
    try {
        out.emplace(target, static_cast<std::uint32_t>(capacity));
    } catch (const std::bad_alloc&) {
        return std::unexpected(LoadError{Kind::allocation, fmt::format("{} frames", capacity)});
    }
    std::uint64_t written = 0;
    // Copies a part behind the frames already written, into memory allocated once. The minimum
    // keeps the copy inside that memory, and `written` never passes the capacity, so the
    // subtraction cannot wrap.
    auto keep = [&](const AudioBuffer& part) {
        const std::uint32_t n = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(part.frameLength(), static_cast<std::uint64_t>(capacity) - written));
        for (std::uint32_t c = 0; c < target.channelCount; ++c)
            std::copy_n(part.channel(c).data(), n, out->channel(c).data() + written);
        written += n;
    };
    for (std::uint32_t consumed = 0; consumed < source.frameLength();) {
        const std::uint32_t count = std::min(kConvertChunk, source.frameLength() - consumed);
        auto part = converter->push(source, consumed, count);
        if (!part)
            return std::unexpected(part.error());
        keep(*part);
        consumed += count;
    }
    // Without the tail the last frames, still held in the resampler's filter, would be missing
    // from the end.
    auto tail = converter->finish();
    if (!tail)
        return std::unexpected(tail.error());
    keep(*tail);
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
    // Measured after the conversion, so the levels are those of the samples handed back and can
    // differ from the file's own, for example after a mixdown.
    const PeakAndRMS levels = peakAndRMS(loaded.buffer);
    loaded.peakDB = levelDB(levels.peak);
    loaded.rmsDB = levelDB(levels.rms);
    loaded.seconds = loaded.buffer.frameLength() / target.sampleRate;
    return loaded;
}

AudioBuffer applyGain(const AudioBuffer& buffer, float gainDB)
{
    // A gain of -20 dB gives a factor of 0.1 and 0 dB gives 1. Results are not limited, so a
    // positive gain can take samples beyond ±1.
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
    // Returning zeros here avoids dividing by a count of 0 below; levelDB then turns them into
    // kSilenceDB.
    if (buffer.empty())
        return {};
    float peak = 0;
    // The sum is a double because a float total would soon grow too large for small squares to
    // change it. Mono samples 0.5 and -0.5 sum to 0.5, and the root of 0.5 / 2 gives an RMS of
    // 0.5.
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
    // A level of 0.5 gives about -6.02 dB. The test keeps 0 away from log10, which would return
    // minus infinity.
    return linear > 0 ? static_cast<float>(20.0 * std::log10(static_cast<double>(linear))) : kSilenceDB;
}

} // namespace orvane::AudioFileLoader

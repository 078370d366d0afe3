#include "Orvane/audio/AudioFileReader.h"

#include "Orvane/audio/BlockMath.h"
#include "Orvane/audio/FFmpegLibrary.h"
#include "Orvane/base/SystemLog.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace orvane {

using AudioFileLoader::LoadError;
using Kind = LoadError::Kind;

namespace {

// The demuxers an operator's audio can need. Playlists and other formats that open further
// files or URLs are not among them.
constexpr const char* kAudioDemuxers = "wav,w64,aiff,caf,flac,mp3,mov,ogg,aac";

// Lossy decoders may add or drop up to a few codec frames at the ends (priming, padding), so a
// stated length is only held to within this slack.
constexpr std::uint64_t kLossySlackFrames = 8192;

// The first room read() makes for the frames it returns; it doubles up to the frames asked for.
constexpr std::size_t kReadStepFrames = 1 << 16;

LoadError fail(Kind kind, std::string detail)
{
    return LoadError{kind, std::move(detail)};
}

// FFmpeg's own complaints about a file (its errors, not its chatter) go to the system log.
void logFromFFmpeg(void* context, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_ERROR)
        return;
    thread_local int printPrefix = 1;
    char line[1024];
    if (ffmpeg().av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix) < 0)
        return;
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty())
        systemLog("ffmpeg", text);
}

void routeFFmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { ffmpeg().av_log_set_callback(logFromFFmpeg); });
}

// Interleaved stereo to two float planes, in one pass.
template <typename Sample, typename Convert>
void convertStereo(float* __restrict left, float* __restrict right, const Sample* __restrict in, std::size_t count,
                   Convert convert)
{
    block::forEach(count, [=](std::size_t i) {
        left[i] = convert(in[2 * i]);
        right[i] = convert(in[2 * i + 1]);
    });
}

// 16-bit stereo, the most common file, eight frames at a time: the same floats.
void convertStereo(float* left, float* right, const std::int16_t* in, std::size_t count)
{
    using Shorts = std::int16_t __attribute__((vector_size(32)));
    using Half = std::int16_t __attribute__((vector_size(16)));
    using Floats = float __attribute__((vector_size(32)));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Shorts frames;
        std::memcpy(&frames, in + 2 * i, sizeof frames);
        const Half l = __builtin_shufflevector(frames, frames, 0, 2, 4, 6, 8, 10, 12, 14);
        const Half r = __builtin_shufflevector(frames, frames, 1, 3, 5, 7, 9, 11, 13, 15);
        const Floats lf = __builtin_convertvector(l, Floats) / 32768.0f;
        const Floats rf = __builtin_convertvector(r, Floats) / 32768.0f;
        std::memcpy(left + i, &lf, sizeof lf);
        std::memcpy(right + i, &rf, sizeof rf);
    }
    for (; i < count; ++i) {
        left[i] = static_cast<float>(in[2 * i]) / 32768.0f;
        right[i] = static_cast<float>(in[2 * i + 1]) / 32768.0f;
    }
}

template <typename Sample, typename Convert>
void convertPlane(float* __restrict to, const Sample* __restrict in, std::size_t count, Convert convert)
{
    block::forEach(count, [=](std::size_t i) { to[i] = convert(in[i]); });
}

// Converts `count` frames of a decoded frame, from frame `from` on, of any FFmpeg sample format
// to float: channel c goes to out[c].
template <typename Sample, typename Convert>
void convertSamples(const AVFrame& frame, bool planar, std::size_t from, std::size_t count, float* const* out,
                    std::size_t channels, Convert convert)
{
    if constexpr (std::is_same_v<Sample, std::int16_t>)
        if (!planar && channels == 2)
            return convertStereo(out[0], out[1], reinterpret_cast<const Sample*>(frame.extended_data[0]) + from * 2,
                                 count);
    if (!planar && channels == 2)
        return convertStereo(out[0], out[1], reinterpret_cast<const Sample*>(frame.extended_data[0]) + from * 2, count,
                             convert);
    for (std::size_t c = 0; c < channels; ++c) {
        float* to = out[c];
        if (planar) {
            convertPlane(to, reinterpret_cast<const Sample*>(frame.extended_data[c]) + from, count, convert);
        } else {
            const auto* in = reinterpret_cast<const Sample*>(frame.extended_data[0]) + from * channels + c;
            for (std::size_t i = 0; i < count; ++i)
                to[i] = convert(in[i * channels]);
        }
    }
}

// False for a sample format without a conversion.
bool convertFrames(const AVFrame& frame, std::size_t from, std::size_t count, float* const* out, std::size_t channels)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = ffmpeg().av_sample_fmt_is_planar(format) != 0;
    const auto run = [&]<typename Sample>(auto convert) {
        convertSamples<Sample>(frame, planar, from, count, out, channels, convert);
        return true;
    };
    switch (ffmpeg().av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
        return run.operator()<std::uint8_t>([](std::uint8_t v) { return (static_cast<float>(v) - 128.0f) / 128.0f; });
    case AV_SAMPLE_FMT_S16:
        return run.operator()<std::int16_t>([](std::int16_t v) { return static_cast<float>(v) / 32768.0f; });
    case AV_SAMPLE_FMT_S32:
        return run.operator()<std::int32_t>([](std::int32_t v) { return static_cast<float>(v / 2147483648.0); });
    case AV_SAMPLE_FMT_S64:
        return run.operator()<std::int64_t>(
            [](std::int64_t v) { return static_cast<float>(v / 9223372036854775808.0); });
    // Float files can hold NaN or infinity, which no later stage would survive: they read as 0.
    case AV_SAMPLE_FMT_FLT:
        return run.operator()<float>([](float v) { return std::isfinite(v) ? v : 0.0f; });
    case AV_SAMPLE_FMT_DBL:
        return run.operator()<double>([](double v) {
            const auto f = static_cast<float>(v);
            return std::isfinite(f) ? f : 0.0f;
        });
    default:
        return false;
    }
}

// Where each plane's samples start from `offset` on.
std::vector<float*> planeStarts(std::vector<std::vector<float>>& planes, std::size_t offset)
{
    std::vector<float*> starts;
    starts.reserve(planes.size());
    for (auto& plane : planes)
        starts.push_back(plane.data() + offset);
    return starts;
}

std::vector<float*> planeStarts(AudioBuffer& buffer, std::size_t offset)
{
    std::vector<float*> starts;
    starts.reserve(buffer.channelCount());
    for (std::uint32_t c = 0; c < buffer.channelCount(); ++c)
        starts.push_back(buffer.channel(c).data() + offset);
    return starts;
}

// Where a WAV or CAF file says its sample data begins and how many bytes it holds, when it
// says so. Writers that could not go back to fill in the size leave a placeholder (0 or nearly
// 2^31 and more in WAV, -1 in CAF): those files are read to their end and are not judged.
struct DataChunk {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
};

std::optional<DataChunk> declaredDataChunk(const std::filesystem::path& file, std::string_view container)
{
    constexpr std::size_t kHeaderBytes = 1 << 16;
    std::ifstream in(file, std::ios::binary);
    std::string head(kHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    auto byteAt = [&](std::size_t at) { return static_cast<std::uint64_t>(static_cast<unsigned char>(head[at])); };

    if (container == "wav" && head.size() >= 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0) {
        for (std::size_t at = 12; at + 8 <= head.size();) {
            const std::uint64_t size =
                byteAt(at + 4) | byteAt(at + 5) << 8 | byteAt(at + 6) << 16 | byteAt(at + 7) << 24;
            if (head.compare(at, 4, "data") == 0) {
                if (size == 0 || size >= 0x7FFFF000u)
                    return std::nullopt;
                return DataChunk{at + 8, size};
            }
            at += 8 + size + (size & 1);
        }
    }
    if (container == "caf" && head.size() >= 8 && head.compare(0, 4, "caff") == 0) {
        for (std::size_t at = 8; at + 12 <= head.size();) {
            std::uint64_t size = 0;
            for (std::size_t i = 0; i < 8; ++i)
                size = size << 8 | byteAt(at + 4 + i);
            if (head.compare(at, 4, "data") == 0) {
                if (size == ~std::uint64_t{0})
                    return std::nullopt;
                return DataChunk{at + 12, size};
            }
            if (size > kHeaderBytes)
                break;
            at += 12 + size;
        }
    }
    return std::nullopt;
}

} // namespace

struct AudioFileReader::State {
    std::filesystem::path file;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int streamIndex = -1;
    std::uint64_t fileBytes = 0;
    std::optional<std::uint64_t> statedLength;
    bool lossless = false;
    bool consumed = false;

    // Reading part by part: decoded frames not yet handed out, and where the stream stands.
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<std::vector<float>> pending;
    std::size_t pendingStart = 0;
    bool flushed = false;                  // the decoder has been told that no more packets come
    bool ended = false;                    // every frame has been decoded
    std::int64_t lastPts = AV_NOPTS_VALUE; // of the frame decodeMore took last
    std::uint64_t position = 0;            // the frame read() hands out next, as readAll counts
    bool tailJudged = false;               // whether frames past the stated length are audio is known

    std::size_t pendingFrames() const { return pending.empty() ? 0 : pending.front().size() - pendingStart; }

    ~State()
    {
        ffmpeg().av_packet_free(&packet);
        ffmpeg().av_frame_free(&frame);
        ffmpeg().avcodec_free_context(&codec);
        ffmpeg().avformat_close_input(&format);
    }
};

AudioFileReader::AudioFileReader(std::unique_ptr<State> state) : state_(std::move(state))
{
}
AudioFileReader::AudioFileReader(AudioFileReader&&) noexcept = default;
AudioFileReader& AudioFileReader::operator=(AudioFileReader&&) noexcept = default;
AudioFileReader::~AudioFileReader() = default;

std::expected<AudioFileReader, LoadError> AudioFileReader::open(const std::filesystem::path& file)
{
    if (auto library = ffmpegLibrary(); !library)
        return std::unexpected(fail(Kind::decoderMissing, library.error()));
    routeFFmpegLog();
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status))
        return std::unexpected(fail(Kind::notFound, file.string()));
    if (!std::filesystem::is_regular_file(status))
        return std::unexpected(fail(Kind::unreadable, "not a regular file"));
    const auto bytes = std::filesystem::file_size(file, error);
    if (error)
        return std::unexpected(fail(Kind::unreadable, error.message()));
    if (bytes == 0)
        return std::unexpected(fail(Kind::empty, "zero-byte file"));

    auto state = std::make_unique<State>();
    state->file = file;
    state->fileBytes = bytes;
    if (auto opened = openStream(*state); !opened)
        return std::unexpected(opened.error());
    const int rate = state->codec->sample_rate;
    const int channels = state->codec->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0)
        return std::unexpected(fail(Kind::notAudio, "no sample rate or channels"));

    const AVCodecDescriptor* descriptor = ffmpeg().avcodec_descriptor_get(state->codec->codec_id);
    state->lossless = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSLESS) != 0 &&
        (descriptor->props & AV_CODEC_PROP_LOSSY) == 0;
    const AVStream* stream = state->format->streams[state->streamIndex];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
        state->format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        state->statedLength =
            static_cast<std::uint64_t>(ffmpeg().av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate}));
    }
    return AudioFileReader(std::move(state));
}

// The demuxer and the decoder of s.file's audio, before anything is read.
std::expected<void, LoadError> AudioFileReader::openStream(State& s)
{
    AVDictionary* options = nullptr;
    ffmpeg().av_dict_set(&options, "protocol_whitelist", "file", 0);
    ffmpeg().av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    // WAV and W64 sample data in packets of up to 8 KiB rather than 4: half the packets to pass
    // through the decoder. Other demuxers have no such option and leave it.
    ffmpeg().av_dict_set(&options, "max_size", "8192", 0);
    // The "file:" prefix keeps a path with a colon from being read as another protocol.
    const std::string url = "file:" + s.file.string();
    int rc = ffmpeg().avformat_open_input(&s.format, url.c_str(), nullptr, &options);
    ffmpeg().av_dict_free(&options);
    if (rc < 0) {
        if (rc == AVERROR(ENOENT))
            return std::unexpected(fail(Kind::notFound, ffmpegText(rc)));
        if (rc == AVERROR(EACCES) || rc == AVERROR(EIO) || rc == AVERROR(EISDIR) || rc == AVERROR(EPERM))
            return std::unexpected(fail(Kind::unreadable, ffmpegText(rc)));
        return std::unexpected(fail(Kind::notAudio, ffmpegText(rc)));
    }
    // A WAV or CAF whose sample data stops before the size its header gives has been cut short.
    if (const auto chunk = declaredDataChunk(s.file, s.format->iformat->name);
        chunk && chunk->offset + chunk->bytes > s.fileBytes) {
        return std::unexpected(fail(Kind::damaged,
                                    fmt::format("{} of the {} data bytes the file states",
                                                s.fileBytes - std::min(s.fileBytes, chunk->offset), chunk->bytes)));
    }
    rc = ffmpeg().avformat_find_stream_info(s.format, nullptr);
    if (rc < 0)
        return std::unexpected(fail(Kind::damaged, ffmpegText(rc)));

    const AVCodec* decoder = nullptr;
    rc = ffmpeg().av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (rc < 0 || decoder == nullptr)
        return std::unexpected(fail(Kind::notAudio, ffmpegText(rc)));
    s.streamIndex = rc;
    AVStream* stream = s.format->streams[rc];

    s.codec = ffmpeg().avcodec_alloc_context3(decoder);
    if (s.codec == nullptr)
        return std::unexpected(fail(Kind::allocation, "decoder context"));
    rc = ffmpeg().avcodec_parameters_to_context(s.codec, stream->codecpar);
    if (rc >= 0) {
        s.codec->pkt_timebase = stream->time_base;
        rc = ffmpeg().avcodec_open2(s.codec, decoder, nullptr);
    }
    if (rc < 0)
        return std::unexpected(fail(Kind::notAudio, ffmpegText(rc)));
    return {};
}

AudioFormat AudioFileReader::processingFormat() const
{
    return AudioFormat{static_cast<double>(state_->codec->sample_rate),
                       static_cast<std::uint32_t>(state_->codec->ch_layout.nb_channels)};
}

std::uint64_t AudioFileReader::channelMask() const
{
    const AVChannelLayout& layout = state_->codec->ch_layout;
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
}

std::optional<std::uint64_t> AudioFileReader::statedLength() const
{
    return state_->statedLength;
}

std::expected<AudioBuffer, LoadError> AudioFileReader::readAll()
{
    State& s = *state_;
    if (auto rewound = rewind(s); !rewound)
        return std::unexpected(rewound.error());
    s.ended = true; // readAll decodes on its own; part-by-part reading resumes at the end

    const AudioFormat format = processingFormat();
    const int rate = s.codec->sample_rate;
    const auto channels = static_cast<int>(format.channelCount);

    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(ffmpeg().av_packet_alloc(),
                                                          [](AVPacket* p) { ffmpeg().av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(ffmpeg().av_frame_alloc(),
                                                       [](AVFrame* f) { ffmpeg().av_frame_free(&f); });
    if (!packet || !frame)
        return std::unexpected(fail(Kind::allocation, "packet or frame"));

    std::vector<std::vector<float>> planes;
    std::uint64_t frames = 0;
    try {
        planes.resize(static_cast<std::size_t>(channels));
        // Reserve what the file can plausibly hold: a stated length is believed only as far as
        // the file's size goes, so a header claiming an absurd length reserves nothing absurd.
        const std::uint64_t reserve = std::min<std::uint64_t>(s.statedLength.value_or(0), s.fileBytes);
        for (auto& plane : planes)
            plane.reserve(static_cast<std::size_t>(reserve));
    } catch (const std::bad_alloc&) {
        return std::unexpected(fail(Kind::allocation, "reserving samples"));
    }

    // Takes every frame the decoder has ready; an error ends the read.
    auto drain = [&]() -> std::expected<void, LoadError> {
        for (;;) {
            const int rc = ffmpeg().avcodec_receive_frame(s.codec, frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return {};
            if (rc < 0)
                return std::unexpected(fail(Kind::damaged, ffmpegText(rc)));
            const AVFrame& f = *frame;
            if (f.sample_rate != rate || f.ch_layout.nb_channels != channels) {
                ffmpeg().av_frame_unref(frame.get());
                return std::unexpected(fail(Kind::damaged, "the audio format changes inside the file"));
            }
            const auto count = static_cast<std::uint64_t>(std::max(f.nb_samples, 0));
            if (frames + count > AudioBuffer::kMaxFrames) {
                ffmpeg().av_frame_unref(frame.get());
                return std::unexpected(fail(Kind::tooLong, fmt::format("more than {} frames", frames)));
            }
            try {
                for (auto& plane : planes)
                    plane.resize(static_cast<std::size_t>(frames + count));
            } catch (const std::bad_alloc&) {
                ffmpeg().av_frame_unref(frame.get());
                return std::unexpected(fail(Kind::allocation, fmt::format("{} frames", frames + count)));
            }
            const bool known =
                convertFrames(f, 0, count, planeStarts(planes, static_cast<std::size_t>(frames)).data(), planes.size());
            ffmpeg().av_frame_unref(frame.get());
            if (!known)
                return std::unexpected(fail(Kind::converter, "unknown sample format"));
            frames += count;
        }
    };

    for (;;) {
        int rc = ffmpeg().av_read_frame(s.format, packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return std::unexpected(fail(rc == AVERROR(EIO) ? Kind::unreadable : Kind::damaged, ffmpegText(rc)));
        if (packet->stream_index != s.streamIndex) {
            ffmpeg().av_packet_unref(packet.get());
            continue;
        }
        rc = ffmpeg().avcodec_send_packet(s.codec, packet.get());
        while (rc == AVERROR(EAGAIN)) {
            if (auto drained = drain(); !drained) {
                ffmpeg().av_packet_unref(packet.get());
                return std::unexpected(drained.error());
            }
            rc = ffmpeg().avcodec_send_packet(s.codec, packet.get());
        }
        ffmpeg().av_packet_unref(packet.get());
        if (rc < 0)
            return std::unexpected(fail(Kind::damaged, ffmpegText(rc)));
        if (auto drained = drain(); !drained)
            return std::unexpected(drained.error());
    }
    ffmpeg().avcodec_send_packet(s.codec, nullptr);
    if (auto drained = drain(); !drained)
        return std::unexpected(drained.error());

    const auto kept = keptFrames(s, frames);
    if (!kept)
        return std::unexpected(kept.error());
    if (*kept < frames) {
        frames = *kept;
        for (auto& plane : planes)
            plane.resize(static_cast<std::size_t>(frames));
    }
    // Give back a large unused reserve; keep it when memory is too short to move the samples.
    try {
        for (auto& plane : planes)
            if (plane.capacity() - plane.size() > plane.size() / 8)
                plane.shrink_to_fit();
    } catch (const std::bad_alloc&) {
    }
    return AudioBuffer(format.sampleRate, std::move(planes));
}

std::expected<std::uint64_t, LoadError> AudioFileReader::readPieces(std::uint32_t maxFrames,
                                                                    const std::function<void(const AudioBuffer&)>& take)
{
    State& s = *state_;
    if (auto rewound = rewind(s); !rewound)
        return std::unexpected(rewound.error());
    maxFrames = std::max<std::uint32_t>(maxFrames, 1);
    const std::optional<std::uint64_t> stated = s.statedLength;
    const std::uint64_t slack = slackFrames(s);
    std::uint64_t frames = 0;
    // Frames past the stated length, kept back while a lossy codec's padding may explain them.
    std::vector<AudioBuffer> held;
    std::uint64_t heldFrames = 0;
    bool holding = stated.has_value();
    // One piece, filled again for each piece handed over (a shorter one only at the ends).
    const AudioFormat format = processingFormat();
    const auto channels = static_cast<int>(format.channelCount);
    AudioBuffer piece;
    for (;;) {
        // A piece never straddles the stated length.
        std::uint32_t ask = maxFrames;
        if (holding && frames < *stated)
            ask = static_cast<std::uint32_t>(std::min<std::uint64_t>(ask, *stated - frames));
        if (piece.frameLength() < ask) {
            try {
                piece = AudioBuffer(format, maxFrames);
            } catch (const std::bad_alloc&) {
                return std::unexpected(fail(Kind::allocation, fmt::format("{} frames", maxFrames)));
            }
        }
        auto got = readInto(s, channels, planeStarts(piece, 0).data(), ask);
        if (!got)
            return std::unexpected(got.error());
        const auto n = static_cast<std::uint32_t>(*got);
        if (n == 0)
            break;
        piece.truncate(n);
        frames += n;
        if (frames > AudioBuffer::kMaxFrames)
            return std::unexpected(fail(Kind::tooLong, fmt::format("more than {} frames", frames - n)));
        if (holding && frames > *stated) {
            heldFrames += n;
            held.push_back(piece);
            if (heldFrames <= slack)
                continue;
            // More than padding: the frames stay, as readAll keeps them.
            for (const AudioBuffer& h : held)
                take(h);
            held.clear();
            holding = false;
            continue;
        }
        take(piece);
    }
    // What is still held is padding within the slack, which the stated length leaves out.
    return keptFrames(s, frames);
}

std::uint64_t AudioFileReader::slackFrames(const State& s)
{
    return s.lossless || !s.statedLength ? 0 : std::max<std::uint64_t>(kLossySlackFrames, *s.statedLength / 50);
}

// Of `frames` decoded, those that belong to the audio: fewer than the stated length (beyond the
// slack) is damage; a lossy codec pads its last frame, and the container's length says where
// the audio ends.
std::expected<std::uint64_t, LoadError> AudioFileReader::keptFrames(const State& s, std::uint64_t frames)
{
    if (frames == 0)
        return std::unexpected(fail(Kind::empty, "no frames decoded"));
    if (!s.statedLength)
        return frames;
    const std::uint64_t stated = *s.statedLength;
    const std::uint64_t slack = slackFrames(s);
    if (frames + slack < stated)
        return std::unexpected(
            fail(Kind::damaged, fmt::format("decoded {} of the {} frames the file states", frames, stated)));
    if (frames > stated && frames - stated <= slack)
        return stated;
    return frames;
}

// Back to the first frame, with nothing pending. A demuxer sought back to its start does not
// always count frames as it did on the first read (Ogg's first page, whose granule position
// tells how many frames its first packet holds, is then taken for a whole block: every later
// time stamp runs late and the end trim cuts off audio), so the file is opened afresh instead.
std::expected<void, LoadError> AudioFileReader::rewind(State& s)
{
    if (s.consumed) {
        State fresh;
        fresh.file = s.file;
        fresh.fileBytes = s.fileBytes;
        if (auto opened = openStream(fresh); !opened)
            return std::unexpected(opened.error());
        if (fresh.codec->codec_id != s.codec->codec_id || fresh.codec->sample_rate != s.codec->sample_rate ||
            fresh.codec->ch_layout.nb_channels != s.codec->ch_layout.nb_channels)
            return std::unexpected(fail(Kind::damaged, "the file changed while it was read"));
        // The spent demuxer and decoder go with `fresh`.
        std::swap(s.format, fresh.format);
        std::swap(s.codec, fresh.codec);
        std::swap(s.streamIndex, fresh.streamIndex);
    }
    s.consumed = true;
    s.pending.clear();
    s.pendingStart = 0;
    s.flushed = false;
    s.ended = false;
    s.position = 0;
    s.tailJudged = false;
    return {};
}

// Decodes the next frame that holds audio into s.frame, which the caller converts and unrefs;
// false once the stream has ended.
std::expected<bool, LoadError> AudioFileReader::nextFrame(State& s, int channels)
{
    if (s.packet == nullptr)
        s.packet = ffmpeg().av_packet_alloc();
    if (s.frame == nullptr)
        s.frame = ffmpeg().av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr)
        return std::unexpected(fail(Kind::allocation, "packet or frame"));
    for (;;) {
        int rc = ffmpeg().avcodec_receive_frame(s.codec, s.frame);
        if (rc == 0) {
            const AVFrame& f = *s.frame;
            if (f.sample_rate != s.codec->sample_rate || f.ch_layout.nb_channels != channels) {
                ffmpeg().av_frame_unref(s.frame);
                return std::unexpected(fail(Kind::damaged, "the audio format changes inside the file"));
            }
            // Converting no frames tells whether the sample format can be converted at all.
            if (!convertFrames(f, 0, 0, nullptr, 0)) {
                ffmpeg().av_frame_unref(s.frame);
                return std::unexpected(fail(Kind::converter, "unknown sample format"));
            }
            s.lastPts = f.pts;
            if (f.nb_samples > 0)
                return true;
            ffmpeg().av_frame_unref(s.frame);
            continue;
        }
        if (rc == AVERROR_EOF || (rc == AVERROR(EAGAIN) && s.flushed)) {
            s.ended = true;
            return false;
        }
        if (rc != AVERROR(EAGAIN))
            return std::unexpected(fail(Kind::damaged, ffmpegText(rc)));
        rc = ffmpeg().av_read_frame(s.format, s.packet);
        if (rc == AVERROR_EOF) {
            ffmpeg().avcodec_send_packet(s.codec, nullptr);
            s.flushed = true;
            continue;
        }
        if (rc < 0)
            return std::unexpected(fail(rc == AVERROR(EIO) ? Kind::unreadable : Kind::damaged, ffmpegText(rc)));
        if (s.packet->stream_index == s.streamIndex)
            rc = ffmpeg().avcodec_send_packet(s.codec, s.packet);
        ffmpeg().av_packet_unref(s.packet);
        if (rc < 0 && rc != AVERROR(EAGAIN))
            return std::unexpected(fail(Kind::damaged, ffmpegText(rc)));
    }
}

// Frames `from` to `from + count` of the frame nextFrame decoded become the pending samples;
// the frame is released.
std::expected<void, LoadError> AudioFileReader::keepPending(State& s, std::size_t from, std::size_t count)
{
    const auto channels = static_cast<std::size_t>(s.frame->ch_layout.nb_channels);
    try {
        s.pending.resize(channels);
        for (auto& plane : s.pending)
            plane.resize(count);
    } catch (const std::bad_alloc&) {
        ffmpeg().av_frame_unref(s.frame);
        return std::unexpected(fail(Kind::allocation, fmt::format("{} frames", count)));
    }
    s.pendingStart = 0;
    convertFrames(*s.frame, from, count, planeStarts(s.pending, 0).data(), channels);
    ffmpeg().av_frame_unref(s.frame);
    return {};
}

// Decodes at least one more frame into the pending samples, after those still there; false
// once the stream has ended.
std::expected<bool, LoadError> AudioFileReader::decodeMore(State& s, int channels)
{
    auto more = nextFrame(s, channels);
    if (!more || !*more)
        return more;
    const auto count = static_cast<std::size_t>(s.frame->nb_samples);
    const std::size_t kept = s.pendingFrames();
    if (kept == 0) {
        if (auto pending = keepPending(s, 0, count); !pending)
            return std::unexpected(pending.error());
        return true;
    }
    try {
        for (auto& plane : s.pending) {
            plane.erase(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(s.pendingStart));
            plane.resize(kept + count);
        }
    } catch (const std::bad_alloc&) {
        ffmpeg().av_frame_unref(s.frame);
        return std::unexpected(fail(Kind::allocation, fmt::format("{} frames", kept + count)));
    }
    s.pendingStart = 0;
    convertFrames(*s.frame, 0, count, planeStarts(s.pending, kept).data(), s.pending.size());
    ffmpeg().av_frame_unref(s.frame);
    return true;
}

// Fills out[c] with up to `want` frames from the read position on: what is pending first, then
// frames converted straight from the decoder, whose rest beyond `want` waits in pending. Fewer
// than `want` only at the end.
std::expected<std::size_t, LoadError> AudioFileReader::readInto(State& s, int channels, float* const* out,
                                                                std::size_t want)
{
    std::size_t filled = std::min(want, s.pendingFrames());
    for (std::size_t c = 0; c < s.pending.size() && filled > 0; ++c)
        std::copy_n(s.pending[c].data() + s.pendingStart, filled, out[c]);
    s.pendingStart += filled;
    const auto count = static_cast<std::size_t>(channels);
    std::vector<float*> at(out, out + count);
    while (filled < want && !s.ended) {
        auto more = nextFrame(s, channels);
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            break;
        const auto decoded = static_cast<std::size_t>(s.frame->nb_samples);
        const std::size_t direct = std::min(decoded, want - filled);
        for (std::size_t c = 0; c < count; ++c)
            at[c] = out[c] + filled;
        convertFrames(*s.frame, 0, direct, at.data(), count);
        filled += direct;
        if (direct == decoded) {
            ffmpeg().av_frame_unref(s.frame);
            continue;
        }
        if (auto pending = keepPending(s, direct, decoded - direct); !pending)
            return std::unexpected(pending.error());
    }
    return filled;
}

// readInto for read(): it leaves out what readAll leaves out, a lossy decoder's padding past the
// stated length, which is told from audio only once it is known whether the stream ends within
// the slack.
std::expected<std::size_t, LoadError> AudioFileReader::readKept(State& s, int channels, float* const* out,
                                                                std::size_t want)
{
    const std::uint64_t slack = slackFrames(s);
    std::size_t filled = 0;
    if (slack > 0 && !s.tailJudged) {
        const std::uint64_t stated = *s.statedLength;
        if (s.position < stated) {
            const auto upTo = static_cast<std::size_t>(std::min<std::uint64_t>(want, stated - s.position));
            auto got = readInto(s, channels, out, upTo);
            if (!got)
                return std::unexpected(got.error());
            filled = *got;
            s.position += filled;
            if (filled < upTo || filled == want)
                return filled;
        }
        const std::uint64_t beyond = s.position - stated;
        while (!s.ended && beyond + s.pendingFrames() <= slack)
            if (auto more = decodeMore(s, channels); !more)
                return std::unexpected(more.error());
        s.tailJudged = true;
        if (s.ended && beyond + s.pendingFrames() <= slack) {
            s.pending.clear();
            s.pendingStart = 0;
            return filled;
        }
    }
    std::vector<float*> at(out, out + channels);
    for (float*& start : at)
        start += filled;
    auto got = readInto(s, channels, at.data(), want - filled);
    if (!got)
        return std::unexpected(got.error());
    s.position += *got;
    return filled + *got;
}

std::expected<void, LoadError> AudioFileReader::seek(std::uint64_t frame)
{
    State& s = *state_;
    const auto channels = static_cast<int>(processingFormat().channelCount);
    // PCM: every packet stands alone and its time stamp is its first frame, so the container
    // can jump close to the frame. Anything that does not land at or before it starts over.
    const AVCodecDescriptor* descriptor = ffmpeg().avcodec_descriptor_get(s.codec->codec_id);
    const bool pcm = s.lossless && descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
    if (pcm && frame > 0 && frame < std::uint64_t(INT32_MAX) * 1024) {
        const AVStream* stream = s.format->streams[s.streamIndex];
        const std::int64_t origin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const AVRational perFrame{1, s.codec->sample_rate};
        const std::int64_t target =
            origin + ffmpeg().av_rescale_q(static_cast<std::int64_t>(frame), perFrame, stream->time_base);
        s.consumed = true;
        if (ffmpeg().av_seek_frame(s.format, s.streamIndex, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            ffmpeg().avcodec_flush_buffers(s.codec);
            s.pending.clear();
            s.pendingStart = 0;
            s.flushed = false;
            s.ended = false;
            auto more = decodeMore(s, channels);
            if (!more)
                return std::unexpected(more.error());
            const std::int64_t at = *more && s.lastPts != AV_NOPTS_VALUE
                ? ffmpeg().av_rescale_q(s.lastPts - origin, stream->time_base, perFrame)
                : -1;
            if (at >= 0 && static_cast<std::uint64_t>(at) <= frame) {
                s.position = static_cast<std::uint64_t>(at);
                s.tailJudged = false;
                return skipFrames(s, channels, frame - static_cast<std::uint64_t>(at));
            }
        }
    }
    // Decoding from the start and counting keeps frame positions exactly as readAll has them,
    // for every codec (container time stamps of lossy files do not).
    if (auto rewound = rewind(s); !rewound)
        return std::unexpected(rewound.error());
    return skipFrames(s, channels, frame);
}

std::expected<void, LoadError> AudioFileReader::skipFrames(State& s, int channels, std::uint64_t frame)
{
    while (frame > 0) {
        if (s.pendingFrames() == 0) {
            auto more = decodeMore(s, channels);
            if (!more)
                return std::unexpected(more.error());
            if (!*more)
                return {};
        }
        const std::size_t skip = static_cast<std::size_t>(std::min<std::uint64_t>(frame, s.pendingFrames()));
        s.pendingStart += skip;
        s.position += skip;
        frame -= skip;
    }
    return {};
}

std::expected<AudioBuffer, LoadError> AudioFileReader::read(std::uint32_t maxFrames)
{
    State& s = *state_;
    if (!s.consumed) {
        if (auto started = seek(0); !started)
            return std::unexpected(started.error());
    }
    const auto channels = static_cast<int>(processingFormat().channelCount);
    // The planes grow as frames come, so a large maxFrames near the end reserves no more than
    // the frames that are there.
    std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels));
    std::size_t filled = 0;
    for (std::size_t room = std::min<std::size_t>(maxFrames, kReadStepFrames);;
         room = std::min<std::size_t>(maxFrames, 2 * room)) {
        try {
            for (auto& plane : planes)
                plane.resize(room);
        } catch (const std::bad_alloc&) {
            return std::unexpected(fail(Kind::allocation, fmt::format("{} frames", room)));
        }
        auto got = readKept(s, channels, planeStarts(planes, filled).data(), room - filled);
        if (!got)
            return std::unexpected(got.error());
        filled += *got;
        if (filled < room || room == maxFrames)
            break;
    }
    for (auto& plane : planes)
        plane.resize(filled);
    return AudioBuffer(processingFormat().sampleRate, std::move(planes));
}

} // namespace orvane

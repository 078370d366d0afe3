/*
 * Re-wraps AAC-family audio into a new M4A file by copying its packets. saveAudioCopy filters by
 * extension, has remux write a temporary file, and renames that file onto the destination only
 * after remux reports success. Inside remux the order is fixed: streams and metadata are set up
 * before the header, packets follow, then the trailer, then the close. The two closer structs
 * release the FFmpeg contexts on every return path.
 */
#include "Orvane/transfer/AudioCopy.h"

#include "Orvane/audio/FFmpegLibrary.h"
#include "Orvane/base/Json.h"

#include <QUuid>

#include <algorithm>
#include <cctype>
#include <vector>

namespace orvane::transfer {

namespace fs = std::filesystem;

namespace {

// Goes by the extension alone. The unsigned char parameter matters because std::tolower is
// undefined for negative values other than EOF.
bool isAacFamily(const fs::path& source)
{
    std::string ext = source.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".m4a" || ext == ".aac" || ext == ".mp4";
}

struct InputCloser {
    AVFormatContext* context = nullptr;
    ~InputCloser() { ffmpeg().avformat_close_input(&context); }
};

// Freeing the context does not close its file, so pb is closed first. After a normal finish pb is
// already null and that step is skipped.
struct OutputCloser {
    AVFormatContext* context = nullptr;
    ~OutputCloser()
    {
        if (context && context->pb)
            ffmpeg().avio_closep(&context->pb);
        ffmpeg().avformat_free_context(context);
    }
};

// Stream copy of every audio stream into the M4A muxer; false on any error.
bool remux(const fs::path& source, const fs::path& target, const std::string& title, const std::string& description)
{
    if (!ffmpegLibrary())
        return false; // the caller copies the file unchanged
    InputCloser input;
    if (ffmpeg().avformat_open_input(&input.context, source.c_str(), nullptr, nullptr) < 0)
        return false;
    if (ffmpeg().avformat_find_stream_info(input.context, nullptr) < 0)
        return false;

    OutputCloser output;
    if (ffmpeg().avformat_alloc_output_context2(&output.context, nullptr, "ipod", target.c_str()) < 0 ||
        !output.context)
        return false;

    // Maps input stream index to output index, -1 for streams left out. A file with video at 0 and
    // audio at 1 gives [-1, 0].
    std::vector<int> streamMap(input.context->nb_streams, -1);
    int outputStreams = 0;
    for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        const AVStream* in = input.context->streams[i];
        if (in->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        AVStream* out = ffmpeg().avformat_new_stream(output.context, nullptr);
        if (!out || ffmpeg().avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return false;
        // A tag from the source container may not be valid in this one; 0 lets the muxer choose.
        out->codecpar->codec_tag = 0;
        // Only a hint: writing the header may change the output time base, which is why packets
        // are rescaled to the value read back from the stream.
        out->time_base = in->time_base;
        streamMap[i] = outputStreams++;
    }
    if (outputStreams == 0)
        return false;

    ffmpeg().av_dict_set(&output.context->metadata, "title", title.c_str(), 0);
    ffmpeg().av_dict_set(&output.context->metadata, "album", "Orvane", 0);
    if (!description.empty())
        ffmpeg().av_dict_set(&output.context->metadata, "description", description.c_str(), 0);

    if (ffmpeg().avio_open(&output.context->pb, target.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (ffmpeg().avformat_write_header(output.context, nullptr) < 0)
        return false;

    AVPacket* packet = ffmpeg().av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    for (;;) {
        const int rc = ffmpeg().av_read_frame(input.context, packet);
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            ok = false;
            break;
        }
        const int index = packet->stream_index;
        // The size test also covers streams that the demuxer adds only while reading, after the
        // map was built.
        if (index < 0 || unsigned(index) >= streamMap.size() || streamMap[index] < 0) {
            ffmpeg().av_packet_unref(packet);
            continue;
        }
        AVStream* out = output.context->streams[streamMap[index]];
        ffmpeg().av_packet_rescale_ts(packet, input.context->streams[index]->time_base, out->time_base);
        packet->stream_index = streamMap[index];
        packet->pos = -1;
        // This call takes over the packet's data and leaves the packet blank, even on failure, so
        // no unref follows.
        if (ffmpeg().av_interleaved_write_frame(output.context, packet) < 0) {
            ok = false;
            break;
        }
    }
    ffmpeg().av_packet_free(&packet);
    if (ffmpeg().av_write_trailer(output.context) < 0)
        ok = false;
    // Closing flushes buffered bytes, so a late write error can surface here. The destructor could
    // not report it.
    if (ffmpeg().avio_closep(&output.context->pb) < 0)
        ok = false;
    return ok;
}

} // namespace

bool saveAudioCopy(const fs::path& source, const fs::path& destination, const std::string& title,
                   const std::string& description)
{
    if (!isAacFamily(source))
        return false;
    // The same folder keeps the rename within one file system, and the fresh UUID keeps parallel
    // copies apart.
    const fs::path temporary = destination.parent_path() / (".ld-copy-" + json::uuidText(QUuid::createUuid()) + ".m4a");
    std::error_code ec;
    if (remux(source, temporary, title, description)) {
        fs::rename(temporary, destination, ec);
        if (!ec)
            return true;
    }
    // What was at the destination stays: the caller's plain copy replaces it only once whole.
    fs::remove(temporary, ec);
    return false;
}

} // namespace orvane::transfer

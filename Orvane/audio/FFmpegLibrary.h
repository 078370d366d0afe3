#pragma once
// FFmpeg's libraries (libavformat, libavcodec, libswresample, libavutil), loaded the first time
// a file is decoded, converted or copied rather than when the program starts: together they
// bring in over a hundred further libraries, whose loading and symbol lookup cost a start most
// of its time. The program links none of them; it reaches the functions it uses through this
// table. The headers it was built with name the libraries' major versions, so the table is only
// ever filled from libraries whose structures match those headers.
//
// Any thread: the first call loads (once, others wait), later ones only read.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <expected>
#include <string>

namespace orvane {

// The functions the program uses, by library.
#define ORVANE_FFMPEG_AVUTIL(F)                                                                                        \
    F(av_channel_layout_default)                                                                                       \
    F(av_channel_layout_from_mask)                                                                                     \
    F(av_channel_layout_uninit)                                                                                        \
    F(av_dict_free)                                                                                                    \
    F(av_dict_set)                                                                                                     \
    F(av_frame_alloc)                                                                                                  \
    F(av_frame_free)                                                                                                   \
    F(av_frame_unref)                                                                                                  \
    F(av_get_packed_sample_fmt)                                                                                        \
    F(av_log_format_line2)                                                                                             \
    F(av_log_set_callback)                                                                                             \
    F(av_rescale_q)                                                                                                    \
    F(av_sample_fmt_is_planar)                                                                                         \
    F(av_strerror)
#define ORVANE_FFMPEG_SWRESAMPLE(F)                                                                                    \
    F(swr_alloc_set_opts2)                                                                                             \
    F(swr_convert)                                                                                                     \
    F(swr_free)                                                                                                        \
    F(swr_get_out_samples)                                                                                             \
    F(swr_init)                                                                                                        \
    F(swr_set_matrix)
#define ORVANE_FFMPEG_AVCODEC(F)                                                                                       \
    F(av_packet_alloc)                                                                                                 \
    F(av_packet_free)                                                                                                  \
    F(av_packet_rescale_ts)                                                                                            \
    F(av_packet_unref)                                                                                                 \
    F(avcodec_alloc_context3)                                                                                          \
    F(avcodec_descriptor_get)                                                                                          \
    F(avcodec_flush_buffers)                                                                                           \
    F(avcodec_free_context)                                                                                            \
    F(avcodec_open2)                                                                                                   \
    F(avcodec_parameters_copy)                                                                                         \
    F(avcodec_parameters_to_context)                                                                                   \
    F(avcodec_receive_frame)                                                                                           \
    F(avcodec_send_packet)
#define ORVANE_FFMPEG_AVFORMAT(F)                                                                                      \
    F(av_find_best_stream)                                                                                             \
    F(av_interleaved_write_frame)                                                                                      \
    F(av_read_frame)                                                                                                   \
    F(av_seek_frame)                                                                                                   \
    F(av_write_trailer)                                                                                                \
    F(avformat_alloc_output_context2)                                                                                  \
    F(avformat_close_input)                                                                                            \
    F(avformat_find_stream_info)                                                                                       \
    F(avformat_free_context)                                                                                           \
    F(avformat_new_stream)                                                                                             \
    F(avformat_open_input)                                                                                             \
    F(avformat_write_header)                                                                                           \
    F(avio_closep)                                                                                                     \
    F(avio_open)

struct FFmpegLibrary {
#define ORVANE_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    ORVANE_FFMPEG_AVUTIL(ORVANE_FFMPEG_MEMBER)
    ORVANE_FFMPEG_SWRESAMPLE(ORVANE_FFMPEG_MEMBER)
    ORVANE_FFMPEG_AVCODEC(ORVANE_FFMPEG_MEMBER)
    ORVANE_FFMPEG_AVFORMAT(ORVANE_FFMPEG_MEMBER)
#undef ORVANE_FFMPEG_MEMBER
};

// The loaded libraries, or why they could not be loaded (the library or function missing, in
// the dynamic loader's words). A failure is remembered: the libraries are looked for once.
std::expected<const FFmpegLibrary*, std::string> ffmpegLibrary();

// The loaded libraries, where the caller knows that they loaded: a reader, converter or copy
// exists only once ffmpegLibrary() succeeded.
inline const FFmpegLibrary& ffmpeg()
{
    return **ffmpegLibrary();
}

// The decoder library's own words for one of its error codes, for the messages and log lines of
// the file readers; the libraries must have loaded.
std::string ffmpegText(int code);

} // namespace orvane

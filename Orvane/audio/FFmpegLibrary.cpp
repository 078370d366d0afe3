/*
 * Opens FFmpeg's four shared libraries at run time and gathers their functions into one table of
 * pointers. load() yields either the complete table or a message saying what failed.
 * ffmpegLibrary() keeps that one result in a static, and ffmpegText() calls av_strerror through
 * the table, so it needs a load that succeeded.
 */
#include "Orvane/audio/FFmpegLibrary.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
}

#include "Orvane/base/LateLibrary.h"

#include <fmt/format.h>

namespace orvane {
namespace {

// The sonames of the major versions the headers describe.
constexpr const char* kAvutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kSwresample = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

// The table filled from the four libraries, or why it could not be.
std::expected<FFmpegLibrary, std::string> load()
{
    FFmpegLibrary av;
    std::string missing;
    const auto fill = [&](const char* soname, auto resolveAll) -> std::expected<void, std::string> {
        auto library = LateLibrary::open(soname);
        if (!library)
            return std::unexpected(fmt::format("FFmpeg's {} could not be loaded: {}", soname, library.error()));
        resolveAll(*library);
        // An unresolved function does not stop the sequence as a failed open does: the first one
        // is noted here and later ones leave it alone.
        if (!library->firstMissing().empty() && missing.empty())
            missing = fmt::format("{} has no {}", soname, library->firstMissing());
        return {};
    };
// One name serves as both table member and symbol: av_strerror fills av.av_strerror from
// "av_strerror".
#define ORVANE_FFMPEG_RESOLVE(name) library.resolve(av.name, #name);
    // Dependencies go first: the other three need libavutil, so its absence is reported under its
    // own name.
    auto filled = fill(kAvutil, [&](LateLibrary& library) { ORVANE_FFMPEG_AVUTIL(ORVANE_FFMPEG_RESOLVE) });
    if (filled)
        filled = fill(kSwresample, [&](LateLibrary& library) { ORVANE_FFMPEG_SWRESAMPLE(ORVANE_FFMPEG_RESOLVE) });
    if (filled)
        filled = fill(kAvcodec, [&](LateLibrary& library) { ORVANE_FFMPEG_AVCODEC(ORVANE_FFMPEG_RESOLVE) });
    if (filled)
        filled = fill(kAvformat, [&](LateLibrary& library) { ORVANE_FFMPEG_AVFORMAT(ORVANE_FFMPEG_RESOLVE) });
#undef ORVANE_FFMPEG_RESOLVE
    if (!filled)
        return std::unexpected(filled.error());
    // Members start out null, so a table with a gap is refused whole here rather than crashing at
    // some later call.
    if (!missing.empty())
        return std::unexpected("FFmpeg's libraries do not match: " + missing);
    return av;
}

} // namespace

std::expected<const FFmpegLibrary*, std::string> ffmpegLibrary()
{
    static const auto loaded = load();
    return loadedTable(loaded);
}

std::string ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

} // namespace orvane

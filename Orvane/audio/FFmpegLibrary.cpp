#include "Orvane/audio/FFmpegLibrary.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
}

#include <fmt/format.h>

#include <array>
#include <mutex>

#include <dlfcn.h>

namespace orvane {
namespace {

// The sonames of the major versions the headers describe.
constexpr const char* kAvutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kSwresample = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

std::string loaderError()
{
    const char* text = ::dlerror();
    return text ? text : "unknown error";
}

// Fills `av` from the four libraries; the libraries stay loaded for the life of the process.
std::expected<void, std::string> load(FFmpegLibrary& av)
{
    std::array<void*, 4> handles{};
    const std::array<const char*, 4> names{kAvutil, kSwresample, kAvcodec, kAvformat};
    for (std::size_t i = 0; i < names.size(); ++i) {
        handles[i] = ::dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i])
            return std::unexpected(fmt::format("FFmpeg's {} could not be loaded: {}", names[i], loaderError()));
    }
    std::string missing;
    const auto resolve = [&](void* handle, const char* library, const char* name) -> void* {
        void* symbol = ::dlsym(handle, name);
        if (!symbol && missing.empty())
            missing = fmt::format("{} has no {}", library, name);
        return symbol;
    };
#define ORVANE_FFMPEG_RESOLVE(name) av.name = reinterpret_cast<decltype(av.name)>(resolve(handle, library, #name));
    {
        void* handle = handles[0];
        const char* library = kAvutil;
        ORVANE_FFMPEG_AVUTIL(ORVANE_FFMPEG_RESOLVE)
    }
    {
        void* handle = handles[1];
        const char* library = kSwresample;
        ORVANE_FFMPEG_SWRESAMPLE(ORVANE_FFMPEG_RESOLVE)
    }
    {
        void* handle = handles[2];
        const char* library = kAvcodec;
        ORVANE_FFMPEG_AVCODEC(ORVANE_FFMPEG_RESOLVE)
    }
    {
        void* handle = handles[3];
        const char* library = kAvformat;
        ORVANE_FFMPEG_AVFORMAT(ORVANE_FFMPEG_RESOLVE)
    }
#undef ORVANE_FFMPEG_RESOLVE
    if (!missing.empty())
        return std::unexpected("FFmpeg's libraries do not match: " + missing);
    return {};
}

} // namespace

std::expected<const FFmpegLibrary*, std::string> ffmpegLibrary()
{
    static FFmpegLibrary library;
    static std::expected<void, std::string> loaded;
    static std::once_flag once;
    std::call_once(once, [] { loaded = load(library); });
    if (!loaded)
        return std::unexpected(loaded.error());
    return &library;
}

std::string ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    return text;
}

} // namespace orvane

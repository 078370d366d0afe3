/*
 * Turns an FFmpeg error code into text through a zeroed, fixed-size stack buffer.
 */
#include "Orvane/audio/FFmpegErrorText.h"

extern "C" {
#include <libavutil/error.h>
}

namespace orvane {

std::string ffmpegText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace orvane

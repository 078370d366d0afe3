#pragma once
// The decoder library's own words for one of its error codes, for the messages and log lines of
// the file readers. Any thread.

#include <string>

namespace orvane {

std::string ffmpegText(int code);

} // namespace orvane

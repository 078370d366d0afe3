#pragma once
// The system log: short diagnostic lines for the developer and support (not the operator log,
// which belongs to the application object). Written to Qt's logging under the
// "orvane.<category>" category; tests can install a sink to see the lines.

#include <functional>
#include <string>
#include <string_view>

namespace orvane {

void systemLog(std::string_view category, std::string_view text);

using SystemLogSink = std::function<void(std::string_view category, std::string_view text)>;
// Replaces where lines go; pass {} to restore Qt logging.
void setSystemLogSink(SystemLogSink sink);

} // namespace orvane

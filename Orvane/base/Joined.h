#pragma once
// Words joined into one line of text ("A, B, C"), as lists read in messages, logs and rows. Any
// thread.

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The parts in order with the separator between them. A separator follows only text already
// written, so empty parts at the front leave none behind.
std::string joined(const std::vector<std::string>& parts, std::string_view separator = ", ");

} // namespace orvane

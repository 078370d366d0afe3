#pragma once
// How the library and schedule pages write a number of things: "1 sequence", "2 sequences",
// "0 sequences". Every count these pages show goes through here, so none reads "1 sequences".
// Pure.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// The number, a space, and `one` when n is 1, else `many`: countText(1, "file was", "files
// were") is "1 file was".
std::string countText(std::size_t n, std::string_view one, std::string_view many);
// countText with the plural made by an "s": countText(2, "schedule") is "2 schedules".
std::string countText(std::size_t n, std::string_view noun);

} // namespace orvane

#pragma once
// Checking bytes from outside (a program's output, a file) for well-formed UTF-8 before they are
// shown or stored as text. Any thread.

#include <string_view>

namespace orvane {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing beyond
// U+10FFFF, no sequence cut short.
bool validUtf8(std::string_view bytes);

} // namespace orvane

#pragma once
// Text order as people expect it in a list: runs of digits compare as numbers ("Item 2" before
// "Item 10"), letter case is ignored, accents count; the user's locale decides the rest.

#include <string>
#include <string_view>

namespace orvane {

// Negative, zero or positive, as a is before, equal to or after b (UTF-8).
int localizedStandardCompare(std::string_view a, std::string_view b);
// Bytes whose plain order is the order above, for sorting many texts.
std::string localizedSortKey(std::string_view text);

} // namespace orvane

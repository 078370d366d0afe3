/*
 * Builds the text in one pass; an empty part in the middle still gets its separator, so "A", "",
 * "B" gives "A, , B".
 */
#include "Orvane/base/Joined.h"

namespace orvane {

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty())
            out += separator;
        out += part;
    }
    return out;
}

} // namespace orvane

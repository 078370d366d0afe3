/*
 * Puts a number before its noun; the two-argument form builds the plural with an "s" and calls the
 * other.
 */
#include "Orvane/ui/library/CountText.h"

namespace orvane {

std::string countText(std::size_t n, std::string_view one, std::string_view many)
{
    std::string text = std::to_string(n);
    text += ' ';
    text += n == 1 ? one : many;
    return text;
}

std::string countText(std::size_t n, std::string_view noun)
{
    std::string many(noun);
    many += 's';
    return countText(n, noun, many);
}

} // namespace orvane

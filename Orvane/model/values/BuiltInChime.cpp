/*
 * Maps a built-in chime to its fixed English name. The returned view points at a string literal,
 * so it stays valid for the whole run.
 */
#include "Orvane/model/values/BuiltInChime.h"

namespace orvane {

std::string_view displayName(BuiltInChime chime)
{
    switch (chime) {
    case BuiltInChime::twoTone:
        return "Two-tone chime";
    case BuiltInChime::threeToneRising:
        return "Three-tone rising chime";
    case BuiltInChime::singleBell:
        return "Single bell chime";
    case BuiltInChime::alertWhoop:
        return "Rising alert (whoop)";
    case BuiltInChime::attention3:
        return "Emergency attention tone (3 s)";
    case BuiltInChime::attention8:
        return "Emergency attention tone (8 s)";
    }
    // A value matching none of the cases gives an empty name.
    return {};
}

} // namespace orvane

#pragma once
// The six chimes that ship with the application. Only the values and their words live here;
// the sound of each is synthesised by the audio engine.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class BuiltInChime { twoTone, threeToneRising, singleBell, alertWhoop, attention3, attention8 };

namespace detail {
inline constexpr raw_words::Table<BuiltInChime, 6> kBuiltInChimeWords{{
    {BuiltInChime::twoTone, "twoTone"},
    {BuiltInChime::threeToneRising, "threeToneRising"},
    {BuiltInChime::singleBell, "singleBell"},
    {BuiltInChime::alertWhoop, "alertWhoop"},
    {BuiltInChime::attention3, "attention3"},
    {BuiltInChime::attention8, "attention8"},
}};
} // namespace detail

// Every built-in chime, in menu order.
inline constexpr std::array<BuiltInChime, 6> kAllBuiltInChimes = raw_words::casesOf(detail::kBuiltInChimeWords);

constexpr std::string_view rawValue(BuiltInChime chime)
{
    return raw_words::wordOf(detail::kBuiltInChimeWords, chime);
}
constexpr std::optional<BuiltInChime> builtInChimeFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kBuiltInChimeWords, word);
}

// The text shown for the chime in pickers, lists and log lines.
std::string_view displayName(BuiltInChime chime);

// The emergency attention tones, kept behind the Emergency PIN and out of the schedule.
constexpr bool isEmergencyTone(BuiltInChime chime)
{
    return chime == BuiltInChime::attention3 || chime == BuiltInChime::attention8;
}

} // namespace orvane

#pragma once
// How the audio of an announcement came into the library; stored as its word.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <string_view>

namespace orvane {

enum class SourceKind { imported, recorded, generated };

namespace detail {
inline constexpr raw_words::Table<SourceKind, 3> kSourceKindWords{{
    {SourceKind::imported, "imported"},
    {SourceKind::recorded, "recorded"},
    {SourceKind::generated, "generated"},
}};
} // namespace detail

inline constexpr std::array<SourceKind, 3> kAllSourceKinds = raw_words::casesOf(detail::kSourceKindWords);

constexpr std::string_view rawValue(SourceKind kind)
{
    return raw_words::wordOf(detail::kSourceKindWords, kind);
}
// An unknown word reads as imported.
constexpr SourceKind sourceKindFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kSourceKindWords, word).value_or(SourceKind::imported);
}

} // namespace orvane

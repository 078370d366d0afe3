#pragma once
// Whether an announcement is speech or music; stored as its word.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class ItemKind { speech, music };

namespace detail {
inline constexpr raw_words::Table<ItemKind, 2> kItemKindWords{{
    {ItemKind::speech, "speech"},
    {ItemKind::music, "music"},
}};
} // namespace detail

inline constexpr std::array<ItemKind, 2> kAllItemKinds = raw_words::casesOf(detail::kItemKindWords);

constexpr std::string_view rawValue(ItemKind kind)
{
    return raw_words::wordOf(detail::kItemKindWords, kind);
}
constexpr std::optional<ItemKind> itemKindFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kItemKindWords, word);
}
// How a stored kind word reads: music exactly for "music", speech for anything else.
constexpr ItemKind itemKindFromStored(std::string_view word)
{
    return word == "music" ? ItemKind::music : ItemKind::speech;
}

} // namespace orvane

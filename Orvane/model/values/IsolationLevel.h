#pragma once
// How far Go Live isolates the PA: routing only (Level 1) or lockdown (Level 2). Stored as its word.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class IsolationLevel { routing, lockdown };

namespace detail {
inline constexpr raw_words::Table<IsolationLevel, 2> kIsolationLevelWords{{
    {IsolationLevel::routing, "routing"},
    {IsolationLevel::lockdown, "lockdown"},
}};
} // namespace detail

inline constexpr std::array<IsolationLevel, 2> kAllIsolationLevels = raw_words::casesOf(detail::kIsolationLevelWords);

constexpr std::string_view rawValue(IsolationLevel level)
{
    return raw_words::wordOf(detail::kIsolationLevelWords, level);
}
constexpr std::optional<IsolationLevel> isolationLevelFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kIsolationLevelWords, word);
}

} // namespace orvane

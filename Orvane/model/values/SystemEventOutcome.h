/*
 * Ties each system event outcome to its stored word through one table, which serves both
 * directions of the lookup.
 */
#pragma once
// How a system event ended; stored as its word in a system event's outcome field.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class SystemEventOutcome { ok, failed, restored, recovered, warning };

namespace detail {
// The size must match the rows: a spare entry would be {ok, ""}, and an empty word would then read
// as ok.
inline constexpr raw_words::Table<SystemEventOutcome, 5> kSystemEventOutcomeWords{{
    {SystemEventOutcome::ok, "ok"},
    {SystemEventOutcome::failed, "failed"},
    {SystemEventOutcome::restored, "restored"},
    {SystemEventOutcome::recovered, "recovered"},
    {SystemEventOutcome::warning, "warning"},
}};
} // namespace detail

inline constexpr std::array<SystemEventOutcome, 5> kAllSystemEventOutcomes =
    raw_words::casesOf(detail::kSystemEventOutcomeWords);

constexpr std::string_view rawValue(SystemEventOutcome outcome)
{
    return raw_words::wordOf(detail::kSystemEventOutcomeWords, outcome);
}
// Matching is exact, so "OK" gives no value, and a changed word no longer reads rows stored under
// the old one.
constexpr std::optional<SystemEventOutcome> systemEventOutcomeFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kSystemEventOutcomeWords, word);
}

} // namespace orvane

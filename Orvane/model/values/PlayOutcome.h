#pragma once
// How a play ended; stored as its word in a playback event's outcome field.

#include "Orvane/model/values/RawWords.h"

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

enum class PlayOutcome {
    playing,
    played,
    stopped,
    interrupted,
    skippedLate,
    skippedHeld,
    failedDeviceMissing,
    failedEngine,
    failedFileMissing,
    blockedEmergency,
};

namespace detail {
inline constexpr raw_words::Table<PlayOutcome, 10> kPlayOutcomeWords{{
    {PlayOutcome::playing, "playing"},
    {PlayOutcome::played, "played"},
    {PlayOutcome::stopped, "stopped"},
    {PlayOutcome::interrupted, "interrupted"},
    {PlayOutcome::skippedLate, "skippedLate"},
    {PlayOutcome::skippedHeld, "skippedHeld"},
    {PlayOutcome::failedDeviceMissing, "failedDeviceMissing"},
    {PlayOutcome::failedEngine, "failedEngine"},
    {PlayOutcome::failedFileMissing, "failedFileMissing"},
    {PlayOutcome::blockedEmergency, "blockedEmergency"},
}};
} // namespace detail

inline constexpr std::array<PlayOutcome, 10> kAllPlayOutcomes = raw_words::casesOf(detail::kPlayOutcomeWords);

constexpr std::string_view rawValue(PlayOutcome outcome)
{
    return raw_words::wordOf(detail::kPlayOutcomeWords, outcome);
}
constexpr std::optional<PlayOutcome> playOutcomeFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kPlayOutcomeWords, word);
}

// The short log text of an outcome (the three failures share "failed").
std::string_view displayName(PlayOutcome outcome);

} // namespace orvane

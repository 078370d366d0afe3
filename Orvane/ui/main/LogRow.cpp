/*
 * Turns stored plays and system events into rows of one common shape, and names and applies the
 * filters used on those rows. Each conversion parses the stored outcome word first, takes a
 * default case when the word is unknown, and derives the tone and the failure flag from the parsed
 * case. The filter test reads only what the conversions set, so changing a tone here also changes
 * which rows count as problems.
 */
#include "Orvane/ui/main/LogRow.h"

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/model/values/PlayTrigger.h"
#include "Orvane/model/values/SystemEventOutcome.h"

namespace orvane {

namespace {

LogRow::Tone playTone(PlayOutcome outcome)
{
    switch (outcome) {
    case PlayOutcome::played:
    case PlayOutcome::playing:
        return LogRow::Tone::good;
    case PlayOutcome::skippedLate:
    case PlayOutcome::interrupted:
    case PlayOutcome::blockedEmergency:
        return LogRow::Tone::notable;
    case PlayOutcome::failedDeviceMissing:
    case PlayOutcome::failedEngine:
    case PlayOutcome::failedFileMissing:
        return LogRow::Tone::bad;
    case PlayOutcome::stopped:
    case PlayOutcome::skippedHeld:
        return LogRow::Tone::neutral;
    }
    // Reached only by a value outside the enum; the switch has no default label, so a compiler can
    // warn when a new outcome is not handled.
    return LogRow::Tone::neutral;
}

LogRow::Tone systemTone(SystemEventOutcome outcome)
{
    switch (outcome) {
    case SystemEventOutcome::ok:
        return LogRow::Tone::good;
    case SystemEventOutcome::failed:
        return LogRow::Tone::bad;
    case SystemEventOutcome::restored:
    case SystemEventOutcome::recovered:
    case SystemEventOutcome::warning:
        return LogRow::Tone::notable;
    }
    return LogRow::Tone::good;
}

} // namespace

LogRow LogRow::fromPlayback(const PlaybackEvent& e)
{
    // An unknown word becomes "played" before anything is derived, so such a row shows a good tone
    // and stays out of Problems.
    const PlayOutcome outcome = playOutcomeFromRaw(e.outcomeRaw).value_or(PlayOutcome::played);
    // Failure is read from the raw word's prefix, and the tone below is forced to bad with it, so
    // a row marked as a failure is never coloured otherwise.
    const bool failed = rawValue(outcome).starts_with("failed");
    LogRow row;
    row.id = e.id;
    row.at = e.at;
    row.event = e.announcementTitle;
    row.trigger = triggerLabel(e);
    row.outcome = std::string(displayName(outcome));
    row.tone = failed ? Tone::bad : playTone(outcome);
    row.detail = e.detail;
    row.isFailure = failed;
    row.isPlayback = true;
    row.parentID = e.parentID;
    return row;
}

LogRow LogRow::fromSystem(const SystemEvent& e)
{
    const SystemEventOutcome outcome = systemEventOutcomeFromRaw(e.outcomeRaw).value_or(SystemEventOutcome::ok);
    LogRow row;
    row.id = e.id;
    row.at = e.at;
    row.event = e.title;
    row.trigger = e.source;
    row.outcome = std::string(rawValue(outcome));
    row.tone = systemTone(outcome);
    row.detail = e.detail;
    row.isFailure = outcome == SystemEventOutcome::failed;
    row.isPlayback = false;
    return row;
}

// The slot number matters only for triggers that can press a board button. With slot 3, a
// quickBoard play reads "Quick Board 3" and a midi play reads its own label followed by "Quick
// Board 3"; other triggers ignore the slot.
std::string LogRow::triggerLabel(const PlaybackEvent& e)
{
    const PlayTrigger trigger = playTriggerFromRaw(e.triggerRaw).value_or(PlayTrigger::manual);
    const std::string name(displayLabel(trigger));
    if (!e.quickBoardSlot)
        return name;
    const std::string slot = std::to_string(*e.quickBoardSlot);
    switch (trigger) {
    case PlayTrigger::quickBoard:
        return "Quick Board " + slot;
    case PlayTrigger::shortcut:
    case PlayTrigger::hotkey:
    case PlayTrigger::midi:
        return name + " \u00B7 Quick Board " + slot;
    default:
        return name;
    }
}

std::string_view rawValue(LogFilter filter)
{
    switch (filter) {
    case LogFilter::all:
        return "All events";
    case LogFilter::announcements:
        return "Announcements";
    case LogFilter::system:
        return "System";
    case LogFilter::problems:
        return "Problems";
    }
    return {};
}

// Compares whole labels, case included: "System" finds its filter, "system" gives nothing.
std::optional<LogFilter> logFilterFromRaw(std::string_view label)
{
    for (LogFilter f : kAllLogFilters)
        if (rawValue(f) == label)
            return f;
    return std::nullopt;
}

bool keeps(LogFilter filter, const LogRow& row)
{
    switch (filter) {
    case LogFilter::all:
        return true;
    case LogFilter::announcements:
        return row.isPlayback;
    case LogFilter::system:
        return !row.isPlayback;
    case LogFilter::problems:
        // Rows with a bad tone come in through isFailure, and the notable ones (skipped late,
        // interrupted, restored, warnings and the like) through their tone.
        return row.isFailure || row.tone == LogRow::Tone::notable;
    }
    return true;
}

} // namespace orvane

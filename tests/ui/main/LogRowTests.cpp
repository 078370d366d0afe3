// Log rows from stored plays and system events: outcome texts, tones, failure flags, trigger
// labels and the filter, including stored words that name no case.

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/ui/main/LogRow.h"

#include <gtest/gtest.h>

using namespace orvane;
using Tone = LogRow::Tone;

namespace {

// One line of either outcome table: the stored word, then the text, tone and failure flag the row
// must show for it.
struct OutcomeCase {
    const char* raw;
    const char* text;
    Tone tone;
    bool failure;
};

// Gives the event a random parent, so the tests can tell that fromPlayback carries the link over.
// The time is left at its default because no test here reads it.
PlaybackEvent play(std::string outcome, std::string trigger = "schedule", std::optional<std::int64_t> slot = {})
{
    PlaybackEvent e;
    e.id = QUuid::createUuid();
    e.announcementTitle = "Doors open";
    e.triggerRaw = std::move(trigger);
    e.quickBoardSlot = slot;
    e.outcomeRaw = std::move(outcome);
    e.detail = "a detail";
    e.parentID = QUuid::createUuid();
    return e;
}

} // namespace

TEST(LogRow, PlayOutcomesGiveTheirTextToneAndFailure)
{
    // Stored words must match exactly, including case. An unknown word falls back to "played" with
    // a good tone: "failedSomehowNew" is no failure despite how it begins. The three known
    // failures share one text, so the CSV and the list do not tell them apart by outcome.
    const OutcomeCase cases[] = {
        {"playing", "playing", Tone::good, false},
        {"played", "played", Tone::good, false},
        {"stopped", "stopped", Tone::neutral, false},
        {"interrupted", "interrupted", Tone::notable, false},
        {"skippedLate", "skipped \u00B7 late", Tone::notable, false},
        {"skippedHeld", "skipped \u00B7 held", Tone::neutral, false},
        {"failedDeviceMissing", "failed", Tone::bad, true},
        {"failedEngine", "failed", Tone::bad, true},
        {"failedFileMissing", "failed", Tone::bad, true},
        {"blockedEmergency", "blocked \u00B7 emergency tone", Tone::notable, false},
        {"failedSomehowNew", "played", Tone::good, false},
        {"Played", "played", Tone::good, false},
        {"", "played", Tone::good, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // Kept in a variable because its random id and parent are compared with the row's
        // afterwards.
        const PlaybackEvent e = play(c.raw);
        const LogRow row = LogRow::fromPlayback(e);
        EXPECT_EQ(row.outcome, c.text);
        EXPECT_EQ(row.tone, c.tone);
        EXPECT_EQ(row.isFailure, c.failure);
        EXPECT_TRUE(row.isPlayback);
        EXPECT_EQ(row.id, e.id);
        EXPECT_EQ(row.event, "Doors open");
        EXPECT_EQ(row.detail, "a detail");
        EXPECT_EQ(row.parentID, e.parentID);
    }
}

TEST(LogRow, SystemOutcomesGiveTheirTextToneAndFailure)
{
    // Plays and system events have separate vocabularies: "failedEngine" is a failure for a play,
    // but here it is unknown and falls back to "ok".
    const OutcomeCase cases[] = {
        {"ok", "ok", Tone::good, false},
        {"failed", "failed", Tone::bad, true},
        {"restored", "restored", Tone::notable, false},
        {"recovered", "recovered", Tone::notable, false},
        {"warning", "warning", Tone::notable, false},
        {"failedEngine", "ok", Tone::good, false},
        {"", "ok", Tone::good, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        // The fields go in by position: id, time, title, outcome, source, detail. The source
        // "Remote" reaches the row as its trigger unchanged, without passing through the play
        // labels.
        const SystemEvent e{QUuid::createUuid(), TimePoint{}, "Go Live", c.raw, "Remote", "why"};
        const LogRow row = LogRow::fromSystem(e);
        EXPECT_EQ(row.outcome, c.text);
        EXPECT_EQ(row.tone, c.tone);
        EXPECT_EQ(row.isFailure, c.failure);
        EXPECT_FALSE(row.isPlayback);
        EXPECT_EQ(row.trigger, "Remote");
        EXPECT_EQ(row.event, "Go Live");
        EXPECT_EQ(row.parentID, std::nullopt);
    }
}

TEST(LogRow, TriggerLabels)
{
    struct Case {
        const char* raw;
        std::optional<std::int64_t> slot;
        const char* label;
    };
    // The slot shows for quickBoard, hotkey, shortcut and midi, and is ignored elsewhere: "remote"
    // with slot 2 is still "Remote". Without a slot the label drops its board part, as "midi"
    // gives "MIDI". Unknown or empty triggers read "Manual", with or without a slot.
    const Case cases[] = {
        {"quickBoard", 4, "Quick Board 4"},
        {"quickBoard", {}, "Quick Board"},
        {"hotkey", 3, "Hotkey \u00B7 Quick Board 3"},
        {"shortcut", 9, "Shortcuts \u00B7 Quick Board 9"},
        {"midi", 1, "MIDI \u00B7 Quick Board 1"},
        {"midi", {}, "MIDI"},
        {"remote", 2, "Remote"},
        {"manual", 2, "Manual"},
        {"schedule", 5, "Schedule"},
        {"liveMic", 6, "Mic"},
        {"liveMic", {}, "Mic"},
        {"telepathy", 7, "Manual"},
        {"", {}, "Manual"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.raw) + (c.slot ? " slot" : ""));
        EXPECT_EQ(LogRow::triggerLabel(play("played", c.raw, c.slot)), c.label);
        // The row must use the same label as the direct call, so both paths are checked for every
        // case.
        EXPECT_EQ(LogRow::fromPlayback(play("played", c.raw, c.slot)).trigger, c.label);
    }
}

TEST(LogFilter, LabelsRoundTripAndEachKeepsItsRows)
{
    std::vector<std::string> labels;
    for (LogFilter f : kAllLogFilters) {
        labels.emplace_back(rawValue(f));
        EXPECT_EQ(logFilterFromRaw(rawValue(f)), f);
    }
    // This fixes the order of kAllLogFilters as well as the words.
    EXPECT_EQ(labels, (std::vector<std::string>{"All events", "Announcements", "System", "Problems"}));
    // The raw values are the visible labels, so the enumerator names "all" and "problems" are not
    // accepted, and a word that fits no label gives nullopt rather than a default filter.
    EXPECT_EQ(logFilterFromRaw("all"), std::nullopt);
    EXPECT_EQ(logFilterFromRaw("problems"), std::nullopt);
    EXPECT_EQ(logFilterFromRaw(""), std::nullopt);

    struct Case {
        const char* name;
        LogRow row;
        bool all, announcements, system, problems;
    };
    const auto sys = [](const char* outcome) {
        return LogRow::fromSystem(SystemEvent{QUuid::createUuid(), TimePoint{}, "t", outcome, "System", ""});
    };
    // "Problems" is wider than isFailure. A late skip and an interruption have isFailure false,
    // yet they are kept, as is a restored system event; their tone is notable. A held skip is
    // neutral and stays out.
    const Case cases[] = {
        {"played", LogRow::fromPlayback(play("played")), true, true, false, false},
        {"skippedHeld", LogRow::fromPlayback(play("skippedHeld")), true, true, false, false},
        {"skippedLate", LogRow::fromPlayback(play("skippedLate")), true, true, false, true},
        {"interrupted", LogRow::fromPlayback(play("interrupted")), true, true, false, true},
        {"failedEngine", LogRow::fromPlayback(play("failedEngine")), true, true, false, true},
        {"system ok", sys("ok"), true, false, true, false},
        {"system restored", sys("restored"), true, false, true, true},
        {"system failed", sys("failed"), true, false, true, true},
    };
    // Each row is put to all four filters, so a row leaking into a second category fails as surely
    // as a missing one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keeps(LogFilter::all, c.row), c.all);
        EXPECT_EQ(keeps(LogFilter::announcements, c.row), c.announcements);
        EXPECT_EQ(keeps(LogFilter::system, c.row), c.system);
        EXPECT_EQ(keeps(LogFilter::problems, c.row), c.problems);
    }
}

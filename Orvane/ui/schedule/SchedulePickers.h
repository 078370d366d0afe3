#pragma once
// The shared pieces of the schedule forms: the items of a "Plays" picker (announcements, then
// the sequences under "Sequences"; emergency-tone items only when they are the current
// choice), the weekday and month keys (Sunday first, whatever the locale), and the texts of
// the rule editor's rows. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/TimeOfDay.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/ui/schedule/CueDraft.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;
struct Announcement;
struct PlaySequence;

struct PlayableItem {
    QUuid id;
    std::string label;
    bool operator==(const PlayableItem&) const = default;
};

struct PlayablePickerItems {
    std::vector<PlayableItem> announcements;
    std::vector<PlayableItem> sequences; // listed under "Sequences" when not empty

    static PlayablePickerItems make(LibraryStore& store, const std::vector<Live<Announcement>>& announcements,
                                    const std::vector<Live<PlaySequence>>& sequences,
                                    const std::optional<QUuid>& current);
    bool contains(const QUuid& id) const;
};

// One lit toggle key of a row of day or month keys.
struct ToggleKey {
    std::int64_t number = 0;
    std::string title;
    bool lit = false;
    std::string accessibilityLabel; // "Monday, on"
    bool operator==(const ToggleKey&) const = default;
};

// Seven keys, 1 = Sunday … 7 = Saturday, titled with the very short weekday symbols.
std::vector<ToggleKey> dayKeys(const std::set<std::int64_t>& selection, const Calendar& calendar);
// Twelve keys in three rows of four, titled with the short month symbols.
std::vector<ToggleKey> monthKeys(const std::set<std::int64_t>& selection, const Calendar& calendar);
// The selection with `number` taken out when present, else put in.
std::set<std::int64_t> toggled(std::set<std::int64_t> selection, std::int64_t number);

// The rule editor's texts and conversions.
namespace rule_editor {
std::string kindTitle(CueDraft::Kind kind);     // "Once", "Every day", …
std::string stepperLabel(std::int64_t minutes); // "Every 30 min"
// The stepper: 5 to 240 minutes in steps of 5 (a stored value outside moves into the range).
std::int64_t stepped(std::int64_t minutes, int steps);
std::vector<std::string> weekTitles();                            // "1st" … "4th", "Last"
std::vector<std::string> weekdayTitles(const Calendar& calendar); // full names, Sunday first
std::string monthsNote(const std::set<std::int64_t>& months);
struct RuleLine {
    std::string text;
    bool isError = false; // shown in orange
    bool operator==(const RuleLine&) const = default;
};
RuleLine ruleLine(const CueDraft& draft, const Calendar& calendar);
// The rows the draft's kind shows, in order, by their labels ("Plays", "At", "Days", "Starting",
// "Stop after a date", "Last day", …); the rule line is always last.
std::vector<std::string> rowsFor(const CueDraft& draft);
// The time row's shown value: today with the field's hour and minute (a skipped time gives
// the next valid one, a repeated time the first); the present moment when none can be formed.
TimePoint timeRowShown(TimeOfDay time, TimePoint now, const Calendar& calendar);
// A picked time's hour and minute.
TimeOfDay timeRowPicked(TimePoint picked, const Calendar& calendar);
} // namespace rule_editor

} // namespace orvane

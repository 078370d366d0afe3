#pragma once
// The building of one day's log list: the two fetches of the day, the merge and order, the
// filter, the search and the nesting of sequence steps under their sequence. Main thread.

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/LogRow.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

class LibraryStore;
struct PlaybackEvent;
struct SystemEvent;

namespace LogDayList {

// The instants from one local start of day to the next (23 or 25 hours across a clock change).
struct DayRange {
    TimePoint start;
    TimePoint end;
};
std::optional<DayRange> dayRange(const Calendar& calendar, const CalendarDay& day);

// The day's plays and system events, each newest first. A failed fetch gives none of its kind.
struct DayEvents {
    std::vector<PlaybackEvent> plays;
    std::vector<SystemEvent> systems;
};
DayEvents fetchDay(LibraryStore& store, const DayRange& range);

// Merged (plays before system events at equal times), newest first, filtered, searched
// (event, trigger and detail, ignoring case) and nested.
std::vector<LogRow> rows(const DayEvents& events, LogFilter filter, const QString& search);

// Steps moved right under their sequence's row, oldest first; a step whose sequence row is not
// in the list stays at its own place.
std::vector<LogRow> nestChildren(const std::vector<LogRow>& rows);

// Stable sort by time, oldest first (the order of the CSV file).
std::vector<LogRow> oldestFirst(std::vector<LogRow> rows);

} // namespace LogDayList

} // namespace orvane

#pragma once
// Moving an imported show to other dates: the first schedule date of a manifest, the shift
// between two days in whole weeks (so every schedule keeps its weekday) and the moving of one
// rule by a number of days. Pure; any thread (each call uses only the calendar it is given).

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/transfer/TransferManifest.h"

#include <cstdint>
#include <optional>

namespace orvane::transfer {

// The earliest rule date of every cue (a once's date, every other rule's start); none without
// cues.
std::optional<TimePoint> firstScheduleDate(const TransferManifest& manifest);

// Whole days between the start of from's day and the start of to's day in the calendar, as
// whole weeks rounded half away from zero, times 7. 0 when the calendar gives no day.
std::int64_t weekShift(TimePoint from, TimePoint to, const Calendar& calendar);

// The rule with its dates (a once's date, start, end when present) `days` calendar days later
// at the same wall time, also across a daylight-saving change; times of day, weekdays, months
// and intervals stay. 0 days returns the rule unchanged; a date the calendar cannot move stays.
Recurrence shiftRecurrence(const Recurrence& rule, std::int64_t days, const Calendar& calendar);

} // namespace orvane::transfer

#pragma once
// The CSV text of log rows and its atomic write. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/LogRow.h"

#include <QTimeZone>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::LogCsv {

inline constexpr std::string_view kHeader = "Time,Event,Trigger,Outcome,Detail";
inline constexpr std::string_view kStepPrefix = "\u21B3 ";

// RFC 3339 in the zone, whole seconds, its offset with a colon or "Z" for a zero offset.
std::string internetDateTime(TimePoint at, const QTimeZone& zone);
// A field between double quotes (inner quotes doubled) when it holds a comma, a quote, a CR or LF.
std::string field(std::string_view text);
// The header line, then one line per row in the order given, each ending with LF.
std::string csvText(const std::vector<LogRow>& rows, const QTimeZone& zone = QTimeZone::systemTimeZone());
// "Orvane log 2026-06-13.csv".
std::string suggestedFileName(const CalendarDay& day);

} // namespace orvane::LogCsv

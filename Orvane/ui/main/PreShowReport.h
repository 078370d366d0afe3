#pragma once
// The plain-text report of the pre-show check that a volunteer pastes into a message to the
// sound tech: the lines, the state, the newest log rows, version, host and time. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/LogRow.h"
#include "Orvane/ui/main/PreShowCheck.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

class LibraryStore;

namespace PreShowReport {

// "<short> (<build>)", "?" for a value that is missing.
QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build);
// The computer's name, "this computer" when there is none.
QString hostName(const std::optional<QString>& name);

// The newest 10 plays and the newest 10 system events, merged newest first (plays before system
// events at one instant), the first 10 kept. A failed fetch gives none of its kind.
std::vector<LogRow> recentRows(LibraryStore& store);

// The report, lines joined by LF with none after the last. Times in the calendar's zone and
// locale.
QString reportText(const std::vector<PreShowItem>& items, const PreShowCheck::State& state,
                   const std::vector<LogRow>& rows, const QString& version, const QString& host, TimePoint time,
                   const Calendar& calendar);

} // namespace PreShowReport

} // namespace orvane

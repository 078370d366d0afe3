#pragma once
// The text of the console LCD's last-announcement line, from the newest playback event. Pure
// apart from the calendar's locale and time zone; main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/model/values/PlayOutcome.h"

#include <string>
#include <string_view>

namespace orvane {

class Calendar;

// "! " unless the play is playing, played or stopped; then "LAST ", the start time (hour and
// minute in the calendar's locale and time zone), a space, the title in upper case, " · " and
// the outcome's display text in upper case.
std::string lastAnnouncementLine(std::string_view title, TimePoint started, PlayOutcome outcome,
                                 const Calendar& calendar);
// The same in the user's calendar.
std::string lastAnnouncementLine(std::string_view title, TimePoint started, PlayOutcome outcome);

// The time as the line shows it: the locale's hour (with its day-period marker where it uses
// one) and minute.
std::string lastAnnouncementTime(TimePoint started, const Calendar& calendar);

} // namespace orvane

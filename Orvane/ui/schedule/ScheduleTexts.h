#pragma once
// The fixed texts of the schedule views and the small functions that make them. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class Calendar;

namespace schedule_text {
inline constexpr std::string_view kMissingAnnouncement = "Missing announcement";
inline constexpr std::string_view kNoRule = "\u2014";
inline constexpr std::string_view kLockedFooter =
    "View only while the setup is locked. Click Setup\u2026 and enter the code to change schedules.";
inline constexpr std::string_view kNeedsCode = "Needs the setup code";
} // namespace schedule_text

// "%02d:%02d" below an hour, "%d:%02d:%02d" from an hour on; the fraction is dropped and a
// negative or non-finite count reads as 0.
std::string countdownText(double seconds);

// The text upper-cased as a whole (any script: a German "März" gives "MÄRZ").
std::string upperCased(std::string_view text);

// The chime cell: "None" for "No chime", else the label without any " chime".
std::string chimeCellText(const std::string& chimeLabel);

// A row's status badge (before upper-casing) and its lamp.
struct RowBadge {
    std::string text;
    bool lit = false;
    bool onAir = false; // the on-air lamp instead of a lamp and a text
    bool faded = false;
    bool highlighted = false;
};
RowBadge badgeOf(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar);

} // namespace orvane

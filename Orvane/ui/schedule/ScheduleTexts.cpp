/*
 * Turns chime labels and timeline rows into short display strings. badgeOf() maps a row's status
 * to a text and lamp flags, taking the played time from the calendar and the countdown from
 * countdownText(). No function here keeps state between calls.
 */
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include "Orvane/model/schedule/Calendar.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>

namespace orvane {

std::string countdownText(double seconds)
{
    // The finite and sign tests come before the cast, because turning NaN or infinity into an
    // integer is undefined.
    const auto whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0LL;
    if (whole < 3600)
        return fmt::format("{:02d}:{:02d}", whole / 60, whole % 60);
    // 3725 seconds gives 1 hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05".
    return fmt::format("{}:{:02d}:{:02d}", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string upperCased(std::string_view text)
{
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language; under Turkish rules "i"
    // would become a dotted capital.
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    return unicode.toUTF8String(out);
}

std::string chimeCellText(const std::string& chimeLabel)
{
    // Tested before the loop, which would cut this label down to "No".
    if (chimeLabel == "No chime")
        return "None";
    std::string out;
    constexpr std::string_view kWord = " chime";
    for (std::size_t i = 0; i < chimeLabel.size();) {
        if (chimeLabel.compare(i, kWord.size(), kWord) == 0) {
            i += kWord.size();
        } else {
            out += chimeLabel[i++];
        }
    }
    return out;
}

RowBadge badgeOf(const ScheduleTimeline::Row& row, TimePoint now, const Calendar& calendar)
{
    using ScheduleTimeline::StatusKind;
    RowBadge badge;
    switch (row.status.kind) {
    case StatusKind::played:
        badge.text = "played " + calendar.formatSkeleton(row.status.playedAt, "jmmss");
        badge.lit = true;
        break;
    case StatusKind::skippedLate:
        badge.text = "skipped \u00b7 late";
        badge.lit = true;
        break;
    case StatusKind::skippedHeld:
        badge.text = "skipped \u00b7 held";
        badge.lit = true;
        break;
    case StatusKind::failed:
        badge.text = "failed";
        badge.lit = true;
        break;
    case StatusKind::playing:
        badge.text = "NOW PLAYING";
        badge.lit = true;
        badge.onAir = true;
        badge.highlighted = true;
        break;
    case StatusKind::next:
        // A row whose time has just passed reads T-00:00, since countdownText() takes a negative
        // span as 0.
        badge.text = "next \u00b7 T-" + countdownText(std::chrono::duration<double>(row.at - now).count());
        badge.lit = true;
        badge.highlighted = true;
        break;
    case StatusKind::upcoming:
        badge.text = row.overlaps ? "queued \u00b7 overlaps" : "queued";
        break;
    case StatusKind::missed:
        badge.text = "missed \u00b7 standby";
        break;
    case StatusKind::disabled:
        badge.text = "disabled";
        break;
    }
    // Fading is separate from the lamp: a played row is both lit and faded, a queued one neither.
    badge.faded = row.status.kind != StatusKind::playing && row.status.kind != StatusKind::next &&
        row.status.kind != StatusKind::upcoming;
    return badge;
}

} // namespace orvane

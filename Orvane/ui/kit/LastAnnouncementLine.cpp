/*
 * Builds the line by joining an optional mark, the time, the title and the outcome; the shorter
 * overload only supplies the current calendar.
 */
#include "Orvane/ui/kit/LastAnnouncementLine.h"

#include "Orvane/model/schedule/Calendar.h"

#include <QString>

namespace orvane {

namespace {
std::string upper(std::string_view text)
{
    // Goes through QString because the text is UTF-8: changing case byte by byte would miss
    // letters such as "é".
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper().toStdString();
}
} // namespace

std::string lastAnnouncementTime(TimePoint started, const Calendar& calendar)
{
    return calendar.formatSkeleton(started, "jmm");
}

std::string lastAnnouncementLine(std::string_view title, TimePoint started, PlayOutcome outcome,
                                 const Calendar& calendar)
{
    std::string line;
    // Lists the outcomes that are not flagged, so one added to the enum later is flagged until it
    // is named here.
    const bool flagged =
        outcome != PlayOutcome::playing && outcome != PlayOutcome::played && outcome != PlayOutcome::stopped;
    if (flagged)
        line += "! ";
    line += "LAST ";
    line += lastAnnouncementTime(started, calendar);
    line += " ";
    line += upper(title);
    line += " \u00B7 ";
    line += upper(displayName(outcome));
    return line;
}

std::string lastAnnouncementLine(std::string_view title, TimePoint started, PlayOutcome outcome)
{
    return lastAnnouncementLine(title, started, outcome, Calendar::current());
}

} // namespace orvane

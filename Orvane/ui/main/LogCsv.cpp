/*
 * Builds the exported log as text: csvText writes the header and one line per row, with
 * internetDateTime for the first column and field quoting the other four.
 */
#include "Orvane/ui/main/LogCsv.h"

#include <QDateTime>

#include <fmt/format.h>

#include <chrono>

namespace orvane::LogCsv {

std::string internetDateTime(TimePoint at, const QTimeZone& zone)
{
    // Floor rounds towards the earlier second before 1970 too: -0.5 s becomes -1, not 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, zone);
    const QDate d = local.date();
    const QTime t = local.time();
    const int offset = local.offsetFromUtc();
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.year(), d.month(), d.day(), t.hour(),
                                   t.minute(), t.second());
    if (offset == 0)
        return text + "Z";
    // The sign is written apart so that the divisions work on a positive number: -12600 s gives 3
    // hours and 30 minutes, "-03:30".
    const int magnitude = offset < 0 ? -offset : offset;
    return text + fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
}

std::string field(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    // For example, a "b" becomes "a ""b""" with the outer quotes.
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvText(const std::vector<LogRow>& rows, const QTimeZone& zone)
{
    std::string out(kHeader);
    out += '\n';
    for (const auto& row : rows) {
        // The mark depends on parentID alone, so a step stays recognisable even when its
        // sequence's row is not beside it.
        const std::string event = row.parentID ? std::string(kStepPrefix) + row.event : row.event;
        out += internetDateTime(row.at, zone);
        for (const std::string* part : {&event, &row.trigger, &row.outcome, &row.detail}) {
            out += ',';
            out += field(*part);
        }
        out += '\n';
    }
    return out;
}

std::string suggestedFileName(const CalendarDay& day)
{
    return fmt::format("Orvane log {:04}-{:02}-{:02}.csv", day.year, day.month, day.day);
}

} // namespace orvane::LogCsv

/*
 * Writes the check as plain text for pasting elsewhere: a head, the numbered lines and the latest
 * log rows. The rows are gathered by a separate call and passed in, so composing the text touches
 * no store. Times of the rows follow the calendar's time zone.
 */
#include "Orvane/ui/main/PreShowReport.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace orvane::PreShowReport {

namespace {

constexpr std::size_t kRows = 10;

// Fetches at most ten of one kind, newest first. A failed fetch gives an empty list, so the report
// can still be made without those rows.
template <typename E> std::vector<Live<E>> newest(LibraryStore& store)
{
    auto found = store.context().fetch<E>(FetchRequest{{}, {SortKey{"at", false}}, kRows});
    return found ? std::move(*found) : std::vector<Live<E>>{};
}

QString timeOfDay(TimePoint at, const QTimeZone& zone)
{
    // Rounds down to whole seconds, so 12.9 s gives 12 and a time half a second before the epoch
    // gives -1 instead of 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
    return QDateTime::fromSecsSinceEpoch(seconds, zone).time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

QString versionText(const std::optional<QString>& shortVersion, const std::optional<QString>& build)
{
    // Each part is marked on its own: a known version without a build keeps its number and shows
    // "(?)" after it.
    const auto orMark = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("?"); };
    return orMark(shortVersion) + " (" + orMark(build) + ")";
}

QString hostName(const std::optional<QString>& name)
{
    // An empty name is treated like a missing one.
    return name && !name->isEmpty() ? *name : QStringLiteral("this computer");
}

std::vector<LogRow> recentRows(LibraryStore& store)
{
    std::vector<LogRow> rows;
    for (const auto& p : newest<PlaybackEvent>(store))
        rows.push_back(LogRow::fromPlayback(*p));
    for (const auto& s : newest<SystemEvent>(store))
        rows.push_back(LogRow::fromSystem(*s));
    // Ten of each kind are enough, since the ten newest overall cannot hold more than ten of
    // either. With 10 plays and 4 system events, 14 rows are sorted and the 4 oldest dropped. The
    // stable sort keeps a play ahead of a system event of the same time.
    std::stable_sort(rows.begin(), rows.end(), [](const LogRow& a, const LogRow& b) { return a.at > b.at; });
    if (rows.size() > kRows)
        rows.resize(kRows);
    return rows;
}

QString reportText(const std::vector<PreShowItem>& items, const PreShowCheck::State& state,
                   const std::vector<LogRow>& rows, const QString& version, const QString& host, TimePoint time,
                   const Calendar& calendar)
{
    QTimeZone zone(QByteArray::fromStdString(calendar.timeZoneId()));
    // An unknown zone id falls back to UTC so that the row times can still be written.
    if (!zone.isValid())
        zone = QTimeZone::utc();
    QStringList lines;
    lines << QStringLiteral("Orvane \u00B7 Pre-Show Check report");
    lines << qs(calendar.formatSkeleton(time, "yMMMdjmmss")) + " \u00B7 " + host + " \u00B7 version " + version;
    lines << QStringLiteral("State: ") + (state.isLive ? "LIVE" : "STANDBY") + (state.isHeld ? " \u00B7 HOLD" : "");
    lines << QString();
    int number = 0;
    // Numbers follow the order of the list passed in, starting at 1.
    for (const auto& item : items)
        lines << QString::number(++number) + ". " + PreShowCheck::reportWord(item.status) + " \u00B7 " + item.title +
                ": " + item.detail;
    lines << QString();
    if (rows.empty())
        lines << QStringLiteral("Log: nothing yet");
    else
        lines << "Last " + QString::number(rows.size()) + " Log rows:";
    for (const auto& row : rows) {
        QString line = "  " + timeOfDay(row.at, zone) + "  " + qs(row.event) + " \u00B7 " + qs(row.trigger) +
            " \u00B7 " + qs(row.outcome);
        // Without a detail the separator is left out too, so the line does not end in a stray dot.
        if (!row.detail.empty())
            line += " \u00B7 " + qs(row.detail);
        lines << line;
    }
    return lines.join('\n');
}

} // namespace orvane::PreShowReport

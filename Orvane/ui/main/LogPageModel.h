#pragma once
// The Log page's logic: one day's rows of the store with filter, search and focus, the jump to
// a play asked for by another view, the empty-state text and the CSV export. Qt Core only; the
// widget page reads it. Main thread.

// <QObject> first: moc cannot parse <concepts> (through Calendar.h) without it.
#include <QObject>

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/LogDayList.h"

#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace orvane {

class AppLog;
class LibraryStore;

// The least the page needs of the application object: its one-shot focus request.
class LogFocusSource {
public:
    virtual ~LogFocusSource() = default;
    virtual std::optional<QUuid> logFocus() const = 0;
    virtual void setLogFocus(std::optional<QUuid> id) = 0;
};

// The shell's save panel and alert.
class LogExportDialogs {
public:
    virtual ~LogExportDialogs() = default;
    // The file chosen in a save panel for comma-separated text proposing `suggestedName`;
    // nothing when cancelled.
    virtual std::optional<std::filesystem::path> askSaveFile(const QString& suggestedName) = 0;
    virtual void showAlert(const QString& title, const QString& message) = 0;
};

class LogPageModel : public QObject {
    Q_OBJECT

public:
    // Starts at today, "All events", an empty search and no focus.
    LogPageModel(LibraryStore& store, Calendar calendar, const Clock& clock, QObject* parent = nullptr);
    ~LogPageModel() override;

    const CalendarDay& day() const { return day_; }
    LogFilter filter() const { return filter_; }
    const QString& search() const { return search_; }
    const std::optional<QUuid>& focus() const { return focus_; }
    const Calendar& calendar() const { return calendar_; }

    void setDay(const CalendarDay& day);
    void setFilter(LogFilter filter);
    void setSearch(const QString& search);

    // The finished list (merged, newest first, filtered, searched, nested).
    const std::vector<LogRow>& rows() const { return rows_; }
    // The empty state's description ("No events match "x"." or "No events on <date>.").
    QString emptyDescription() const;

    // Takes a pending focus request once: the day of that play, "All events", no search.
    void takeLogFocus(LogFocusSource& source);

    // Save panel, then the rows shown, oldest first, written whole or not at all. A failed
    // write is reported through an alert and, when given, the operator log.
    void exportCSV(LogExportDialogs& dialogs, AppLog* log = nullptr);
    // The time zone the CSV times are written in.
    void setExportTimeZone(const QTimeZone& zone) { zone_ = zone; }

signals:
    void rowsChanged();
    // The day or the focus changed: the list is built anew, its selection cleared, its scroll
    // reset (then scrolled to the focus).
    void listIdentityChanged();

private:
    void refetch();
    void rebuild();

    LibraryStore& store_;
    Calendar calendar_;
    QTimeZone zone_;
    CalendarDay day_;
    LogFilter filter_ = LogFilter::all;
    QString search_;
    std::optional<QUuid> focus_;
    LogDayList::DayEvents events_;
    std::vector<LogRow> rows_;
    std::uint64_t observer_ = 0;
};

} // namespace orvane

/*
 * Holds one day's log and keeps its rows in step with the store, the filter and the search.
 * refetch reads the day's events into events_, and rebuild derives rows_ from them and emits
 * rowsChanged. A new day or a store save needs the first; a new filter or search needs just the
 * second. The export works from the rows as they stand.
 */
#include "Orvane/ui/main/LogPageModel.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/main/LogCsv.h"

namespace orvane {

// The argument is moved from, so zone_ and day_ read the member calendar_, which must be declared
// before both in the class.
LogPageModel::LogPageModel(LibraryStore& store, Calendar calendar, const Clock& clock, QObject* parent)
    : QObject(parent),
      store_(store),
      calendar_(std::move(calendar)),
      zone_(QByteArray::fromStdString(calendar_.timeZoneId())),
      day_(calendar_.dayOf(clock.now()).value_or(CalendarDay{}))
{
    if (!zone_.isValid())
        zone_ = QTimeZone::utc();
    // The observer captures this, so the destructor has to remove it before the model goes.
    observer_ = store_.addSaveObserver([this] { refetch(); });
    refetch();
}

LogPageModel::~LogPageModel()
{
    store_.removeSaveObserver(observer_);
}

void LogPageModel::setDay(const CalendarDay& day)
{
    if (day == day_)
        return;
    day_ = day;
    // Sent before the refetch: listeners learn that another list is coming while rows_ still holds
    // the old day.
    emit listIdentityChanged();
    refetch();
}

void LogPageModel::setFilter(LogFilter filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    rebuild();
}

void LogPageModel::setSearch(const QString& search)
{
    if (search == search_)
        return;
    search_ = search;
    rebuild();
}

void LogPageModel::refetch()
{
    const auto range = LogDayList::dayRange(calendar_, day_);
    // A day whose start or end cannot be found shows as empty, not with the previous day's events.
    events_ = range ? LogDayList::fetchDay(store_, *range) : LogDayList::DayEvents{};
    rebuild();
}

void LogPageModel::rebuild()
{
    rows_ = LogDayList::rows(events_, filter_, search_);
    emit rowsChanged();
}

QString LogPageModel::emptyDescription() const
{
    if (!search_.isEmpty())
        return QStringLiteral("No events match \"%1\".").arg(search_);
    const auto start = calendar_.startOfDay(day_);
    const std::string date = start ? calendar_.formatSkeleton(*start, "yMMMMEEEEd") : std::string();
    return QStringLiteral("No events on %1.").arg(QString::fromStdString(date));
}

void LogPageModel::takeLogFocus(LogFocusSource& source)
{
    const auto requested = source.logFocus();
    if (!requested)
        return;
    // Cleared before the lookup, so a request is used up even when its play is not found.
    source.setLogFocus(std::nullopt);

    std::optional<CalendarDay> playDay;
    const FetchRequest request{{Condition{"id", *requested}}, {}, 1};
    if (auto found = store_.context().fetch<PlaybackEvent>(request); found && !found->empty())
        playDay = calendar_.dayOf(found->front()->at);

    // Compared before day_ and focus_ are overwritten. Asking again for the same play on the day
    // already shown gives false, and the list is only refetched.
    const bool identityChanges = (playDay && *playDay != day_) || focus_ != requested;
    if (playDay)
        day_ = *playDay;
    // Reset so that neither the filter nor the search can hide the requested row. The fields are
    // set directly, not through the setters, which would each rebuild the rows before the refetch
    // does.
    filter_ = LogFilter::all;
    search_.clear();
    focus_ = requested;
    if (identityChanges)
        emit listIdentityChanged();
    refetch();
}

void LogPageModel::exportCSV(LogExportDialogs& dialogs, AppLog* log)
{
    const auto file = dialogs.askSaveFile(QString::fromStdString(LogCsv::suggestedFileName(day_)));
    if (!file || file->empty())
        return;
    // rows_ is already filtered and searched, so the file holds what the list shows, sorted by
    // time instead of nested.
    const std::string text = LogCsv::csvText(LogDayList::oldestFirst(rows_), zone_);
    // The folder the operator chose must still be there: an export makes no folders of its own.
    std::error_code missing;
    // A bare file name has no parent path and skips the folder test.
    const auto written = file->has_parent_path() && !std::filesystem::is_directory(file->parent_path(), missing)
        ? std::expected<void, std::string>(
              std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory).message()))
        : writeFileAtomically(*file, text);
    if (written)
        return;
    const QString name = QString::fromStdString(file->filename().string());
    dialogs.showAlert(QStringLiteral("Log not exported"),
                      QStringLiteral("“%1” could not be written: %2. Nothing was changed there.")
                          .arg(name, QString::fromStdString(written.error())));
    if (log)
        log->add("Log CSV export failed: " + file->string() + ": " + written.error());
}

} // namespace orvane

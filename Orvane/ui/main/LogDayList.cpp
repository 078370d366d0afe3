#include "Orvane/ui/main/LogDayList.h"

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/LibraryStore.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvane::LogDayList {

std::optional<DayRange> dayRange(const Calendar& calendar, const CalendarDay& day)
{
    const auto start = calendar.startOfDay(day);
    const auto end = calendar.startOfDay(Calendar::addingDays(day, 1));
    if (!start || !end)
        return std::nullopt;
    return DayRange{*start, *end};
}

namespace {

// The rows of the day, newest first.
template <typename E> std::vector<E> fetchBetween(LibraryStore& store, const DayRange& range)
{
    const FetchRequest request{
        {Condition{"at", range.start, Comparison::greaterOrEqual}, Condition{"at", range.end, Comparison::less}},
        {SortKey{"at", false}},
        {}};
    auto found = store.context().fetch<E>(request);
    std::vector<E> out;
    if (!found)
        return out;
    out.reserve(found->size());
    for (const auto& row : *found)
        out.push_back(*row);
    return out;
}

} // namespace

DayEvents fetchDay(LibraryStore& store, const DayRange& range)
{
    return DayEvents{fetchBetween<PlaybackEvent>(store, range), fetchBetween<SystemEvent>(store, range)};
}

std::vector<LogRow> rows(const DayEvents& events, LogFilter filter, const QString& search)
{
    std::vector<LogRow> all;
    all.reserve(events.plays.size() + events.systems.size());
    for (const auto& p : events.plays)
        all.push_back(LogRow::fromPlayback(p));
    for (const auto& s : events.systems)
        all.push_back(LogRow::fromSystem(s));
    std::stable_sort(all.begin(), all.end(), [](const LogRow& a, const LogRow& b) { return a.at > b.at; });

    std::vector<LogRow> kept;
    for (auto& row : all) {
        if (!keeps(filter, row))
            continue;
        if (!search.isEmpty()) {
            const QString text = QString::fromStdString(row.event + " " + row.trigger + " " + row.detail);
            if (!text.contains(search, Qt::CaseInsensitive))
                continue;
        }
        kept.push_back(std::move(row));
    }
    return nestChildren(kept);
}

std::vector<LogRow> nestChildren(const std::vector<LogRow>& rows)
{
    std::set<QUuid> ids;
    for (const auto& row : rows)
        ids.insert(row.id);
    // A row stands at the top level unless its parent is another row of the list. Steps nest
    // only under a top-level row, so a corrupt chain or loop of parents loses no row: such a
    // row keeps its own place, as an orphan does.
    const auto hasParentInList = [&](const LogRow& row) {
        return row.parentID && *row.parentID != row.id && ids.contains(*row.parentID);
    };
    std::set<QUuid> topLevel;
    for (const auto& row : rows)
        if (!hasParentInList(row))
            topLevel.insert(row.id);
    std::map<QUuid, std::vector<const LogRow*>> children;
    for (const auto& row : rows)
        if (hasParentInList(row) && topLevel.contains(*row.parentID))
            children[*row.parentID].push_back(&row);

    std::vector<LogRow> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        if (hasParentInList(row) && topLevel.contains(*row.parentID))
            continue;
        out.push_back(row);
        // Taken once: a second row with the same id (ids are not unique) gets no copies.
        const auto found = children.find(row.id);
        if (found == children.end())
            continue;
        auto steps = std::move(found->second);
        children.erase(found);
        std::stable_sort(steps.begin(), steps.end(), [](const LogRow* a, const LogRow* b) { return a->at < b->at; });
        for (const LogRow* step : steps)
            out.push_back(*step);
    }
    return out;
}

std::vector<LogRow> oldestFirst(std::vector<LogRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const LogRow& a, const LogRow& b) { return a.at < b.at; });
    return rows;
}

} // namespace orvane::LogDayList

/*
 * Writes plays and system events into a real store at New York wall times, so log tests read back
 * what was truly saved. Tests derive from the fixture, turn a wall time into an instant and pass
 * it to a logging helper, which inserts, saves and returns the new id. That id can then serve as
 * the parent of a later play. A free function reduces rows to their titles for comparing order.
 */
#pragma once
// A real library store in a New York calendar with helpers that log plays and system events at
// wall times, for the log page tests.

#include "model/LibraryFixture.h"

#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/LogRow.h"

namespace orvane::testing {

class LogStoreFixture : public LibraryFixture {
protected:
    Calendar ny{"America/New_York", "en_US"};

    TimePoint at(int year, int month, int day, int hour, int minute, int second = 0) const
    {
        // The optional is dereferenced unchecked, so the wall time must resolve to an instant.
        // Seconds are added afterwards as elapsed time.
        return *ny.instantOf(CalendarDay{year, month, day}, hour, minute) + std::chrono::seconds(second);
    }
    // Wall times of the fixture's day, 2026-06-13.
    TimePoint june13(int hour, int minute, int second = 0) const { return at(2026, 6, 13, hour, minute, second); }

    QUuid logPlay(TimePoint when, std::string title, std::string outcome = "played",
                  std::optional<QUuid> parent = std::nullopt, std::string detail = {}, std::string trigger = "schedule")
    {
        PlaybackEvent e;
        e.id = QUuid::createUuid();
        e.at = when;
        e.announcementTitle = std::move(title);
        e.triggerRaw = std::move(trigger);
        e.outcomeRaw = std::move(outcome);
        e.detail = std::move(detail);
        e.parentID = parent;
        store->context().insert(e);
        // Saved after every event, so a page already open on the store can pick up the change
        // without further calls.
        EXPECT_TRUE(store->save());
        return e.id;
    }
    QUuid logSystem(TimePoint when, std::string title, std::string outcome = "ok", std::string source = "System",
                    std::string detail = {})
    {
        const SystemEvent e{QUuid::createUuid(), when, std::move(title), std::move(outcome), std::move(source),
                            std::move(detail)};
        store->context().insert(e);
        EXPECT_TRUE(store->save());
        return e.id;
    }
};

inline std::vector<std::string> titles(const std::vector<LogRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.event);
    return out;
}

} // namespace orvane::testing

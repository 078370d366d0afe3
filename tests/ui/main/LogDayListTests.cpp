// One day's log list from a real store file: the day's bounds across a clock change, the merge
// and order, filter, search and nesting, the focus jump, the empty-state text and the refresh.

#include "LogTestSupport.h"

#include "Orvane/ui/main/LogDayList.h"
#include "Orvane/ui/main/LogPageModel.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::testing;
using Strings = std::vector<std::string>;

namespace {

class LogDayListTest : public LogStoreFixture {
protected:
    std::vector<LogRow> dayRows(const CalendarDay& day, LogFilter filter = LogFilter::all, const QString& search = {})
    {
        const auto range = LogDayList::dayRange(ny, day);
        EXPECT_TRUE(range);
        return LogDayList::rows(LogDayList::fetchDay(*store, *range), filter, search);
    }
};

struct FakeFocus final : LogFocusSource {
    std::optional<QUuid> value;
    std::optional<QUuid> logFocus() const override { return value; }
    void setLogFocus(std::optional<QUuid> id) override { value = id; }
};

} // namespace

TEST_F(LogDayListTest, DayRunsFromOneLocalMidnightToTheNextAcrossClockChanges)
{
    struct Case {
        CalendarDay day;
        int hours;
    };
    for (const Case& c : {Case{{2026, 3, 8}, 23}, Case{{2026, 11, 1}, 25}, Case{{2026, 6, 13}, 24}}) {
        SCOPED_TRACE(c.day.month);
        const auto range = LogDayList::dayRange(ny, c.day);
        ASSERT_TRUE(range);
        EXPECT_EQ(range->end - range->start, std::chrono::hours(c.hours));
    }

    // The spring-forward day: its first and last second belong to it, the next midnight not.
    logPlay(at(2026, 3, 7, 23, 59, 59), "day before");
    logPlay(at(2026, 3, 8, 0, 0), "first second");
    logPlay(at(2026, 3, 8, 3, 30), "after the change");
    logSystem(at(2026, 3, 8, 23, 59, 59), "last second");
    logPlay(at(2026, 3, 9, 0, 0), "next day");
    EXPECT_EQ(titles(dayRows({2026, 3, 8})), (Strings{"last second", "after the change", "first second"}));
    EXPECT_EQ(titles(dayRows({2026, 3, 7})), (Strings{"day before"}));
    EXPECT_TRUE(dayRows({2026, 3, 10}).empty());
}

TEST_F(LogDayListTest, MergesNewestFirstWithPlaysBeforeSystemEventsAtOneInstant)
{
    logSystem(june13(9, 0), "system same instant");
    logPlay(june13(9, 0), "play same instant");
    logPlay(june13(8, 0), "early play");
    logSystem(june13(10, 0), "late system");
    EXPECT_EQ(titles(dayRows({2026, 6, 13})),
              (Strings{"late system", "play same instant", "system same instant", "early play"}));
}

TEST_F(LogDayListTest, NestsStepsOldestFirstUnderTheirSequenceAndKeepsOrphansInPlace)
{
    const QUuid yesterdaySequence = logPlay(at(2026, 6, 12, 23, 59), "yesterday's sequence");
    logPlay(june13(0, 1), "step after midnight", "played", yesterdaySequence);
    const QUuid sequence = logPlay(june13(10, 0), "Welcome sequence");
    logPlay(june13(10, 0, 5), "step 1", "played", sequence);
    logSystem(june13(10, 0, 7), "Mic on", "ok", "Operator");
    logPlay(june13(10, 0, 9), "step 2", "failedEngine", sequence, "engine stopped");
    logPlay(june13(10, 0, 20), "step 3", "played", sequence);
    logPlay(june13(11, 0), "Raffle");

    EXPECT_EQ(titles(dayRows({2026, 6, 13})),
              (Strings{"Raffle", "Mic on", "Welcome sequence", "step 1", "step 2", "step 3", "step after midnight"}));
    // A search that finds one step but not its sequence shows the step unnested at its time.
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::all, "STEP 2")), (Strings{"step 2"}));
    // "Problems" keeps the failed step; its sequence row is filtered out.
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::problems)), (Strings{"step 2"}));
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::system)), (Strings{"Mic on"}));
    const auto nested = dayRows({2026, 6, 13});
    EXPECT_EQ(nested[3].parentID, sequence);
    EXPECT_EQ(nested[6].parentID, yesterdaySequence);
}

TEST(LogNesting, CorruptParentLinksLoseNoRow)
{
    const auto row = [](const char* title, int second, const QUuid& id, std::optional<QUuid> parent) {
        LogRow r;
        r.id = id;
        r.at = TimePoint(std::chrono::seconds(second));
        r.event = title;
        r.parentID = parent;
        return r;
    };
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
    // b and c name each other; d names itself; a is a plain row.
    const std::vector<LogRow> rows{row("a", 4, a, {}), row("b", 3, b, c), row("c", 2, c, b), row("d", 1, d, d)};
    EXPECT_EQ(titles(LogDayList::nestChildren(rows)), (Strings{"a", "b", "c", "d"}));
}

TEST_F(LogDayListTest, SearchIgnoresCaseAndLooksAtEventTriggerAndDetailOnly)
{
    logPlay(june13(9, 0), "Doors open", "played", std::nullopt, "", "remote");
    logPlay(june13(9, 5), "Raffle", "failedFileMissing", std::nullopt, "file gone");
    logSystem(june13(9, 10), "Go Live", "failed", "Operator", "the failed device");
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::all, "REMOTE")), (Strings{"Doors open"}));
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::all, "failed")), (Strings{"Go Live"}));
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::all, "file gone ")), (Strings{}));
    EXPECT_EQ(titles(dayRows({2026, 6, 13}, LogFilter::announcements, "o")), (Strings{"Raffle", "Doors open"}));
}

TEST_F(LogDayListTest, PageTakesTheFocusOnceAndRefreshesWhenTheStoreChanges)
{
    clock.set(june13(12, 0));
    const QUuid earlier = logPlay(at(2026, 6, 10, 18, 30), "Old play");
    const QUuid systemID = logSystem(at(2026, 6, 9, 8, 0), "Old system");
    LogPageModel page(*store, ny, clock);
    EXPECT_EQ(page.day(), (CalendarDay{2026, 6, 13}));
    EXPECT_TRUE(page.rows().empty());
    EXPECT_EQ(page.emptyDescription(), "No events on Saturday, June 13, 2026.");

    QSignalSpy rebuilt(&page, &LogPageModel::listIdentityChanged);
    page.setFilter(LogFilter::problems);
    page.setSearch("zzz");
    EXPECT_EQ(page.emptyDescription(), "No events match \"zzz\".");
    FakeFocus focus;
    focus.value = earlier;
    page.takeLogFocus(focus);
    EXPECT_EQ(focus.value, std::nullopt);
    EXPECT_EQ(page.day(), (CalendarDay{2026, 6, 10}));
    EXPECT_EQ(page.filter(), LogFilter::all);
    EXPECT_TRUE(page.search().isEmpty());
    EXPECT_EQ(page.focus(), earlier);
    EXPECT_EQ(titles(page.rows()), (Strings{"Old play"}));
    EXPECT_EQ(rebuilt.count(), 1);

    // The same play again after a new search: filter and search reset, the list is kept.
    page.setSearch("nothing");
    focus.value = earlier;
    page.takeLogFocus(focus);
    EXPECT_TRUE(page.search().isEmpty());
    EXPECT_EQ(rebuilt.count(), 1);

    // A system event id never changes the day; no request does nothing.
    focus.value = systemID;
    page.takeLogFocus(focus);
    EXPECT_EQ(page.day(), (CalendarDay{2026, 6, 10}));
    EXPECT_EQ(page.focus(), systemID);
    page.takeLogFocus(focus);
    EXPECT_EQ(page.focus(), systemID);

    // A new event of the shown day appears without any action.
    QSignalSpy changed(&page, &LogPageModel::rowsChanged);
    logSystem(at(2026, 6, 10, 20, 0), "Later system");
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(titles(page.rows()), (Strings{"Later system", "Old play"}));
}

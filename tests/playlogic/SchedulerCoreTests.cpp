// What the schedule decides for the occurrences due since the last look: play, late, held;
// the per-cue limit after a long gap; and the next fire over all cues.

#include "Orvane/playlogic/SchedulerCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono;
using Decision = SchedulerCore::Decision;
using CueState = SchedulerCore::CueState;

// 2025-06-07 00:00 UTC plus a time of day.
TimePoint day(hours h, minutes m = minutes{0}, nanoseconds rest = nanoseconds{0})
{
    return TimePoint(sys_days{year{2025} / June / 7}) + h + m + duration_cast<TimePoint::duration>(rest);
}

const Calendar& utc()
{
    static const Calendar calendar("UTC", "en_US");
    return calendar;
}

CueState onceAt(TimePoint at, std::optional<TimePoint> lastFiredAt = std::nullopt)
{
    return {QUuid::createUuid(), Recurrence::once(at), true, lastFiredAt};
}

// Every minute, all day, from the day before.
CueState everyMinute()
{
    return {QUuid::createUuid(), Recurrence::interval(1, {0, 0}, {0, 0}, std::nullopt, day(-24h)), true, {}};
}

double seconds(nanoseconds n)
{
    return duration<double>(n).count();
}

TEST(SchedulerCore, LatenessAtTheToleranceBoundary)
{
    const TimePoint at = day(9h);
    struct Case {
        std::string what;
        nanoseconds evaluatedAfter; // `to` - occurrence
        bool held;
        std::optional<Decision> expected; // with the cue's id filled in below
    };
    const QUuid placeholder;
    const std::vector<Case> cases{
        {"on time", 0s, false, Decision{Decision::Play{placeholder, at}}},
        {"exactly the tolerance old", 90s, false, Decision{Decision::Play{placeholder, at}}},
        {"a millisecond past it", 90001ms, false, Decision{Decision::SkipLate{placeholder, at, 90.001}}},
        {"an hour late", 1h, false, Decision{Decision::SkipLate{placeholder, at, 3600}}},
        {"half a millisecond ahead counts as due", -500us, false, Decision{Decision::Play{placeholder, at}}},
        {"a millisecond ahead waits for the next look", -1ms, false, std::nullopt},
        {"held: on time", 0s, true, Decision{Decision::SkipHeld{placeholder, at}}},
        {"held: hours late is still held, not late", 5h, true, Decision{Decision::SkipHeld{placeholder, at}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CueState cue = onceAt(at);
        const std::vector<CueState> cues{cue};
        const auto result = SchedulerCore{}.decisions(cues, at - 10min, at + c.evaluatedAfter, c.held, utc());
        if (!c.expected) {
            EXPECT_TRUE(result.empty());
            continue;
        }
        ASSERT_EQ(result.size(), 1u);
        Decision expected = *c.expected;
        std::visit([&](auto& d) { d.cue = cue.id; }, expected.value);
        if (auto* late = std::get_if<Decision::SkipLate>(&expected.value)) {
            const auto* got = std::get_if<Decision::SkipLate>(&result[0].value);
            ASSERT_NE(got, nullptr);
            EXPECT_DOUBLE_EQ(got->lateBy, late->lateBy);
            late->lateBy = got->lateBy;
        }
        EXPECT_EQ(result[0], expected);
        EXPECT_EQ(result[0].date(), at);
        EXPECT_EQ(result[0].cue(), cue.id);
    }
}

TEST(SchedulerCore, ToleranceIsReadAtEachCall)
{
    const TimePoint at = day(9h);
    const std::vector<CueState> cues{onceAt(at)};
    SchedulerCore core;
    core.lateTolerance = 15;
    EXPECT_TRUE(
        std::holds_alternative<Decision::SkipLate>(core.decisions(cues, at - 1s, at + 20s, false, utc())[0].value));
    core.lateTolerance = 600;
    EXPECT_TRUE(std::holds_alternative<Decision::Play>(core.decisions(cues, at - 1s, at + 20s, false, utc())[0].value));
}

TEST(SchedulerCore, WindowsOfTheCues)
{
    const TimePoint nine = day(9h);
    struct Case {
        std::string what;
        std::vector<CueState> cues;
        TimePoint from;
        TimePoint to;
        std::vector<TimePoint> due; // the decided occurrence dates, in order
    };
    CueState disabled = onceAt(nine);
    disabled.isEnabled = false;
    CueState firedLater = everyMinute();
    firedLater.lastFiredAt = nine + 10min;
    CueState firedAtFirst = everyMinute();
    firedAtFirst.lastFiredAt = nine + 1min;
    const std::vector<Case> cases{
        {"to equal to from", {onceAt(nine)}, nine, nine, {}},
        {"to before from", {onceAt(nine)}, nine, nine - 1min, {}},
        {"no cues", {}, nine - 1min, nine, {}},
        {"a disabled cue", {disabled}, nine - 1min, nine, {}},
        {"an occurrence at `from` is not due again", {onceAt(nine)}, nine, nine + 1min, {}},
        {"last fired after `to`", {firedLater}, nine, nine + 5min, {}},
        {"an occurrence at lastFiredAt is not decided again; the next one is",
         {firedAtFirst},
         nine,
         nine + 2min,
         {nine + 2min}},
        {"a lastFiredAt before `from` does not widen the window",
         {[&] {
             CueState c = everyMinute();
             c.lastFiredAt = nine - 1h;
             return c;
         }()},
         nine,
         nine + 2min,
         {nine + 1min, nine + 2min}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TimePoint> due;
        for (const Decision& d : SchedulerCore{}.decisions(c.cues, c.from, c.to, false, utc()))
            due.push_back(d.date());
        EXPECT_EQ(due, c.due);
    }
}

TEST(SchedulerCore, CuesDueTogetherKeepTheirOrder)
{
    const TimePoint nine = day(9h);
    const std::vector<CueState> cues{everyMinute(), onceAt(nine), onceAt(nine - 1min)};
    const auto result = SchedulerCore{}.decisions(cues, nine - 90s, nine, false, utc());
    std::vector<std::pair<QUuid, TimePoint>> order;
    for (const Decision& d : result)
        order.emplace_back(d.cue(), d.date());
    const std::vector<std::pair<QUuid, TimePoint>> expected{
        {cues[0].id, nine - 1min}, {cues[2].id, nine - 1min}, {cues[0].id, nine}, {cues[1].id, nine}};
    EXPECT_EQ(order, expected);
}

// Counts of each kind of decision of one cue, and its SkipRun if any.
struct Tally {
    std::size_t play = 0, late = 0, held = 0;
    std::vector<Decision::SkipRun> runs;
    std::vector<TimePoint> played;
    explicit Tally(const std::vector<Decision>& decisions)
    {
        for (const Decision& d : decisions) {
            if (auto* p = std::get_if<Decision::Play>(&d.value)) {
                ++play;
                played.push_back(p->at);
            } else if (std::holds_alternative<Decision::SkipLate>(d.value)) {
                ++late;
            } else if (std::holds_alternative<Decision::SkipHeld>(d.value)) {
                ++held;
            } else {
                runs.push_back(std::get<Decision::SkipRun>(d.value));
            }
        }
    }
};

TEST(SchedulerCore, SixHourGapWithAnEveryMinuteCue)
{
    // The computer slept from 06:00:20 to 12:00:20: 360 occurrences fell due.
    const std::vector<CueState> cues{everyMinute()};
    const TimePoint from = day(6h, 0min, 20s), to = day(12h, 0min, 20s);
    const auto result = SchedulerCore{}.decisions(cues, from, to, false, utc());
    ASSERT_EQ(result.size(), 360u);
    EXPECT_EQ(result.front().date(), day(6h, 1min));
    EXPECT_EQ(result.back().date(), day(12h));
    const Tally tally(result);
    EXPECT_EQ(tally.late, 358u);
    EXPECT_EQ(tally.played, (std::vector<TimePoint>{day(11h, 59min), day(12h)}));
    EXPECT_TRUE(tally.runs.empty());

    // The service records the last decision's date; the next look decides only what is new.
    std::vector<CueState> after = cues;
    after[0].lastFiredAt = result.back().date();
    const auto next = SchedulerCore{}.decisions(after, to, day(12h, 1min, 20s), false, utc());
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0], (Decision{Decision::Play{cues[0].id, day(12h, 1min)}}));
}

TEST(SchedulerCore, BeyondTheLimitTheRecentOnesStillPlayAndTheRestIsSummarised)
{
    // Ten hours asleep with an every-minute cue: 600 due, more than one look decides one by one.
    const std::vector<CueState> cues{everyMinute()};
    const TimePoint from = day(2h, 0min, 20s), to = day(12h, 0min, 20s);
    // The last summarised occurrence is the last one older than the tolerance (11:58:50).
    const TimePoint lastSummarised = day(11h, 58min);
    struct Case {
        std::string what;
        bool held;
        double tolerance;
        std::size_t late, heldCount, played;
        TimePoint runFrom, runThrough;
    };
    const std::vector<Case> cases{
        // 498 earliest one by one, the two within 90 s played, 02:01 + 498 min onwards summarised.
        {"late", false, 90, 498, 0, 2, day(10h, 19min), lastSummarised},
        {"held", true, 90, 0, 500, 0, day(10h, 19min), lastSummarised},
        // Every occurrence is within the tolerance: the latest 500 play, up to the one due now.
        {"a tolerance of half a day", false, 12 * 3600.0, 0, 0, 500, day(2h, 1min), day(3h, 40min)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchedulerCore core;
        core.lateTolerance = c.tolerance;
        const auto result = core.decisions(cues, from, to, c.held, utc());
        const Tally tally(result);
        EXPECT_EQ(tally.late, c.late);
        EXPECT_EQ(tally.held, c.heldCount);
        EXPECT_EQ(tally.play, c.played);
        ASSERT_EQ(tally.runs.size(), 1u);
        const auto& run = tally.runs[0];
        EXPECT_EQ(run.cue, cues[0].id);
        EXPECT_EQ(run.at, c.runFrom);
        EXPECT_EQ(run.through, c.runThrough);
        EXPECT_EQ(run.held, c.held);
        EXPECT_DOUBLE_EQ(run.lateBy, seconds(to - run.at));
        // Nothing is lost: dates ascend, every occurrence before the run is decided, and every
        // one after it up to now.
        EXPECT_TRUE(std::ranges::is_sorted(result, {}, &Decision::date));
        EXPECT_EQ(result.front().date(), day(2h, 1min));
        EXPECT_EQ(result.back().date(), day(12h));
        std::size_t before = 0, afterRun = 0;
        for (const Decision& d : result) {
            before += d.date() < run.at;
            afterRun += d.date() > run.through;
        }
        EXPECT_EQ(before, static_cast<std::size_t>((run.at - day(2h, 1min)) / 1min));
        EXPECT_EQ(afterRun, static_cast<std::size_t>((day(12h) - run.through) / 1min));
        if (!c.held) {
            EXPECT_EQ(tally.played.back(), day(12h));
        }
    }
}

TEST(SchedulerCore, ASummaryNeverReachesPastTheLook)
{
    // Ten hours asleep with an every-minute cue, looked at two seconds before a minute: the
    // occurrence just after the look is not due yet, whatever the tolerance says.
    const std::vector<CueState> cues{everyMinute()};
    const TimePoint from = day(1h, 59min, 58s), to = day(11h, 59min, 58s);
    for (const double tolerance : {0.0, -5.0, -3600.0}) {
        SCOPED_TRACE(tolerance);
        SchedulerCore core;
        core.lateTolerance = tolerance;
        const Tally tally(core.decisions(cues, from, to, false, utc()));
        EXPECT_EQ(tally.late, 500u);
        EXPECT_EQ(tally.play, 0u);
        ASSERT_EQ(tally.runs.size(), 1u);
        EXPECT_EQ(tally.runs[0].at, day(10h, 20min));
        EXPECT_EQ(tally.runs[0].through, day(11h, 59min));
    }
}

TEST(SchedulerCore, TheLimitIsPerCueAndStartsAboveFiveHundred)
{
    // Every-minute cues looked at 20 s past the minute: n occurrences due for a gap of n minutes.
    const TimePoint to = day(12h, 0min, 20s);
    struct Case {
        int due;
        std::size_t decisions;
        std::size_t runs;
    };
    for (const Case& c : {Case{500, 500, 0}, Case{501, 501, 1}}) {
        SCOPED_TRACE(c.due);
        const std::vector<CueState> cues{everyMinute(), everyMinute()};
        const auto result = SchedulerCore{}.decisions(cues, to - minutes(c.due), to, false, utc());
        EXPECT_EQ(result.size(), 2 * c.decisions);
        EXPECT_EQ(Tally(result).runs.size(), 2 * c.runs);
        EXPECT_EQ(Tally(result).played.size(), 4u);
    }
}

TEST(SchedulerCore, NextFire)
{
    const TimePoint nine = day(9h);
    CueState disabled = onceAt(nine + 1min);
    disabled.isEnabled = false;
    const CueState first = onceAt(nine + 5min), sameTime = onceAt(nine + 5min), later = onceAt(nine + 8min);
    CueState firedAhead = everyMinute();
    firedAhead.lastFiredAt = nine + 30min;
    struct Case {
        std::string what;
        std::vector<CueState> cues;
        std::optional<SchedulerCore::NextFire> expected;
    };
    const std::vector<Case> cases{
        {"no cues", {}, std::nullopt},
        {"a disabled cue never fires", {disabled, later}, SchedulerCore::NextFire{nine + 8min, later.id}},
        {"the earliest; on a tie the first in the list",
         {later, first, sameTime},
         SchedulerCore::NextFire{nine + 5min, first.id}},
        {"a search starts at a later lastFiredAt", {firedAhead}, SchedulerCore::NextFire{nine + 31min, firedAhead.id}},
        {"a past one-off has no next fire", {onceAt(nine - 1min)}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SchedulerCore{}.nextFire(c.cues, nine, utc()), c.expected) << c.what;
}

// A day of firings, one a minute, by a core that keeps its occurrences between firings and by a
// fresh core each time: the same decisions and the same next fire, while cues are edited,
// disabled, fire and the time zone changes; and the kept core works out only what changed.
TEST(SchedulerCore, KeptOccurrencesGiveTheSameAnswersAndSpareTheSearch)
{
    std::vector<CueState> cues;
    for (int i = 0; i < 60; ++i) {
        const std::int64_t minute = (i * 37) % 1440;
        const TimeOfDay time{minute / 60, minute % 60};
        if (i % 3 == 0)
            cues.push_back({QUuid::createUuid(), Recurrence::daily(time, day(-48h)), true, {}});
        else if (i % 3 == 1)
            cues.push_back({QUuid::createUuid(), Recurrence::weekly({1, 7}, time, day(-48h)), true, {}});
        else
            cues.push_back({QUuid::createUuid(),
                            Recurrence::interval(5 + i % 20, {8, i % 60}, {18, 0}, std::nullopt, day(-48h)),
                            true,
                            {}});
    }
    const Calendar newYork("America/New_York", "en_US");
    const SchedulerCore kept;
    std::size_t searchesBefore = 0;
    std::size_t overBudget = 0;
    for (int minute = 1; minute <= 24 * 60; ++minute) {
        const TimePoint to = day(0h, minutes(minute), 200ms), from = to - 1min;
        const Calendar& calendar = minute < 600 ? utc() : newYork;
        if (minute == 700)
            cues[3].recurrence = Recurrence::daily({11, 41}, day(-48h)); // edited: plays at 11:41 today
        if (minute == 800)
            cues[4].isEnabled = false;
        const auto expected = SchedulerCore{}.decisions(cues, from, to, minute % 100 == 0, calendar);
        ASSERT_EQ(kept.decisions(cues, from, to, minute % 100 == 0, calendar), expected) << minute;
        for (const Decision& d : expected)
            for (CueState& cue : cues)
                if (cue.id == d.cue())
                    cue.lastFiredAt = d.date();
        const auto next = SchedulerCore{}.nextFire(cues, to, calendar);
        ASSERT_EQ(kept.nextFire(cues, to, calendar), next) << minute;
        // Each cue that played is searched again (for its next play, and by nextFire); an edited
        // one twice more. A fresh core searches every cue twice, 120 times.
        const std::size_t budget = 2 * expected.size() + 2;
        if (minute > 1 && minute != 600 && kept.cache().searches() - searchesBefore > budget)
            ++overBudget;
        searchesBefore = kept.cache().searches();
    }
    EXPECT_EQ(overBudget, 0u);
}

} // namespace
} // namespace orvane

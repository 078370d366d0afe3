// The day timeline: occurrences of the day, the match window of logged plays at its edges,
// every status, the order and overlap flags, daylight-saving days and the row identifier.

#include "ui/schedule/NewYorkCalendar.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/schedule/ScheduleTimeline.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::ScheduleTimeline;
using namespace std::chrono_literals;

namespace {

using orvane::testing::kNewYork;
// A second zone with other change dates: in 2026 Berlin changes on March 29 and October 25, New
// York on March 8 and November 1.
const Calendar kBerlin("Europe/Berlin", "de_DE");
// 2026-06-01 00:00 in New York (04:00 UTC).
const TimePoint kDay = TimePoint(std::chrono::seconds(1780286400));
// Thirty days before kDay, so that the rules built with it are already running on the day under
// test.
const TimePoint kLongAgo = kDay - 24h * 30;

// Adds elapsed time to midnight, which equals the wall time because kDay has no clock change.
// Seconds may be negative or fractional, as the window tests need.
TimePoint at(int hour, int minute, double seconds = 0)
{
    return kDay + std::chrono::hours(hour) + std::chrono::minutes(minute) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
}

// Each call makes a new identifier. An event matches only through the cue's id, so a test must
// keep the cue it wants to refer to.
CueInfo cue(std::string title, Recurrence rule, bool enabled = true)
{
    return {QUuid::createUuid(), std::move(title), std::move(rule), enabled, "Two-tone"};
}

CueInfo dailyAt(std::string title, int hour, int minute, bool enabled = true)
{
    return cue(std::move(title), Recurrence::daily({hour, minute}, kLongAgo), enabled);
}

// Passes 05:00 rather than midnight as the moment, since rows must work out the day's bounds from
// any time within it. The separate now decides only the statuses.
std::vector<Row> rowsAt(const std::vector<CueInfo>& cues, const std::vector<EventInfo>& events, TimePoint now,
                        std::optional<NextFire> next = std::nullopt, const Calendar& calendar = kNewYork)
{
    return rows(kDay + 5h, cues, events, now, next, calendar);
}

// The day is half open: its first instant belongs to it, and the next midnight belongs to the next
// day.
TEST(ScheduleTimeline, DayEdgesListMidnightButNotTheNextOne)
{
    EXPECT_TRUE(rowsAt({}, {}, kDay).empty());
    // Of these three only the first lies within the day. The second is exactly on the excluded end
    // and the third 1 ms before the start.
    const auto cues = std::vector{cue("Start", Recurrence::once(kDay)), cue("Next day", Recurrence::once(kDay + 24h)),
                                  cue("Before", Recurrence::once(kDay - 1ms))};
    const auto result = rowsAt(cues, {}, kDay - 1h);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].title, "Start");
    EXPECT_EQ(result[0].rule, cues[0].recurrence.summary(kNewYork));
}

// Pins both edges of the match window around a 10:00 occurrence: 09:59:59 is included, 10:03:00 is
// not.
TEST(ScheduleTimeline, LoggedPlayMatchesFromOneSecondBeforeToUnder180After)
{
    struct Case {
        const char* name;
        double offset;
        bool matches;
    };
    const Case cases[] = {{"1 s before", -1, true},
                          {"1.5 s before", -1.5, false},
                          {"at", 0, true},
                          {"179 s after", 179, true},
                          {"180 s after", 180, false}};
    const auto c = dailyAt("Doors", 10, 0);
    for (const auto& k : cases) {
        const auto when = at(10, 0, k.offset);
        // With now at 12:00 the row is two hours past, so a play outside the window leaves it
        // missed rather than upcoming.
        const auto result = rowsAt({c}, {{c.id, when, PlayOutcome::played}}, at(12, 0));
        ASSERT_EQ(result.size(), 1u);
        // The played status carries the time of the logged play, not the planned 10:00.
        EXPECT_EQ(result[0].status, k.matches ? Status::played(when) : Status::of(StatusKind::missed)) << k.name;
    }
}

// Stopped and interrupted plays count as played, late and held skips keep their own status, and
// the four outcomes at the end of the table all become failed.
TEST(ScheduleTimeline, OutcomesGiveTheirStatus)
{
    const auto c = dailyAt("Doors", 10, 0);
    const auto when = at(10, 0, 4);
    const std::pair<PlayOutcome, Status> cases[] = {
        {PlayOutcome::playing, Status::of(StatusKind::playing)},
        {PlayOutcome::played, Status::played(when)},
        {PlayOutcome::stopped, Status::played(when)},
        {PlayOutcome::interrupted, Status::played(when)},
        {PlayOutcome::skippedLate, Status::of(StatusKind::skippedLate)},
        {PlayOutcome::skippedHeld, Status::of(StatusKind::skippedHeld)},
        {PlayOutcome::failedDeviceMissing, Status::of(StatusKind::failed)},
        {PlayOutcome::failedEngine, Status::of(StatusKind::failed)},
        {PlayOutcome::failedFileMissing, Status::of(StatusKind::failed)},
        {PlayOutcome::blockedEmergency, Status::of(StatusKind::failed)},
    };
    for (const auto& [outcome, status] : cases) {
        // A play of the schedule that is now off still wins.
        auto off = c;
        off.isEnabled = false;
        const auto result = rowsAt({off}, {{c.id, when, outcome}}, at(12, 0));
        EXPECT_EQ(result.at(0).status, status) << rawValue(outcome);
    }
    // Status equality includes the time, so the comparisons above also prove that the logged time
    // was carried over.
    EXPECT_NE(Status::played(when), Status::played(when + 1s));
}

// Covers the rows for which no logged play is found, where the status comes from now, the next
// fire and whether the cue is enabled.
TEST(ScheduleTimeline, UnmatchedRowsAreNextMissedUpcomingOrDisabled)
{
    const auto a = dailyAt("A", 10, 0);
    // B shares A's time on purpose: the next fire names B's id, so A must not be marked next as
    // well.
    const auto b = dailyAt("B", 10, 0);
    const auto morning = dailyAt("Morning", 8, 0);
    const auto off = dailyAt("Off", 11, 0, false);
    const auto other = cue("Manual only", Recurrence::daily({9, 0}, kLongAgo));
    const std::vector<EventInfo> events{
        {std::nullopt, at(9, 0, 2), PlayOutcome::played}, // a manual play never sets a row
        {a.id, at(9, 0, 2), PlayOutcome::played},         // another schedule's play neither
    };
    // The next fire has passed (due, not yet handled): still next, not missed.
    const auto result = rowsAt({a, b, morning, off, other}, events, at(10, 0, 30), NextFire{at(10, 0), b.id});
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[0].title, "Morning");
    EXPECT_EQ(result[0].status, Status::of(StatusKind::missed));
    EXPECT_EQ(result[1].status, Status::of(StatusKind::missed)); // manual only
    EXPECT_EQ(result[2].title, "A");
    // At 10:00:30 A is only half a minute past and already missed; there is no period of grace for
    // a row that is not the next fire.
    EXPECT_EQ(result[2].status, Status::of(StatusKind::missed));
    EXPECT_EQ(result[3].title, "B");
    EXPECT_EQ(result[3].status, Status::of(StatusKind::next));
    // Off is at 11:00, still to come, but a disabled cue is not shown as upcoming.
    EXPECT_EQ(result[4].status, Status::of(StatusKind::disabled));

    // Exactly now is upcoming, a millisecond before is missed; the next fire needs the exact time.
    const auto now = rowsAt({a}, {}, at(10, 0), NextFire{at(10, 0) + 1ms, a.id});
    // The next fire differs from the row by 1 ms, which is enough for it not to count as this
    // row's.
    EXPECT_EQ(now.at(0).status, Status::of(StatusKind::upcoming));
    EXPECT_EQ(rowsAt({a}, {}, at(10, 0) + 1ms).at(0).status, Status::of(StatusKind::missed));
}

// Titles sort by plain code point without regard to language, so capitals come before small
// letters: Zulu before alpha.
TEST(ScheduleTimeline, SameTimeSortsByCodePointTitleAndFlagsOverlaps)
{
    // U+FFFD sorts before U+1F600 by code point (by UTF-16 units it would not).
    const auto cues = std::vector{dailyAt("Zulu", 10, 0), dailyAt("\U0001F600 Smile", 10, 0), dailyAt("Alpha", 10, 0),
                                  dailyAt("\uFFFD Box", 10, 0), dailyAt("alpha", 10, 0)};
    // At 06:00 all rows are still to come, so order and overlap are tested without missed rows or
    // plays.
    const auto result = rowsAt(cues, {}, at(6, 0));
    std::vector<std::string> titles;
    std::vector<bool> overlaps;
    for (const auto& r : result) {
        titles.push_back(r.title);
        overlaps.push_back(r.overlaps);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "Zulu", "alpha", "\uFFFD Box", "\U0001F600 Smile"}));
    // The first row of a minute is not flagged; each later one in the same minute is.
    EXPECT_EQ(overlaps, (std::vector<bool>{false, true, true, true, true}));
}

// Titles that are canonically equal must compare equal and keep the order of the input. Compared
// by raw code points, the decomposed second title would move to the front, as its plain e sorts
// before U+00E9.
TEST(ScheduleTimeline, EqualTitlesKeepScheduleOrderAndCanonicalFormsAreEqual)
{
    const auto first = dailyAt("Caf\u00e9", 10, 0);
    const auto second = dailyAt("Cafe\u0301", 10, 0); // the same text, decomposed
    const auto third = dailyAt("Caf\u00e9", 10, 0);
    const auto result = rowsAt({first, second, third}, {}, at(6, 0));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].cueID, first.id);
    EXPECT_EQ(result[1].cueID, second.id);
    EXPECT_EQ(result[2].cueID, third.id);
}

// Overlap asks whether two rows share a calendar minute, not how far apart they are: 59 seconds
// can overlap while 1 second does not.
TEST(ScheduleTimeline, OverlapIsTheCalendarMinute)
{
    const auto a = cue("A", Recurrence::once(at(10, 0, 0)));
    const auto b = cue("B", Recurrence::once(at(10, 0, 59)));
    const auto c = cue("C", Recurrence::once(at(10, 1, 0)));
    // Given in reverse, so the rows must be sorted by time before the flags are worked out.
    const auto result = rowsAt({c, b, a}, {}, at(6, 0));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_FALSE(result[0].overlaps);
    EXPECT_TRUE(result[1].overlaps);  // 10:00:59 after 10:00:00
    EXPECT_FALSE(result[2].overlaps); // 10:01:00 after 10:00:59
}

// A play is not used up by the row it matches. Each row searches the list from its start and takes
// the first event within its window.
TEST(ScheduleTimeline, OnePlayMayMatchNeighbouringOccurrencesFirstInListWins)
{
    const auto every = cue("Every", Recurrence::interval(1, {10, 0}, {10, 2}, std::nullopt, kLongAgo));
    // The list is deliberately out of time order. For 10:00 both events fit, at 60.2 and 0.5
    // seconds after, and the one listed first wins over the closer one.
    const std::vector<EventInfo> events{{every.id, at(10, 1, 0.2), PlayOutcome::played},
                                        {every.id, at(10, 0, 0.5), PlayOutcome::skippedLate}};
    const auto result = rowsAt({every}, events, at(12, 0));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0].status, Status::played(at(10, 1, 0.2)));
    EXPECT_EQ(result[1].status, Status::played(at(10, 1, 0.2)));
    // For 10:02 the play at 10:01:00.2 is 59.8 seconds early, far outside the one second allowed.
    EXPECT_EQ(result[2].status, Status::of(StatusKind::missed));
}

// Runs one hourly rule over the spring and autumn change days of two zones and checks the row
// count, the bounds and the overlap flags.
TEST(ScheduleTimeline, DaylightSavingDaysHaveTheirTrueLength)
{
    struct Case {
        const char* name;
        const Calendar* calendar;
        std::int64_t day; // a moment of the day, seconds since 1970
        std::size_t hourlyRows;
    };
    // Hourly from 00:00 to 23:00: 24 wall times. On the spring day the skipped 02:00 gives the
    // next valid time, 03:00, which is listed once; on the autumn day the repeated 01:00 plays
    // once, at its first occurrence, although the day has 25 hours.
    const Case cases[] = {
        {"NewYorkSpring", &kNewYork, 1772985600, 23},
        {"NewYorkAutumn", &kNewYork, 1793552400, 24},
        {"BerlinSpring", &kBerlin, 1774778400, 23},
        {"BerlinAutumn", &kBerlin, 1792926000, 24},
    };
    for (const auto& c : cases) {
        const auto moment = TimePoint(std::chrono::seconds(c.day));
        // Starts 400 days before kLongAgo. That date itself is in May 2026, after both spring
        // days, so the rule could not be relied on to be running then.
        const auto hourly =
            CueInfo{QUuid::createUuid(), "Hourly",
                    Recurrence::interval(60, {0, 0}, {23, 0}, std::nullopt, kLongAgo - 24h * 400), true, ""};
        const auto result = rows(moment, std::vector{hourly}, {}, moment, std::nullopt, *c.calendar);
        EXPECT_EQ(result.size(), c.hourlyRows) << c.name;
        const auto bounds = dayBounds(moment, *c.calendar);
        ASSERT_TRUE(bounds);
        // Every row must lie in the half-open range of the day's true bounds, which are 23 or 25
        // hours apart here.
        for (const auto& r : result) {
            EXPECT_GE(r.at, bounds->start) << c.name;
            EXPECT_LT(r.at, bounds->end) << c.name;
        }
        // A flag would mean that an hour was listed twice, such as 03:00 once for itself and once
        // for the skipped 02:00.
        for (const auto& r : result)
            EXPECT_FALSE(r.overlaps) << c.name;
    }
}

// The identifier is the uppercase UUID without braces, a hyphen and the seconds since 1970, with
// at least one decimal place.
TEST(ScheduleTimeline, RowIdentifierIsUuidAndShortestSecondsWithFraction)
{
    const auto id = QUuid::fromString(QStringLiteral("{6f1c2a5e-0d3b-4c8e-9a7f-1b2c3d4e5f60}"));
    EXPECT_EQ(rowID(id, TimePoint(std::chrono::seconds(1780300800))),
              "6F1C2A5E-0D3B-4C8E-9A7F-1B2C3D4E5F60-1780300800.0");
    // The shortest form of this round number could be 1e+09; the identifier needs it written out
    // in full.
    EXPECT_EQ(rowID(id, TimePoint(std::chrono::seconds(1000000000))),
              "6F1C2A5E-0D3B-4C8E-9A7F-1B2C3D4E5F60-1000000000.0");
    // A quarter of a second gives .25, without padding to three places.
    EXPECT_EQ(rowID(id, TimePoint(std::chrono::milliseconds(1780300800250))),
              "6F1C2A5E-0D3B-4C8E-9A7F-1B2C3D4E5F60-1780300800.25");
    EXPECT_EQ(rowID(id, TimePoint{}), "6F1C2A5E-0D3B-4C8E-9A7F-1B2C3D4E5F60-0.0");
}

// The cache must never change the result, only save work, so each cached call is compared with
// rows computed without it, and computed() counts the rules worked out so far.
TEST(ScheduleTimeline, CacheGivesTheSameRowsAndRecomputesOnlyChangedRules)
{
    auto a = cue("A", Recurrence::interval(5, {0, 0}, {23, 55}, std::nullopt, kLongAgo));
    const auto b = dailyAt("B", 10, 0);
    OccurrenceCache cache;
    const std::vector<EventInfo> events{{a.id, at(10, 0, 1), PlayOutcome::played}};
    const auto fresh = rows(kDay, std::vector{a, b}, events, at(11, 0), std::nullopt, kNewYork);
    EXPECT_EQ(rows(kDay, std::vector{a, b}, events, at(11, 0), std::nullopt, kNewYork, &cache), fresh);
    EXPECT_EQ(rows(kDay, std::vector{a, b}, events, at(11, 0), std::nullopt, kNewYork, &cache), fresh);
    // Two cues cost two computations in the first cached call; the second call added none.
    EXPECT_EQ(cache.computed(), 2u);
    // The id stays the same and only the rule changes. A cache keyed by id alone would return the
    // old five-minute rows.
    a.recurrence = Recurrence::daily({7, 0}, kLongAgo);
    const auto changed = rows(kDay, std::vector{a, b}, events, at(11, 0), std::nullopt, kNewYork, &cache);
    EXPECT_EQ(cache.computed(), 3u);
    // One row each for 07:00 and 10:00; the 288 rows of the old rule are gone.
    EXPECT_EQ(changed.size(), 2u);
    // Called only for its effect on the count: another day needs both rules worked out again,
    // taking it from 3 to 5.
    rows(kDay + 24h, std::vector{a, b}, events, at(11, 0), std::nullopt, kNewYork, &cache);
    EXPECT_EQ(cache.computed(), 5u);
}

} // namespace

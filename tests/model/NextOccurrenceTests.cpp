// The next play of a schedule rule, in pinned time zones. Expected plays are wall-clock times
// with their UTC offset, so each case reads as the operator would see it.

#include "Orvane/model/schedule/Recurrence.h"

#include "model/RuleTestTimes.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using testing::wall;
using Set = std::set<std::int64_t>;

// The zone a case gets when it names none. Its offset is -05:00 in winter and -04:00 in summer, so
// the text of an expected time also shows on which side of a clock change the play falls.
constexpr const char* kNewYork = "America/New_York";
constexpr const char* kSydney = "Australia/Sydney";
// A null text rather than a special time. show() turns it into "none", the same word it gives for
// an empty result, so a case that expects no play needs no branch of its own.
constexpr const char* kNone = nullptr;

// Turns a result into text so that both sides of a comparison are strings and a failure prints
// readable times. The time is printed in UTC: 2025-06-07 09:00 -04:00 reads "2025-06-07 13:00:00
// UTC". Two spellings of one instant therefore compare equal, whatever offset each was written
// with.
std::string show(std::optional<TimePoint> t)
{
    if (!t)
        return "none";
    // Without the floor, fmt would print the clock's fraction digits after the seconds. Plays are
    // compared to the whole second, so a difference below that does not show.
    return fmt::format("{:%Y-%m-%d %H:%M:%S} UTC", std::chrono::floor<std::chrono::seconds>(*t));
}

// The expected side goes through the same formatting as the actual one. The null check must come
// before wall(), which is given real text only.
std::string show(const char* wallText)
{
    return wallText ? show(wall(wallText)) : "none";
}

// A start well before the moments the 2025 cases ask about, so that it does not hold back their
// plays. It has to stay above kFridayNights: globals in one source file are initialised from top
// to bottom, and that rule reads it.
const TimePoint kLongAgo = wall("2024-01-01 00:00 -05:00");

// One question and its answer: the first play of the rule that lies after a given moment. It is a
// plain aggregate, so the order of the fields is the order of the values in each case below.
struct NextCase {
    const char* name;
    Recurrence rule;
    // An exclusive bound. A play at exactly this moment does not count: a daily 09:00 rule asked
    // at 09:00 answers 09:00 tomorrow.
    const char* after;
    const char* expected; // kNone: no play
    // Stands last so that cases in New York can leave it out; the Sydney cases add it as a fifth
    // value.
    const char* zone = kNewYork;
};

// Holds no state. It ties the parameter type to the test body, which the suites below then feed
// with cases.
class NextOccurrenceTest : public ::testing::TestWithParam<NextCase> { };

// Runs once for each case of the Daily, OnceAndWeekly, Interval, Monthly and DaylightSaving
// suites. New behaviour of a rule is covered by adding a case there, not by changing this body.
TEST_P(NextOccurrenceTest, FindsTheNextPlay)
{
    const auto& c = GetParam();
    // The case picks the zone, so the result does not hang on the zone of the machine. The zone
    // decides which instant a rule's 09:00 means; the case's own times carry their offset and do
    // not need it.
    const Calendar calendar(c.zone, "en_US");
    EXPECT_EQ(show(c.rule.nextOccurrence(wall(c.after), calendar)), show(c.expected));
}

// Gives each test its case name in place of a running number. googletest wants letters, digits and
// underscores here, and no name twice within a suite; EmptyWeekdays may appear in two suites
// because the suite prefix keeps them apart.
std::string caseName(const ::testing::TestParamInfo<NextCase>& info)
{
    return info.param.name;
}

// 2025-06-06 is a Friday; New York is on -04:00 from March 9 to November 2, 2025.
INSTANTIATE_TEST_SUITE_P(
    Daily, NextOccurrenceTest,
    ::testing::Values(
        NextCase{"LaterToday", Recurrence::daily({9, 0}, kLongAgo), "2025-06-07 08:00 -04:00",
                 "2025-06-07 09:00 -04:00"},
        NextCase{"AtThePlayGoesToTomorrow", Recurrence::daily({9, 0}, kLongAgo), "2025-06-07 09:00 -04:00",
                 "2025-06-08 09:00 -04:00"},
        NextCase{"StartCountsByItsDay", Recurrence::daily({9, 0}, wall("2025-06-07 15:00 -04:00")),
                 "2025-06-07 08:00 -04:00", "2025-06-07 09:00 -04:00"},
        NextCase{"EndDayPlaysWhole", Recurrence::daily({21, 0}, kLongAgo, wall("2025-06-07 00:00 -04:00")),
                 "2025-06-07 10:00 -04:00", "2025-06-07 21:00 -04:00"},
        NextCase{"AfterEndDayNone", Recurrence::daily({21, 0}, kLongAgo, wall("2025-06-07 00:00 -04:00")),
                 "2025-06-07 21:00 -04:00", kNone},
        NextCase{"StartBeyondHorizonStillFound", Recurrence::daily({9, 0}, wall("2027-08-01 12:00 -04:00")),
                 "2025-06-07 10:00 -04:00", "2027-08-01 09:00 -04:00"},
        NextCase{"Hour25PlaysNextDay", Recurrence::daily({25, 0}, kLongAgo), "2025-06-07 12:00 -04:00",
                 "2025-06-08 01:00 -04:00"},
        NextCase{"Minute70", Recurrence::daily({1, 70}, kLongAgo), "2025-06-07 00:00 -04:00",
                 "2025-06-07 02:10 -04:00"},
        NextCase{"NegativeHourNeverPlays", Recurrence::daily({-1, 0}, kLongAgo), "2025-06-07 00:00 -04:00", kNone},
        NextCase{"HugeHourNeverPlays", Recurrence::daily({INT64_MAX, INT64_MAX}, kLongAgo), "2025-06-07 00:00 -04:00",
                 kNone}),
    caseName);

// Weekdays count from Sunday as 1, so {2, 4, 6} is Monday, Wednesday and Friday: asked on Monday
// June 9 at 09:00, the rule answers Wednesday June 11. A number outside 1 to 7 is dropped and not
// wrapped round, so {9, -1} leaves no day at all and gives no play, just like an empty set.
INSTANTIATE_TEST_SUITE_P(
    OnceAndWeekly, NextOccurrenceTest,
    ::testing::Values(NextCase{"OnceAtItsInstantNone", Recurrence::once(wall("2025-06-07 09:00 -04:00")),
                               "2025-06-07 09:00 -04:00", kNone},
                      NextCase{"OnceBefore", Recurrence::once(wall("2025-06-07 09:00 -04:00")),
                               "2025-06-07 08:59 -04:00", "2025-06-07 09:00 -04:00"},
                      NextCase{"NextListedDay", Recurrence::weekly({2, 4, 6}, {9, 0}, kLongAgo),
                               "2025-06-09 09:00 -04:00", "2025-06-11 09:00 -04:00"},
                      NextCase{"OutOfRangeWeekdayIgnored", Recurrence::weekly({2, 9}, {9, 0}, kLongAgo),
                               "2025-06-07 10:00 -04:00", "2025-06-09 09:00 -04:00"},
                      NextCase{"OnlyOutOfRangeWeekday", Recurrence::weekly({9, -1}, {9, 0}, kLongAgo),
                               "2025-06-07 10:00 -04:00", kNone},
                      NextCase{"EmptyWeekdays", Recurrence::weekly({}, {9, 0}, kLongAgo), "2025-06-07 10:00 -04:00",
                               kNone}),
    caseName);

// The end is earlier than the start, so the window runs over midnight: 22:00, 23:00, 00:00, 01:00
// and 02:00. Weekday 6 is the day on which the window opens, so the three slots on Saturday
// morning still belong to Friday.
const auto kFridayNights = Recurrence::interval(60, {22, 0}, {2, 0}, Set{6}, kLongAgo);

// Both window ends can play: hourly from 09:00 includes 17:00, while steps of 45 minutes stop at
// 16:30 because 17:15 is past the end. Weekday, start and end are judged by the day a window
// opens. A rule ending on Friday June 6 still plays at 01:00 on Saturday, and one starting on
// Saturday June 7 leaves out the midnight slot of Friday's window. A missing weekday set means any
// day; an empty one means no day.
INSTANTIATE_TEST_SUITE_P(
    Interval, NextOccurrenceTest,
    ::testing::Values(
        NextCase{"LastSlotIsWindowEnd", Recurrence::interval(60, {9, 0}, {17, 0}, std::nullopt, kLongAgo),
                 "2025-06-07 16:30 -04:00", "2025-06-07 17:00 -04:00"},
        NextCase{"AfterWindowNextDay", Recurrence::interval(60, {9, 0}, {17, 0}, std::nullopt, kLongAgo),
                 "2025-06-07 17:00 -04:00", "2025-06-08 09:00 -04:00"},
        NextCase{"StepNotReachingEnd", Recurrence::interval(45, {9, 0}, {17, 0}, std::nullopt, kLongAgo),
                 "2025-06-07 16:00 -04:00", "2025-06-07 16:30 -04:00"},
        NextCase{"StepNotReachingEndThenTomorrow", Recurrence::interval(45, {9, 0}, {17, 0}, std::nullopt, kLongAgo),
                 "2025-06-07 16:30 -04:00", "2025-06-08 09:00 -04:00"},
        NextCase{"OvernightAfterMidnight", kFridayNights, "2025-06-07 00:30 -04:00", "2025-06-07 01:00 -04:00"},
        NextCase{"OvernightOverGoesToNextFriday", kFridayNights, "2025-06-07 02:00 -04:00", "2025-06-13 22:00 -04:00"},
        NextCase{"OvernightPartOfEndDayCounts",
                 Recurrence::interval(60, {22, 0}, {2, 0}, Set{6}, kLongAgo, wall("2025-06-06 12:00 -04:00")),
                 "2025-06-07 00:30 -04:00", "2025-06-07 01:00 -04:00"},
        NextCase{"WindowBeforeStartDayNeverPlays",
                 Recurrence::interval(60, {22, 0}, {2, 0}, std::nullopt, wall("2025-06-07 00:00 -04:00")),
                 "2025-06-06 23:30 -04:00", "2025-06-07 22:00 -04:00"},
        NextCase{"StepZero", Recurrence::interval(0, {9, 0}, {17, 0}, std::nullopt, kLongAgo),
                 "2025-06-07 10:00 -04:00", kNone},
        NextCase{"EmptyWeekdays", Recurrence::interval(5, {9, 0}, {17, 0}, Set{}, kLongAgo), "2025-06-07 10:00 -04:00",
                 kNone}),
    caseName);

// January 2025 has five Fridays (3 … 31), February four (7 … 28).
INSTANTIATE_TEST_SUITE_P(
    Monthly, NextOccurrenceTest,
    ::testing::Values(
        NextCase{"LastFriday", Recurrence::monthly(5, 6, std::nullopt, {18, 0}, kLongAgo), "2025-01-01 00:00 -05:00",
                 "2025-01-31 18:00 -05:00"},
        NextCase{"FourthFridayIsNotLast", Recurrence::monthly(4, 6, std::nullopt, {18, 0}, kLongAgo),
                 "2025-01-01 00:00 -05:00", "2025-01-24 18:00 -05:00"},
        NextCase{"LastFridayOfFourFridayMonth", Recurrence::monthly(5, 6, std::nullopt, {18, 0}, kLongAgo),
                 "2025-01-31 18:00 -05:00", "2025-02-28 18:00 -05:00"},
        NextCase{"FourthFridayOfFourFridayMonth", Recurrence::monthly(4, 6, std::nullopt, {18, 0}, kLongAgo),
                 "2025-01-24 18:00 -05:00", "2025-02-28 18:00 -05:00"},
        NextCase{"FirstMondayOfFebruaryNextYear", Recurrence::monthly(1, 2, Set{2}, {9, 0}, kLongAgo),
                 "2025-02-03 09:00 -05:00", "2026-02-02 09:00 -05:00"},
        NextCase{"OutOfRangeMonthIgnored", Recurrence::monthly(3, 4, Set{6, 13}, {9, 0}, kLongAgo),
                 "2025-01-01 00:00 -05:00", "2025-06-18 09:00 -04:00"},
        NextCase{"OnlyOutOfRangeMonth", Recurrence::monthly(3, 4, Set{0, 13}, {9, 0}, kLongAgo),
                 "2025-01-01 00:00 -05:00", kNone},
        NextCase{"WeekZero", Recurrence::monthly(0, 4, std::nullopt, {9, 0}, kLongAgo), "2025-01-01 00:00 -05:00",
                 kNone},
        NextCase{"WeekSix", Recurrence::monthly(6, 4, std::nullopt, {9, 0}, kLongAgo), "2025-01-01 00:00 -05:00",
                 kNone},
        NextCase{"WeekdayZero", Recurrence::monthly(1, 0, std::nullopt, {9, 0}, kLongAgo), "2025-01-01 00:00 -05:00",
                 kNone},
        NextCase{"WeekdayEight", Recurrence::monthly(1, 8, std::nullopt, {9, 0}, kLongAgo), "2025-01-01 00:00 -05:00",
                 kNone},
        NextCase{"EmptyMonths", Recurrence::monthly(1, 2, Set{}, {9, 0}, kLongAgo), "2025-01-01 00:00 -05:00", kNone}),
    caseName);

// New York: 02:00 -> 03:00 on 2025-03-09, 02:00 -> 01:00 on 2025-11-02.
// Sydney: 02:00 -> 03:00 on 2025-10-05, 03:00 -> 02:00 on 2025-04-06.
INSTANTIATE_TEST_SUITE_P(
    DaylightSaving, NextOccurrenceTest,
    ::testing::Values(NextCase{"SkippedTimeMovesToTransition", Recurrence::daily({2, 30}, kLongAgo),
                               "2025-03-08 12:00 -05:00", "2025-03-09 03:00 -04:00"},
                      NextCase{"DayAfterSkipPlaysNormally", Recurrence::daily({2, 30}, kLongAgo),
                               "2025-03-09 03:00 -04:00", "2025-03-10 02:30 -04:00"},
                      NextCase{"RepeatedTimeTakesFirst", Recurrence::daily({1, 30}, kLongAgo),
                               "2025-11-01 12:00 -04:00", "2025-11-02 01:30 -04:00"},
                      NextCase{"RepeatedTimePlaysOnce", Recurrence::daily({1, 30}, kLongAgo), "2025-11-02 01:30 -04:00",
                               "2025-11-03 01:30 -05:00"},
                      NextCase{"ShortDayStaysOneDay", Recurrence::daily({9, 0}, kLongAgo), "2025-03-08 09:00 -05:00",
                               "2025-03-09 09:00 -04:00"},
                      NextCase{"LongDayStaysOneDay", Recurrence::daily({9, 0}, kLongAgo), "2025-11-01 09:00 -04:00",
                               "2025-11-02 09:00 -05:00"},
                      NextCase{"MidnightOnShortDay", Recurrence::daily({0, 0}, kLongAgo), "2025-03-08 23:00 -05:00",
                               "2025-03-09 00:00 -05:00"},
                      NextCase{"SydneySkippedTime", Recurrence::daily({2, 30}, kLongAgo), "2025-10-04 12:00 +10:00",
                               "2025-10-05 03:00 +11:00", kSydney},
                      NextCase{"SydneyRepeatedTimeTakesFirst", Recurrence::daily({2, 30}, kLongAgo),
                               "2025-04-05 12:00 +11:00", "2025-04-06 02:30 +11:00", kSydney},
                      NextCase{"SydneyRepeatedTimePlaysOnce", Recurrence::daily({2, 30}, kLongAgo),
                               "2025-04-06 02:30 +11:00", "2025-04-07 02:30 +10:00", kSydney},
                      NextCase{"SydneyFirstSundayAcrossChange",
                               Recurrence::monthly(1, 1, std::nullopt, {9, 0}, kLongAgo), "2025-09-07 09:00 +10:00",
                               "2025-10-05 09:00 +11:00", kSydney}),
    caseName);

// Calling again with each answer lists the plays in order.
struct ListCase {
    const char* name;
    Recurrence rule;
    // The exclusive bound for the first call only; later calls use the answer before them.
    const char* from;
    // The expected answers in order. Their number also sets how many calls are made, and a null
    // entry at the end checks that the series has stopped, as in WeeklyUntilEnd.
    std::vector<const char*> plays;
    // Last for the same reason as in NextCase: most lists leave it out.
    const char* zone = kNewYork;
};

// A fixture of its own, because a googletest fixture has one parameter type and these cases carry
// a list.
class OccurrenceListTest : public ::testing::TestWithParam<ListCase> { };

// Feeds each answer back as the next bound. This finds faults a single question cannot: a play
// given twice, a slot passed over, or a search that stands still at a clock change.
TEST_P(OccurrenceListTest, ListsSuccessivePlays)
{
    const auto& c = GetParam();
    const Calendar calendar(c.zone, "en_US");
    // Both lists are filled first and compared whole, so a failure shows the full series and where
    // it went wrong.
    std::vector<std::string> expected, actual;
    std::optional<TimePoint> after = wall(c.from);
    for (const char* play : c.plays) {
        expected.push_back(show(play));
        // Once the rule has answered with no play, the rest of the list stays "none". The check
        // also keeps an empty value from being dereferenced when the expected list is longer than
        // the series.
        after = after ? c.rule.nextOccurrence(*after, calendar) : std::nullopt;
        actual.push_back(show(after));
    }
    EXPECT_EQ(actual, expected);
}

// Slots at one instant play once. In HalfHoursAcrossSpringForward the slots 02:00 and 02:30 do not
// exist and move to 03:00, where a third slot already is, and 03:00 is listed once. In autumn a
// slot takes the first pass of the repeated hour, so the play after 01:30 -04:00 is 02:00 -05:00,
// ninety real minutes later. An all-day window ends on the midnight at which the next one begins,
// and that also plays once.
INSTANTIATE_TEST_SUITE_P(
    Plays, OccurrenceListTest,
    ::testing::Values(ListCase{"QuarterHoursInShortWindow",
                               Recurrence::interval(15, {9, 10}, {10, 0}, std::nullopt, kLongAgo),
                               "2025-06-07 00:00 -04:00",
                               {"2025-06-07 09:10 -04:00", "2025-06-07 09:25 -04:00", "2025-06-07 09:40 -04:00",
                                "2025-06-07 09:55 -04:00", "2025-06-08 09:10 -04:00"}},
                      ListCase{"FridayNightWindow",
                               kFridayNights,
                               "2025-06-06 12:00 -04:00",
                               {"2025-06-06 22:00 -04:00", "2025-06-06 23:00 -04:00", "2025-06-07 00:00 -04:00",
                                "2025-06-07 01:00 -04:00", "2025-06-07 02:00 -04:00", "2025-06-13 22:00 -04:00"}},
                      ListCase{"AllDayWindowPlaysMidnightOnce",
                               Recurrence::interval(60, {0, 0}, {0, 0}, std::nullopt, kLongAgo),
                               "2025-06-07 22:30 -04:00",
                               {"2025-06-07 23:00 -04:00", "2025-06-08 00:00 -04:00", "2025-06-08 01:00 -04:00"}},
                      ListCase{"HalfHoursAcrossSpringForward",
                               Recurrence::interval(30, {1, 0}, {4, 0}, std::nullopt, kLongAgo),
                               "2025-03-09 00:00 -05:00",
                               {"2025-03-09 01:00 -05:00", "2025-03-09 01:30 -05:00", "2025-03-09 03:00 -04:00",
                                "2025-03-09 03:30 -04:00", "2025-03-09 04:00 -04:00", "2025-03-10 01:00 -04:00"}},
                      ListCase{"HalfHoursAcrossFallBack",
                               Recurrence::interval(30, {0, 30}, {3, 0}, std::nullopt, kLongAgo),
                               "2025-11-02 00:00 -04:00",
                               {"2025-11-02 00:30 -04:00", "2025-11-02 01:00 -04:00", "2025-11-02 01:30 -04:00",
                                "2025-11-02 02:00 -05:00", "2025-11-02 02:30 -05:00", "2025-11-02 03:00 -05:00",
                                "2025-11-03 00:30 -05:00"}},
                      ListCase{"EveryMinuteAcrossSpringForward",
                               Recurrence::interval(1, {0, 0}, {0, 0}, std::nullopt, kLongAgo),
                               "2025-03-09 01:58 -05:00",
                               {"2025-03-09 01:59 -05:00", "2025-03-09 03:00 -04:00", "2025-03-09 03:01 -04:00"}},
                      ListCase{"EveryMinuteAcrossFallBack",
                               Recurrence::interval(1, {0, 0}, {0, 0}, std::nullopt, kLongAgo),
                               "2025-11-02 01:58 -04:00",
                               {"2025-11-02 01:59 -04:00", "2025-11-02 02:00 -05:00", "2025-11-02 02:01 -05:00"}},
                      ListCase{"SydneyEveryMinuteAcrossSpringForward",
                               Recurrence::interval(1, {0, 0}, {0, 0}, std::nullopt, kLongAgo),
                               "2025-10-05 01:59 +10:00",
                               {"2025-10-05 03:00 +11:00", "2025-10-05 03:01 +11:00"},
                               kSydney},
                      ListCase{
                          "WeeklyUntilEnd",
                          Recurrence::weekly({2, 6}, {7, 30}, kLongAgo, wall("2025-06-13 23:59 -04:00")),
                          "2025-06-06 00:00 -04:00",
                          {"2025-06-06 07:30 -04:00", "2025-06-09 07:30 -04:00", "2025-06-13 07:30 -04:00", nullptr}}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins both edges of the search by asking for a single day. Counting January 9, 2025 as day 1,
// February 12, 2026 is day 400. The search starts a day early because a window opened yesterday
// may still have slots after midnight. The limit keeps a rule that matches no day from searching
// without end.
TEST(NextMatchingOccurrence, SearchesFourHundredDaysFromTheDayBeforeAfter)
{
    // After 2025-01-10 the search covers 2025-01-09 through 2026-02-12 (400 days).
    const Calendar calendar(kNewYork, "en_US");
    // Times of day are minutes after midnight, so this is 540, the same unit that intervalSlots
    // returns.
    const std::array<std::int64_t, 1> nine{9 * 60};
    // Makes a day rule that plays at 09:00 on one given day and has no times on the others.
    auto onlyOn = [&](CalendarDay playDay) {
        // The day is copied into the inner lambda because the parameter is gone once onlyOn
        // returns. The array can be held by reference, as it lives until the end of the test.
        return [&, playDay](const CalendarDay& day, const Calendar&) {
            // An empty list means no play on this day, and the search goes on to the next one.
            return day == playDay ? Recurrence::DayTimes(nine) : Recurrence::DayTimes{};
        };
    };
    const TimePoint after = wall("2025-01-10 12:00 -05:00");
    // The last day of the search is still looked at.
    EXPECT_EQ(show(Recurrence::nextMatchingOccurrence(after, kLongAgo, std::nullopt, calendar, onlyOn({2026, 2, 12}))),
              show("2026-02-12 09:00 -05:00"));
    // One day further, day 401, is not reached although the rule would match it.
    EXPECT_EQ(show(Recurrence::nextMatchingOccurrence(after, kLongAgo, std::nullopt, calendar, onlyOn({2026, 2, 13}))),
              "none");
}

// A day rule need not list its times in order. The search has to weigh the whole day and take the
// earliest time after the bound, not the first that fits.
TEST(NextMatchingOccurrence, UnorderedDayListGivesItsEarliestPlay)
{
    const Calendar calendar(kNewYork, "en_US");
    const std::array<std::int64_t, 3> times{17 * 60, 9 * 60, 12 * 60};
    auto rule = [&](const CalendarDay&, const Calendar&) { return Recurrence::DayTimes(times); };
    // The first time listed, 17:00, is already later than 08:00. Stopping there would give the
    // wrong answer; 09:00 is the earliest of the three.
    EXPECT_EQ(show(Recurrence::nextMatchingOccurrence(wall("2025-06-07 08:00 -04:00"), kLongAgo, std::nullopt, calendar,
                                                      rule)),
              show("2025-06-07 09:00 -04:00"));
    // Now 09:00 is the bound itself and no longer counts. Of 17:00 and 12:00, which remain, the
    // later entry in the list wins.
    EXPECT_EQ(show(Recurrence::nextMatchingOccurrence(wall("2025-06-07 09:00 -04:00"), kLongAgo, std::nullopt, calendar,
                                                      rule)),
              show("2025-06-07 12:00 -04:00"));
}

// Slots are counted in minutes from midnight of the day the window opens and may go past 1440. The
// step is added to the start for as long as the result is not past the end.
TEST(IntervalSlots, WindowsAndSteps)
{
    using V = std::vector<std::int64_t>;
    EXPECT_EQ(Recurrence::intervalSlots(60, {9, 0}, {17, 0}), (V{540, 600, 660, 720, 780, 840, 900, 960, 1020}));
    // 540 + 10 * 45 = 990, which is 16:30, so there are eleven slots; the next would be 1035, past
    // the end at 1020.
    EXPECT_EQ(Recurrence::intervalSlots(45, {9, 0}, {17, 0}).size(), 11u);
    EXPECT_EQ(Recurrence::intervalSlots(45, {9, 0}, {17, 0}).back(), 990);
    // 02:00 is before 22:00, so a day is added to the end: 120 + 1440 = 1560.
    EXPECT_EQ(Recurrence::intervalSlots(60, {22, 0}, {2, 0}), (V{1320, 1380, 1440, 1500, 1560}));
    // Equal start and end mean a whole day, not an empty window. Both ends count, so one-minute
    // steps give minutes 0 to 1440, which is 1441 slots.
    EXPECT_EQ(Recurrence::intervalSlots(1, {0, 0}, {0, 0}).size(), 1441u);
    // The window runs from 540 to 1980 and the second slot would be 2540, so only the start is
    // left.
    EXPECT_EQ(Recurrence::intervalSlots(2000, {9, 0}, {9, 0}), (V{540}));
    // A step of zero would never move past the start, and a negative one would move away from the
    // end. Both give no slots rather than a loop that does not stop.
    EXPECT_TRUE(Recurrence::intervalSlots(0, {9, 0}, {17, 0}).empty());
    EXPECT_TRUE(Recurrence::intervalSlots(-5, {9, 0}, {17, 0}).empty());
    // Values no editor makes stay bounded and never overflow.
    EXPECT_LE(Recurrence::intervalSlots(1, {0, 0}, {INT64_MAX, 0}).size(), 3u * 1440 + 1);
    // The end in minutes is too large for the type and is held at INT64_MAX, which one step from 0
    // reaches exactly. Adding the step once more would overflow, so the loop has to stop before it
    // adds.
    EXPECT_EQ(Recurrence::intervalSlots(INT64_MAX, {0, 0}, {INT64_MAX, 0}), (V{0, INT64_MAX}));
}

// Day arithmetic near the ends of the clock's range can overflow, so these calls must give an
// answer or none, never a wrapped time.
TEST(NextOccurrence, InstantsAtTheLimitsOfTheClock)
{
    const Calendar calendar(kNewYork, "en_US");
    const auto rule = Recurrence::daily({9, 0}, kLongAgo);
    // The first play after the start is found although the bound lies centuries before it. A
    // search of 400 days from the bound alone would not get that far.
    EXPECT_EQ(show(rule.nextOccurrence(TimePoint::min(), calendar)), show("2024-01-01 09:00 -05:00"));
    // No later time can be represented, so there is no play to give.
    EXPECT_EQ(show(rule.nextOccurrence(TimePoint::max(), calendar)), "none");
    // A start at the last dates a document may hold (beyond them it is refused); searching from
    // there neither fails nor wraps around.
    auto far = Recurrence::fromJsonText(R"({"daily":{"time":{"hour":9,"minute":0},"start":8199000000}})");
    ASSERT_TRUE(far.has_value());
    const auto play = far->nextOccurrence(wall("2025-06-07 09:00 -04:00"), calendar);
    ASSERT_TRUE(play.has_value());
    // A time that wrapped round would land far in the past, so a lower limit is enough to notice
    // it.
    EXPECT_GT(*play, wall("2250-01-01 00:00 +00:00"));
}

} // namespace
} // namespace orvane

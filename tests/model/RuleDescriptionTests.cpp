// One-line descriptions of schedule rules. The locale and the time zone are pinned. Times of
// day carry a plain space before AM and PM (ICU writes a narrow no-break space there), so that
// a search for "9:00 AM" finds them.

#include "Orvane/model/schedule/Recurrence.h"

#include "model/RuleTestTimes.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using testing::wall;
using Set = std::set<std::int64_t>;

// Checks the one-line descriptions of schedule rules against exact text. A table of rules goes
// through summary with a Calendar built from the case's own zone and locale, and a second table
// tests weekdaysSummary, which names a set of weekdays. The last two tests take smaller pieces: an
// empty weekday set, a time of day and a missing end. Weekday numbers run from 1 for Sunday to 7
// for Saturday.
const TimePoint kNewYear = wall("2025-01-01 00:00 -05:00");
// 23:30 in New York is already June 6 in UTC; the description goes by the local day.
const TimePoint kJune5Late = wall("2025-06-05 23:30 -04:00");

struct DescriptionCase {
    const char* name;
    Recurrence rule;
    const char* text;
    // Cases that leave out the last members get New York and US English; the Sydney case gives
    // only a zone, so its names stay English.
    const char* zone = "America/New_York";
    const char* locale = "en_US";
};

class RuleDescriptionTest : public ::testing::TestWithParam<DescriptionCase> { };

TEST_P(RuleDescriptionTest, Describes)
{
    const auto& c = GetParam();
    // The comparison is exact, so the en dash between times and the plain space before AM and PM
    // count as well.
    EXPECT_EQ(c.rule.summary(Calendar(c.zone, c.locale)), c.text);
}

// GoogleTest needs a std::string from a name generator, and the names must be unique in the table.
std::string caseName(const ::testing::TestParamInfo<DescriptionCase>& info)
{
    return info.param.name;
}

// An interval of whole hours is given in hours, so 120 reads 2 h but 90 stays 90 min. A week or
// weekday out of range is moved to the nearest valid one: week 0 reads 1st, 9 reads Last, weekday
// 9 reads Saturday and -4 Sunday. Months out of range are dropped instead, so {0, 12, 13} leaves
// Dec and {13} leaves nothing between two spaces. Times wrap round the day: hour -1 is minute -60,
// which becomes 1380, or 11:00 PM.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleDescriptionTest,
    ::testing::Values(
        DescriptionCase{"Once", Recurrence::once(wall("2025-06-07 09:00 -04:00")), "Sat, Jun 7, 9:00 AM"},
        DescriptionCase{"Daily", Recurrence::daily({9, 0}, kNewYear), "Every day at 9:00 AM"},
        DescriptionCase{"DailyUntilLocalDay", Recurrence::daily({17, 45}, kNewYear, kJune5Late),
                        "Every day at 5:45 PM until Jun 5"},
        DescriptionCase{"WeekdaysUntil", Recurrence::weekly({2, 3, 4, 5, 6}, {7, 30}, kNewYear, kJune5Late),
                        "Weekdays at 7:30 AM until Jun 5"},
        DescriptionCase{"IntervalHours", Recurrence::interval(60, {9, 0}, {17, 0}, std::nullopt, kNewYear),
                        "Every 1 h, 9:00 AM\u20135:00 PM"},
        DescriptionCase{"IntervalTwoHours", Recurrence::interval(120, {9, 0}, {17, 0}, std::nullopt, kNewYear),
                        "Every 2 h, 9:00 AM\u20135:00 PM"},
        DescriptionCase{"IntervalMinutes", Recurrence::interval(90, {9, 0}, {17, 0}, std::nullopt, kNewYear),
                        "Every 90 min, 9:00 AM\u20135:00 PM"},
        DescriptionCase{"IntervalWeekdaysUntil",
                        Recurrence::interval(15, {9, 0}, {17, 0}, Set{2, 3, 4, 5, 6}, kNewYear, kJune5Late),
                        "Every 15 min, 9:00 AM\u20135:00 PM, Weekdays until Jun 5"},
        DescriptionCase{"IntervalOvernightWeekends", Recurrence::interval(30, {22, 0}, {2, 0}, Set{1, 7}, kNewYear),
                        "Every 30 min, 10:00 PM\u20132:00 AM, Weekends"},
        DescriptionCase{"LastFridayEveryMonth", Recurrence::monthly(5, 6, std::nullopt, {18, 0}, kNewYear),
                        "Last Friday of every month at 6:00 PM"},
        DescriptionCase{"SecondMondaySummer", Recurrence::monthly(2, 2, Set{8, 6, 7}, {9, 0}, kNewYear, kJune5Late),
                        "2nd Monday of Jun, Jul, Aug at 9:00 AM until Jun 5"},
        DescriptionCase{"WeekZeroReadsFirst", Recurrence::monthly(0, 4, std::nullopt, {9, 0}, kNewYear),
                        "1st Wednesday of every month at 9:00 AM"},
        DescriptionCase{"WeekNineReadsLast", Recurrence::monthly(9, 3, std::nullopt, {9, 0}, kNewYear),
                        "Last Tuesday of every month at 9:00 AM"},
        DescriptionCase{"OutOfRangeWeekdayAndMonth", Recurrence::monthly(3, 9, Set{13, 12, 0}, {9, 0}, kNewYear),
                        "3rd Saturday of Dec at 9:00 AM"},
        DescriptionCase{"WeekdayBelowRange", Recurrence::monthly(3, -4, Set{13}, {9, 0}, kNewYear),
                        "3rd Sunday of  at 9:00 AM"},
        // Times outside the day read as the wall time they play at.
        DescriptionCase{"Minute70", Recurrence::daily({1, 70}, kNewYear), "Every day at 2:10 AM"},
        DescriptionCase{"Hour25", Recurrence::daily({25, 0}, kNewYear), "Every day at 1:00 AM"},
        DescriptionCase{"NegativeHour", Recurrence::daily({-1, 0}, kNewYear), "Every day at 11:00 PM"},
        // (2^63 − 1) minutes is 1087 minutes past a whole day: 18:07.
        DescriptionCase{"HugeHour", Recurrence::daily({INT64_MAX, 0}, kNewYear), "Every day at 6:07 PM"},
        // Names, times and dates follow the locale; the fixed words stay English.
        DescriptionCase{"GermanOnce", Recurrence::once(wall("2025-06-07 09:00 +02:00")), "Sa., 7. Juni, 09:00",
                        "Europe/Berlin", "de_DE"},
        DescriptionCase{"GermanMonthly",
                        Recurrence::monthly(5, 6, Set{6}, {18, 0}, kNewYear, wall("2025-06-05 23:30 +02:00")),
                        "Last Freitag of Juni at 18:00 until 5. Juni", "Europe/Berlin", "de_DE"},
        DescriptionCase{"GermanWeekdays", Recurrence::weekly({2, 3, 4, 5}, {7, 5}, kNewYear), "Mo.\u2013Do. at 07:05",
                        "Europe/Berlin", "de_DE"},
        DescriptionCase{"SydneyOnce", Recurrence::once(wall("2025-06-07 09:00 -04:00")), "Sat, Jun 7, 11:00 PM",
                        "Australia/Sydney"}),
    caseName);

struct WeekdaysCase {
    const char* name;
    // May hold numbers outside 1 to 7, which the summary has to leave out.
    Set days;
    const char* text;
};

class WeekdaysSummaryTest : public ::testing::TestWithParam<WeekdaysCase> { };

TEST_P(WeekdaysSummaryTest, Names)
{
    const auto& c = GetParam();
    EXPECT_EQ(Recurrence::weekdaysSummary(c.days, Calendar("America/New_York", "en_US")), c.text);
}

// Numbers outside 1 to 7 are dropped before a pattern is sought, so {-3, 2, 3, 4, 5, 6, 8} still
// reads Weekdays. Sunday is 1 but may close a run after Saturday: {1, 5, 6, 7} reads as Thursday
// to Sunday. A run does not go on from Sunday to Monday that way, so {1, 2, 7} is listed in number
// order instead. Two separate days are joined with an ampersand.
INSTANTIATE_TEST_SUITE_P(
    Sets, WeekdaysSummaryTest,
    ::testing::Values(WeekdaysCase{"EveryDay", {1, 2, 3, 4, 5, 6, 7}, "Every day"},
                      WeekdaysCase{"Weekdays", {2, 3, 4, 5, 6}, "Weekdays"},
                      WeekdaysCase{"Weekends", {1, 7}, "Weekends"},
                      WeekdaysCase{"RunMonThu", {2, 3, 4, 5}, "Mon\u2013Thu"},
                      WeekdaysCase{"RunTueSat", {3, 4, 5, 6, 7}, "Tue\u2013Sat"},
                      WeekdaysCase{"RunMonSat", {2, 3, 4, 5, 6, 7}, "Mon\u2013Sat"},
                      WeekdaysCase{"RunSunFri", {1, 2, 3, 4, 5, 6}, "Sun\u2013Fri"},
                      WeekdaysCase{"ThroughWeekendThuSun", {1, 5, 6, 7}, "Thu\u2013Sun"},
                      WeekdaysCase{"ThroughWeekendTueSun", {1, 3, 4, 5, 6, 7}, "Tue\u2013Sun"},
                      WeekdaysCase{"SundayMondaySaturdayIsNoRun", {1, 2, 7}, "Sun, Mon, Sat"},
                      WeekdaysCase{"Scattered", {2, 4, 6}, "Mon, Wed, Fri"}, WeekdaysCase{"Two", {3, 5}, "Tue & Thu"},
                      WeekdaysCase{"One", {4}, "Wed"}, WeekdaysCase{"None", {}, ""},
                      WeekdaysCase{"OutOfRangeLeftOut", {0, 2, 9}, "Mon"},
                      WeekdaysCase{"OutOfRangeDoesNotSpoilRun", {-3, 2, 3, 4, 5, 6, 8}, "Weekdays"},
                      WeekdaysCase{"OnlyOutOfRange", {0, 8, 100}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleDescription, EmptyWeeklySetBeginsWithTheSpaceOfAt)
{
    // The set's text is empty and the rest of the line is added unchanged, so the leading space
    // stays.
    EXPECT_EQ(Recurrence::weekly({}, {9, 0}, kNewYear).summary(Calendar("America/New_York", "en_US")), " at 9:00 AM");
}

TEST(RuleDescription, TimeTextFollowsTheLocaleClock)
{
    // Minute 5 keeps its leading zero on the 12-hour clock as on the 24-hour one.
    EXPECT_EQ((TimeOfDay{17, 5}).displayText(Calendar("America/New_York", "en_US")), "5:05 PM");
    EXPECT_EQ((TimeOfDay{17, 5}).displayText(Calendar("Europe/Berlin", "de_DE")), "17:05");
    // No end gives an empty suffix, so it can be appended without asking first whether a rule
    // ends.
    EXPECT_EQ(Recurrence::untilSuffix(std::nullopt, Calendar("America/New_York", "en_US")), "");
}

} // namespace
} // namespace orvane

// Week shifts, moving rules by whole days (also across daylight-saving changes) and the first
// schedule date of a manifest.

#include "TransferFixture.h"

#include "Orvane/transfer/DateShift.h"

namespace orvane::transfer::testing {
namespace {

// Local wall time in Berlin: 2025-06-14 is a Saturday.
TimePoint berlin(const Calendar& calendar, int y, int m, int d, int hour = 12, int minute = 0)
{
    return *calendar.instantOf(CalendarDay{y, m, d}, hour, minute);
}

struct WeekCase {
    const char* name;
    int toDay; // day of June 2025 (or beyond, normalised by the calendar)
    std::int64_t expected;
    friend void PrintTo(const WeekCase& c, std::ostream* os) { *os << c.name; }
};

class WeekShift : public ::testing::TestWithParam<WeekCase> { };

TEST_P(WeekShift, RoundsHalfAwayFromZeroToWholeWeeks)
{
    const Calendar calendar("Europe/Berlin", "en_US");
    const auto from = berlin(calendar, 2025, 6, 14, 23, 30); // late evening: the day counts, not the hours
    const auto day = Calendar::addingDays(CalendarDay{2025, 6, 14}, GetParam().toDay - 14);
    const auto to = *calendar.instantOf(day, 0, 15);
    EXPECT_EQ(weekShift(from, to, calendar), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeekShift,
                         ::testing::Values(WeekCase{"Same", 14, 0}, WeekCase{"ThreeAfter", 17, 0},
                                           WeekCase{"FourAfter", 18, 7}, WeekCase{"ThreeBefore", 11, 0},
                                           WeekCase{"FourBefore", 10, -7}, WeekCase{"TenAfter", 24, 7},
                                           WeekCase{"ElevenAfter", 25, 14},
                                           // Saturday 14 June 2025 to Monday 8 June 2026: 359 days, 51 weeks
                                           WeekCase{"NextYear", 14 + 359, 357}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShiftRecurrence, MovesOnlyDatesAndKeepsWallTimeAcrossDaylightSaving)
{
    const Calendar calendar("Europe/Berlin", "en_US");
    // 9:00 on Saturday 22 March 2025 (winter time) moved one week lands on 9:00 on 29 March... and two
    // weeks on 9:00 on 5 April (summer time), one hour less of absolute time than 14 × 24 h.
    const auto start = berlin(calendar, 2025, 3, 22, 9, 0);
    const auto end = berlin(calendar, 2025, 3, 25, 21, 0);
    const auto moved = shiftRecurrence(Recurrence::weekly({7}, TimeOfDay{9, 0}, start, end), 14, calendar);
    const auto& weekly = std::get<Recurrence::Weekly>(moved.value);
    EXPECT_EQ(weekly.start, berlin(calendar, 2025, 4, 5, 9, 0));
    EXPECT_EQ(weekly.start - start, 14 * 24h - 1h);
    EXPECT_EQ(*weekly.end, berlin(calendar, 2025, 4, 8, 21, 0));
    EXPECT_EQ(weekly.weekdays, std::set<std::int64_t>{7});
    EXPECT_EQ(weekly.time, (TimeOfDay{9, 0}));

    // Backwards over the autumn change.
    const auto once = shiftRecurrence(Recurrence::once(berlin(calendar, 2025, 11, 1, 18, 30)), -7, calendar);
    EXPECT_EQ(std::get<Recurrence::Once>(once.value).at, berlin(calendar, 2025, 10, 25, 18, 30));

    // Every case keeps what is not a date, and an absent end stays absent.
    const auto daily = shiftRecurrence(Recurrence::daily(TimeOfDay{7, 5}, start), 7, calendar);
    EXPECT_FALSE(std::get<Recurrence::Daily>(daily.value).end);
    const auto interval =
        Recurrence::interval(15, TimeOfDay{9, 0}, TimeOfDay{17, 0}, std::set<std::int64_t>{2, 3}, start, end);
    const auto movedInterval = std::get<Recurrence::Interval>(shiftRecurrence(interval, 7, calendar).value);
    EXPECT_EQ(movedInterval.minutes, 15);
    EXPECT_EQ(movedInterval.weekdays, (std::set<std::int64_t>{2, 3}));
    EXPECT_EQ(movedInterval.start, berlin(calendar, 2025, 3, 29, 9, 0));
    const auto monthly = Recurrence::monthly(5, 6, std::set<std::int64_t>{6}, TimeOfDay{20, 0}, start);
    const auto movedMonthly = std::get<Recurrence::Monthly>(shiftRecurrence(monthly, -14, calendar).value);
    EXPECT_EQ(movedMonthly.week, 5);
    EXPECT_EQ(movedMonthly.start, berlin(calendar, 2025, 3, 8, 9, 0));

    // Zero days returns every rule unchanged.
    for (const auto& rule : {Recurrence::once(start), interval, monthly})
        EXPECT_EQ(shiftRecurrence(rule, 0, calendar), rule);
}

TEST(FirstScheduleDate, EarliestRuleDateOfAnyCueOrNone)
{
    TransferManifest m;
    EXPECT_FALSE(firstScheduleDate(m));
    m.cues.push_back({fixedId(1), {}, false, Recurrence::daily(TimeOfDay{9, 0}, kNow + 48h), {}});
    m.cues.push_back({fixedId(2), {}, true, Recurrence::once(kNow + 24h), {}});
    m.cues.push_back({fixedId(3), {}, true, Recurrence::monthly(1, 2, {}, TimeOfDay{9, 0}, kNow + 72h), {}});
    EXPECT_EQ(firstScheduleDate(m), kNow + 24h);
}

} // namespace
} // namespace orvane::transfer::testing

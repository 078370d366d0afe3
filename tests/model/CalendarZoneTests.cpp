// The calendar's zone rules come from the system's time-zone data: zones whose rules changed
// after ICU's built-in copy play at the right time, zones newer than that copy are known, and
// zones whose rules did not change agree with ICU's copy over their whole history.

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/model/schedule/SystemTimeZone.h"

#include "model/RuleTestTimes.h"

#include <QTemporaryDir>
#include <fmt/chrono.h>
#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <filesystem>
#include <fstream>

namespace orvane {
namespace {

using testing::wall;

std::string showMinute(std::optional<TimePoint> t)
{
    if (!t)
        return "none";
    return fmt::format("{:%Y-%m-%d %H:%M} UTC", std::chrono::floor<std::chrono::minutes>(*t));
}

TEST(CalendarZones, WallTimesFollowTheSystemRulesWhereTheyChangedAfter2022)
{
    const struct {
        const char* zone;
        CalendarDay day;
        const char* expected;
    } cases[] = {
        // No daylight-saving time since October 2022.
        {"America/Mexico_City", {2025, 7, 1}, "2025-07-01 09:00 -06:00"},
        // Daylight-saving time again from April 2023.
        {"Africa/Cairo", {2025, 7, 1}, "2025-07-01 09:00 +03:00"},
        {"Africa/Cairo", {2023, 5, 1}, "2023-05-01 09:00 +03:00"},
        {"Africa/Cairo", {2023, 1, 10}, "2023-01-10 09:00 +02:00"},
        // One offset for all of Kazakhstan from March 2024.
        {"Asia/Almaty", {2025, 7, 1}, "2025-07-01 09:00 +05:00"},
        // A zone created after ICU's copy.
        {"America/Ciudad_Juarez", {2025, 7, 1}, "2025-07-01 09:00 -06:00"},
        // Rules that did not change, either side of a change and far ahead (past the last
        // transition written in the file).
        {"America/New_York", {2025, 7, 1}, "2025-07-01 09:00 -04:00"},
        {"America/New_York", {2025, 12, 1}, "2025-12-01 09:00 -05:00"},
        {"America/New_York", {2150, 7, 1}, "2150-07-01 09:00 -04:00"},
        {"Europe/Dublin", {2025, 1, 15}, "2025-01-15 09:00 +00:00"},
        {"Europe/Dublin", {2025, 7, 1}, "2025-07-01 09:00 +01:00"},
        {"Australia/Sydney", {2025, 7, 1}, "2025-07-01 09:00 +10:00"},
        {"Australia/Sydney", {2026, 1, 1}, "2026-01-01 09:00 +11:00"},
    };
    for (const auto& c : cases) {
        const Calendar calendar(c.zone, "en_US");
        EXPECT_EQ(calendar.timeZoneId(), c.zone);
        EXPECT_EQ(showMinute(calendar.instantOf(c.day, 9, 0)), showMinute(wall(c.expected))) << c.zone;
    }
}

TEST(CalendarZones, SkippedAndRepeatedWallTimesFollowTheSystemRules)
{
    const Calendar newYork("America/New_York", "en_US");
    // 02:30 does not exist on 2025-03-09: the next valid time is 03:00 EDT.
    EXPECT_EQ(showMinute(newYork.instantOf({2025, 3, 9}, 2, 30)), showMinute(wall("2025-03-09 03:00 -04:00")));
    // 01:30 occurs twice on 2025-11-02: the first, in EDT.
    EXPECT_EQ(showMinute(newYork.instantOf({2025, 11, 2}, 1, 30)), showMinute(wall("2025-11-02 01:30 -04:00")));
    // Cairo's change at midnight into Friday 2025-04-25: 00:30 does not exist.
    const Calendar cairo("Africa/Cairo", "en_US");
    EXPECT_EQ(showMinute(cairo.instantOf({2025, 4, 25}, 0, 30)), showMinute(wall("2025-04-25 01:00 +03:00")));
}

TEST(CalendarZones, StableZonesAgreeWithIcuOverTheirHistory)
{
    // Zones whose rules have not changed since 2022: every offset from 1900 to 2100 agrees.
    for (const char* id : {"America/New_York", "Europe/London", "Europe/Dublin", "Australia/Sydney",
                           "Australia/Lord_Howe", "Asia/Kolkata", "America/St_Johns", "Pacific/Chatham"}) {
        const auto ours = systemTimeZone(id);
        ASSERT_TRUE(ours) << id;
        const std::unique_ptr<icu::TimeZone> icu(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(id))));
        int differences = 0;
        for (UDate t = -2208988800000.0; t < 4102444800000.0 && differences < 3; t += 3.0 * 3600 * 1000 + 17) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t rawA = 0, dstA = 0, rawB = 0, dstB = 0;
            ours->getOffset(t, false, rawA, dstA, status);
            icu->getOffset(t, false, rawB, dstB, status);
            ASSERT_TRUE(U_SUCCESS(status));
            if (rawA + dstA != rawB + dstB) {
                ++differences;
                ADD_FAILURE() << id << " at " << t << ": " << rawA + dstA << " against " << rawB + dstB;
            }
        }
    }
}

TEST(CalendarZones, AYearWithoutSummerTimeBetweenYearsWithItKeepsStandardTime)
{
    // Each year here has no daylight-saving changes (or one only), while the years around it
    // follow the zone's present yearly rules: a daily 12:00 plays when ICU's own copy of the
    // rules says, on every day of those years and of the years either side.
    const struct {
        const char* zone;
        int firstYear, lastYear;
    } cases[] = {
        {"Europe/Tallinn", 1999, 2002},
        {"Europe/Riga", 1999, 2002},
        {"America/Port-au-Prince", 2015, 2017},
        {"Antarctica/Macquarie", 2009, 2011},
    };
    for (const auto& c : cases) {
        const Calendar ours(c.zone, "en_US");
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar icu(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(c.zone)), status);
        ASSERT_TRUE(U_SUCCESS(status)) << c.zone;
        int differences = 0;
        for (int year = c.firstYear; year <= c.lastYear; ++year)
            for (int month = 1; month <= 12; ++month)
                for (int day = 1; day <= 31 && differences < 3; ++day) {
                    icu.clear();
                    icu.setLenient(false);
                    icu.set(year, month - 1, day, 12, 0, 0);
                    const UDate expected = icu.getTime(status);
                    if (U_FAILURE(status)) { // no such day
                        status = U_ZERO_ERROR;
                        continue;
                    }
                    const auto played = ours.instantOf({year, month, day}, 12, 0);
                    const auto expectedTime = TimePoint(std::chrono::milliseconds(std::int64_t(expected)));
                    if (played != expectedTime) {
                        ++differences;
                        ADD_FAILURE() << c.zone << " " << year << "-" << month << "-" << day << " 12:00 plays at "
                                      << showMinute(played) << ", not " << showMinute(expectedTime);
                    }
                }
    }
}

TEST(CalendarZones, NamesThatAreNotPlainZoneNamesOrFilesThatAreNotZonesAreRefused)
{
    for (const char* id : {"", "../../../etc/passwd", "/etc/localtime", "America/../../etc/hostname",
                           "America//New_York", "America/New_York/", ".hidden", "Europe/Lon don"})
        EXPECT_FALSE(systemTimeZone(id)) << id;

    // A corrupt or truncated file: refused, and the calendar falls back to ICU's own rules.
    QTemporaryDir folder;
    const std::string base = folder.path().toStdString();
    std::string real;
    {
        std::ifstream in("/usr/share/zoneinfo/America/New_York", std::ios::binary);
        real.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(real.size(), 100u);
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"Empty", ""},
        {"NotTzif", "hello world, this is not a zone file at all, nothing to see here......."},
        {"Truncated", real.substr(0, real.size() / 2)},
        {"BadFooter", real.substr(0, real.rfind('\n', real.size() - 2)) + "\nEST5EDT,Q9\n"},
        // A real zone with more than a megabyte behind it: too large to be a zone file.
        {"Huge", real + std::string((1 << 20) + 1 - real.size(), '\n')},
    };
    for (const auto& f : files) {
        std::ofstream(base + "/" + f.name, std::ios::binary) << f.bytes;
        EXPECT_FALSE(systemTimeZone(f.name, base)) << f.name;
    }
    std::ofstream(base + "/Good", std::ios::binary) << real;
    EXPECT_TRUE(systemTimeZone("Good", base));

    const Calendar unknown("Nowhere/Special", "en_US");
    EXPECT_EQ(showMinute(unknown.instantOf({2025, 7, 1}, 9, 0)), showMinute(wall("2025-07-01 09:00 +00:00")));
}

} // namespace
} // namespace orvane

// Schedule rule values: equality, hashing, ordering of times, and the stored JSON form.

#include "Orvane/model/schedule/Recurrence.h"

#include "model/RuleTestTimes.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <unordered_set>

namespace orvane {
namespace {

using testing::wall;

// Checks that schedule rules survive the trip to JSON text and back, and that malformed text is
// refused with a message. Tables of cases feed three parameterised tests, for writing, tolerant
// reading and refusal; the plain tests after them cover equality, hashing, time order and the
// precision of instants. The usual path is a factory call, toJson or toJsonText, fromJsonText,
// then a comparison with the rule at the start. Instants in JSON are seconds since 2001-01-01 UTC,
// read as doubles, which is why the later tests dwell on rounding.
const TimePoint kStart = fromReferenceSeconds(770000000);
const TimePoint kEnd = fromReferenceSeconds(780000000);

struct WriteCase {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and must be unique within its table.
    const char* name;
    Recurrence rule;
    const char* text;
};

class RecurrenceWriteTest : public ::testing::TestWithParam<WriteCase> { };

TEST_P(RecurrenceWriteTest, WritesExactTextAndReadsItBack)
{
    const auto& c = GetParam();
    auto text = c.rule.toJsonText();
    ASSERT_TRUE(text.has_value());
    // Compares the exact characters, so member order and number form are fixed too: an instant of
    // whole seconds is written as 770000000, without a trailing .0.
    EXPECT_EQ(*text, c.text);
    auto back = Recurrence::fromJsonText(*text);
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, c.rule);
    EXPECT_EQ(back->hashValue(), c.rule.hashValue());
}

// Sets come out in ascending order whatever order they were given in: {6, 2, 4} is written as
// [2,4,6]. An absent end, weekday set or month set leaves its member out instead of writing null.
// A window whose end is earlier than its start, such as 22:00 to 2:00, is written as given.
INSTANTIATE_TEST_SUITE_P(
    AllCases, RecurrenceWriteTest,
    ::testing::Values(
        WriteCase{"OnceWithFraction", Recurrence::once(fromReferenceSeconds(770000000.5)),
                  R"({"once":{"_0":770000000.5}})"},
        WriteCase{"DailyWithoutEnd", Recurrence::daily({9, 0}, kStart),
                  R"({"daily":{"time":{"hour":9,"minute":0},"start":770000000}})"},
        WriteCase{"WeeklyWithEnd", Recurrence::weekly({6, 2, 4}, {7, 30}, kStart, kEnd),
                  R"({"weekly":{"weekdays":[2,4,6],"time":{"hour":7,"minute":30},"start":770000000,"end":780000000}})"},
        WriteCase{
            "IntervalEveryDay", Recurrence::interval(15, {9, 0}, {17, 0}, std::nullopt, kStart),
            R"({"interval":{"minutes":15,"windowStart":{"hour":9,"minute":0},"windowEnd":{"hour":17,"minute":0},"start":770000000}})"},
        WriteCase{
            "IntervalOnWeekdays", Recurrence::interval(60, {22, 0}, {2, 0}, std::set<std::int64_t>{6}, kStart, kEnd),
            R"({"interval":{"minutes":60,"windowStart":{"hour":22,"minute":0},"windowEnd":{"hour":2,"minute":0},"weekdays":[6],"start":770000000,"end":780000000}})"},
        WriteCase{"MonthlyEveryMonth", Recurrence::monthly(5, 6, std::nullopt, {18, 0}, kStart),
                  R"({"monthly":{"week":5,"weekday":6,"time":{"hour":18,"minute":0},"start":770000000}})"},
        WriteCase{
            "MonthlySomeMonths", Recurrence::monthly(1, 2, std::set<std::int64_t>{8, 6, 7}, {9, 15}, kStart, kEnd),
            R"({"monthly":{"week":1,"weekday":2,"months":[6,7,8],"time":{"hour":9,"minute":15},"start":770000000,"end":780000000}})"},
        // No range is checked when writing or reading.
        WriteCase{
            "OutOfRangeValues", Recurrence::monthly(0, 9, std::set<std::int64_t>{13}, {25, 70}, kStart),
            R"({"monthly":{"week":0,"weekday":9,"months":[13],"time":{"hour":25,"minute":70},"start":770000000}})"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    const char* text;
    Recurrence expected;
};

class RecurrenceReadTest : public ::testing::TestWithParam<ReadCase> { };

TEST_P(RecurrenceReadTest, ReadsTolerantForms)
{
    const auto& c = GetParam();
    auto rule = Recurrence::fromJsonText(c.text);
    ASSERT_TRUE(rule.has_value()) << rule.error().message;
    EXPECT_EQ(*rule, c.expected);
}

// An explicit null reads like a missing member, for the end as for the weekdays. Arrays become
// sets, so [6,2,4,2] gives {2, 4, 6}, and 770000000.0 is the same instant as 770000000. An empty
// months array is not null: it stays an empty set, which differs from having no set.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecurrenceReadTest,
    ::testing::Values(
        ReadCase{"OtherMemberIgnored", R"({"note":1,"daily":{"time":{"hour":9,"minute":0},"start":770000000}})",
                 Recurrence::daily({9, 0}, kStart)},
        ReadCase{"NullEndIsNoEnd", R"({"daily":{"time":{"hour":9,"minute":0},"start":770000000,"end":null}})",
                 Recurrence::daily({9, 0}, kStart)},
        ReadCase{"AnyOrderDuplicatesAndUnknownKeys",
                 R"({"weekly":{"x":true,"start":770000000.0,"weekdays":[6,2,4,2],"time":{"minute":30,"hour":7}}})",
                 Recurrence::weekly({2, 4, 6}, {7, 30}, kStart)},
        ReadCase{
            "NullWeekdaysIsEveryDay",
            R"({"interval":{"minutes":5,"windowStart":{"hour":9,"minute":0},"windowEnd":{"hour":9,"minute":0},"weekdays":null,"start":770000000}})",
            Recurrence::interval(5, {9, 0}, {9, 0}, std::nullopt, kStart)},
        ReadCase{"EmptyMonthsKept",
                 R"({"monthly":{"week":2,"weekday":3,"months":[],"time":{"hour":9,"minute":0},"start":770000000}})",
                 Recurrence::monthly(2, 3, std::set<std::int64_t>{}, {9, 0}, kStart)}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefuseCase {
    const char* name;
    const char* text;
    const char* message; // nullptr: any message
};

class RecurrenceRefuseTest : public ::testing::TestWithParam<RefuseCase> { };

TEST_P(RecurrenceRefuseTest, Refuses)
{
    const auto& c = GetParam();
    auto rule = Recurrence::fromJsonText(c.text);
    ASSERT_FALSE(rule.has_value());
    EXPECT_FALSE(rule.error().message.empty());
    // A null message must not reach the comparison, which would read through the pointer.
    if (c.message) {
        EXPECT_EQ(rule.error().message, c.message);
    }
}

// Only known case names count towards the one key expected: an object with just yearly has none,
// and one with both daily and weekly has two, so both get the same message. Weekly must have its
// weekdays, whereas an interval may leave them out. Numbers with a fraction are refused for
// weekdays and weeks rather than rounded: 2.5 is not read as 2 or 3.
INSTANTIATE_TEST_SUITE_P(
    Errors, RecurrenceRefuseTest,
    ::testing::Values(
        RefuseCase{"NotAnObject", R"([{"once":{"_0":1}}])", nullptr},
        RefuseCase{"EmptyObject", R"({})", "Invalid number of keys found, expected one."},
        RefuseCase{"OnlyUnknownMembers", R"({"yearly":{}})", "Invalid number of keys found, expected one."},
        RefuseCase{
            "TwoCases",
            R"({"daily":{"time":{"hour":9,"minute":0},"start":1},"weekly":{"weekdays":[],"time":{"hour":9,"minute":0},"start":1}})",
            "Invalid number of keys found, expected one."},
        RefuseCase{"CaseValueNotObject", R"({"once":5})", nullptr},
        RefuseCase{"MissingInstant", R"({"once":{}})", nullptr},
        RefuseCase{"MissingStart", R"({"daily":{"time":{"hour":9,"minute":0}}})", nullptr},
        RefuseCase{"MissingMinute", R"({"daily":{"time":{"hour":9},"start":1}})", nullptr},
        RefuseCase{"TimeNotObject", R"({"daily":{"time":"09:00","start":1}})", nullptr},
        RefuseCase{"InstantAsText", R"({"daily":{"time":{"hour":9,"minute":0},"start":"2025-01-01"}})", nullptr},
        RefuseCase{"FractionalWeekday", R"({"weekly":{"weekdays":[2.5],"time":{"hour":9,"minute":0},"start":1}})",
                   nullptr},
        RefuseCase{"WeekdaysNotArray", R"({"weekly":{"weekdays":2,"time":{"hour":9,"minute":0},"start":1}})", nullptr},
        RefuseCase{"MissingWeekdaysOfWeekly", R"({"weekly":{"time":{"hour":9,"minute":0},"start":1}})", nullptr},
        RefuseCase{"MissingMinutes",
                   R"({"interval":{"windowStart":{"hour":9,"minute":0},"windowEnd":{"hour":9,"minute":0},"start":1}})",
                   nullptr},
        RefuseCase{"FractionalWeek", R"({"monthly":{"week":1.5,"weekday":2,"time":{"hour":9,"minute":0},"start":1}})",
                   nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecurrenceValues, OptionalSetsAbsentAndEmptyDiffer)
{
    const auto everyDay = Recurrence::interval(10, {9, 0}, {10, 0}, std::nullopt, kStart);
    const auto never = Recurrence::interval(10, {9, 0}, {10, 0}, std::set<std::int64_t>{}, kStart);
    EXPECT_NE(everyDay, never);
    // Unequal values may share a hash in general; this asks that the presence of the set goes into
    // it and not only its elements, as both rules have none.
    EXPECT_NE(everyDay.hashValue(), never.hashValue());
    EXPECT_EQ(
        never.toJson().dump(),
        R"({"interval":{"minutes":10,"windowStart":{"hour":9,"minute":0},"windowEnd":{"hour":10,"minute":0},"weekdays":[],"start":770000000}})");
}

TEST(RecurrenceValues, EqualityAndHashFollowTheValues)
{
    // Rules equal by value collapse in a hash set; a different case with the same values,
    // or a different end, does not.
    std::unordered_set<Recurrence> rules{
        Recurrence::weekly({2, 4, 6}, {9, 0}, kStart),
        Recurrence::weekly({6, 4, 2}, {9, 0}, kStart),
        Recurrence::weekly({2, 4, 6}, {9, 0}, kStart, kEnd),
        Recurrence::daily({9, 0}, kStart),
        Recurrence::daily({9, 0}, kStart, kEnd),
        Recurrence::monthly(1, 2, std::nullopt, {9, 0}, kStart),
        Recurrence::monthly(1, 2, std::set<std::int64_t>{}, {9, 0}, kStart),
    };
    // Seven rules go in and the first two hold the same weekdays in a different order, which
    // leaves six. That needs equal hashes as well as equality, or the second rule would not be
    // recognised as a duplicate.
    EXPECT_EQ(rules.size(), 6u);
    EXPECT_NE(Recurrence::daily({9, 0}, kStart), Recurrence::daily({9, 0}, kStart + std::chrono::seconds(1)));
}

// Order uses hour times 60 plus minute, while equality looks at the two fields: {1, 70} is 130
// minutes, after {2, 0} at 120 and level with {2, 10}. Neither of two such times is less than the
// other though they are unequal, so an ordered set or map would keep only one of them.
TEST(RecurrenceValues, TimesOrderByMinuteOfDayButCompareBothFields)
{
    const TimeOfDay late{1, 70};
    EXPECT_GT(late, (TimeOfDay{2, 0}));
    EXPECT_FALSE(late < (TimeOfDay{2, 10}) || late > (TimeOfDay{2, 10}));
    EXPECT_NE(late, (TimeOfDay{2, 10}));
    EXPECT_LT((TimeOfDay{23, 59}), (TimeOfDay{24, 0}));
    // Values no editor makes still order without overflow.
    const TimeOfDay huge{INT64_MAX, 0};
    // Multiplied by 60 in wrapping 64-bit arithmetic, INT64_MAX would give -60 and INT64_MIN would
    // give 0, so the first would sort before midnight and the second level with it. Both checks
    // below would then fail.
    const TimeOfDay negative{INT64_MIN, 0};
    EXPECT_GT(huge, (TimeOfDay{23, 59}));
    EXPECT_LT(negative, (TimeOfDay{0, 0}));
    EXPECT_EQ(std::hash<TimeOfDay>{}(late), std::hash<TimeOfDay>{}(TimeOfDay{1, 70}));
}

TEST(RecurrenceValues, InstantsKeepTheirMoment)
{
    // 2025-06-07 13:00 UTC is 770994000 seconds after 2001-01-01.
    const auto rule = Recurrence::once(wall("2025-06-07 09:00 -04:00"));
    EXPECT_EQ(rule.toJson().dump(), R"({"once":{"_0":770994000}})");
}

TEST(RecurrenceValues, InstantsWithFractionsRoundTripExactly)
{
    using namespace std::chrono;
    // Instants to the microsecond, near today, before 2001 and near both ends of the range.
    const TimePoint instants[] = {
        wall("2025-06-07 09:00 -04:00") + microseconds(123456),
        wall("2025-06-07 09:00 -04:00") + microseconds(1),
        wall("2025-06-07 09:00 -04:00") + milliseconds(999) + microseconds(999),
        wall("2025-06-07 09:00 -04:00") + milliseconds(100),
        wall("1990-02-03 04:05 +00:00") + microseconds(654321),
        wall("2261-03-01 12:00 +00:00") + microseconds(333333),
        wall("1750-03-01 12:00 +00:00") + microseconds(777777),
    };
    // A double near 770994000 steps by about 0.12 microseconds, and one near 8200000000 by about
    // 0.95, so a microsecond still gets a number of its own even at the far dates.
    for (const TimePoint& t : instants) {
        // Puts the instant in the three places a rule can hold one: the single moment, the start
        // and, slightly later, the end. The deduced initializer list lives until the end of this
        // loop body.
        const auto rules = {Recurrence::once(t), Recurrence::daily({9, 0}, t, t + microseconds(17)),
                            Recurrence::interval(5, {9, 0}, {10, 0}, std::nullopt, t, t + seconds(1))};
        for (const Recurrence& r : rules) {
            auto back = Recurrence::fromJsonText(r.toJson().dump());
            ASSERT_TRUE(back.has_value()) << back.error().message;
            EXPECT_EQ(*back, r) << r.toJson().dump();
        }
    }

    // Whatever number a file holds, a rule read back from it is equal to itself once written
    // and read again.
    for (const char* number : {"770994000.1234567", "770994000.12345678", "-1.0000001", "0.9999996", "8199999999.9"}) {
        auto read = Recurrence::fromJsonText(fmt::format(R"({{"once":{{"_0":{}}}}})", number));
        ASSERT_TRUE(read.has_value()) << number;
        auto again = Recurrence::fromJsonText(read->toJson().dump());
        ASSERT_TRUE(again.has_value()) << number;
        // Compares the second reading with the first, not with the digits typed, which the
        // conversion to a double may have rounded already.
        EXPECT_EQ(*again, *read) << number << " was written as " << read->toJson().dump();
    }
}

// Rules made at the clock's own instants (to the nanosecond) are, read back, the rules that
// were made: the program holds what it stores.
TEST(RecurrenceValues, RulesMadeAtTheClocksInstantsReadBackEqual)
{
    using namespace std::chrono;
    const SystemClock clock;
    const TimePoint base = clock.now();
    std::size_t differ = 0;
    for (std::int64_t i = 0; i < 50'000; ++i) {
        // Steps of 7919 nanoseconds plus a remainder from 0 to 999 move the instant through
        // changing positions between neighbouring doubles. The whole run spans about 0.4 seconds:
        // the last step adds 49,999 * 7919 + 999 nanoseconds.
        const TimePoint t = base + nanoseconds(i * 7'919 + i % 1'000);
        for (const Recurrence& r : {Recurrence::once(t), Recurrence::weekly({2, 4}, {9, 30}, t, t + hours(30))}) {
            auto back = Recurrence::fromJsonText(r.toJson().dump());
            ASSERT_TRUE(back.has_value()) << back.error().message;
            differ += *back == r ? 0 : 1;
        }
    }
    EXPECT_EQ(differ, 0u);
    // Made twice, a rule is the same rule.
    const TimePoint now = clock.now();
    // The instant taken out of a rule has already been rounded to what is stored, so making a rule
    // from it must not shift it again.
    EXPECT_EQ(Recurrence::once(now), Recurrence::once(std::get<Recurrence::Once>(Recurrence::once(now).value).at));
}

TEST(RecurrenceValues, AStoredInstantIsTheNumberItReadsAndWritesBackBitForBit)
{
    const Calendar calendar("UTC", "en_US");
    // std::nextafter gives the very next double above 700000000.1, about 119 nanoseconds away; the
    // two must not fall together on reading.
    for (double number : {290246400.999, 700000000.1, 770994000.1234567, 799999999.9999999,
                          std::nextafter(700000000.1, 1e10), -1.0000001, 8199000000.5}) {
        SCOPED_TRACE(fmt::format("{}", number));
        // fmt prints the shortest digits that identify the double, so parsing them yields the same
        // bits.
        auto rule = Recurrence::fromJsonText(fmt::format(R"({{"once":{{"_0":{}}}}})", number));
        ASSERT_TRUE(rule.has_value());
        const TimePoint at = std::get<Recurrence::Once>(rule->value).at;
        // The instant every other reader of that number gives (the system state file's, say).
        EXPECT_EQ(at, fromReferenceSeconds(number));
        const double written = rule->toJson()["once"]["_0"].get<double>();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(written), std::bit_cast<std::uint64_t>(number));
        // Strictly after: never at its own instant, however that was read.
        EXPECT_FALSE(rule->nextOccurrence(fromReferenceSeconds(number), calendar));
        // One nanosecond before the instant is early enough to find it; together with the check
        // above, this places the boundary exactly at the instant.
        EXPECT_EQ(rule->nextOccurrence(at - std::chrono::nanoseconds(1), calendar), at);
    }
}

TEST(RecurrenceValues, InstantsTheClockCannotHoldAreRefused)
{
    // Nanoseconds since 1970 in 64 bits reach about 9223372036 seconds either way. As 2001 begins
    // 978307200 seconds after 1970, the numbers that fit run from about -10201679236 to
    // 8245064836, so 8300000000 and -11000000000 lie outside. The 1e12 sits in the end, which
    // needs the same check as the start.
    for (const char* text : {
             R"({"daily":{"time":{"hour":9,"minute":0},"start":1e300}})",
             R"({"daily":{"time":{"hour":9,"minute":0},"start":-1e300}})",
             R"({"daily":{"time":{"hour":9,"minute":0},"start":770000000,"end":1e12}})",
             R"({"once":{"_0":8300000000}})",
             R"({"once":{"_0":-11000000000}})",
         }) {
        auto rule = Recurrence::fromJsonText(text);
        ASSERT_FALSE(rule.has_value()) << text;
        EXPECT_THAT(rule.error().message, ::testing::HasSubstr("outside the dates that can be held")) << text;
    }
    // The last dates it holds read as they are.
    auto late = Recurrence::fromJsonText(R"({"once":{"_0":8199000000}})");
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(std::get<Recurrence::Once>(late->value).at, fromReferenceSeconds(8199000000));
}

TEST(RecurrenceValues, TheEarliestDatesReadWriteAndStoreAsThemselves)
{
    // Before about 1708 the nanoseconds since 2001 no longer fit where those since 1970 still do.
    for (const char* text : {R"({"once":{"_0":-10100000000.25}})", R"({"once":{"_0":-9900000000}})"}) {
        // Counted from 1970, -9900000000 becomes -8921692800 seconds, which fits as nanoseconds;
        // counted from 2001 it is past the limit of about -9223372036. The conversion must
        // therefore not pass through a 64-bit nanosecond count from 2001.
        auto rule = Recurrence::fromJsonText(text);
        ASSERT_TRUE(rule.has_value()) << text;
        EXPECT_EQ(rule->stored(), *rule) << text;
        auto back = Recurrence::fromJsonText(rule->toJson().dump());
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, *rule) << text;
    }
    // The same dates written as dates, as a transfer manifest carries them.
    const Json iso = Json::parse(R"({"daily":{"time":{"hour":9,"minute":0},"start":"1690-03-01T00:00:00Z"}})");
    auto rule = Recurrence::fromJson(iso, DateForm::iso8601);
    ASSERT_TRUE(rule.has_value()) << rule.error().message;
    EXPECT_EQ(rule->stored(), *rule);
    EXPECT_EQ(rule->toJson(DateForm::iso8601), iso);
    // Without a DateForm the instant is written and read as a number, so this leads the same date
    // through the other form.
    auto asNumber = Recurrence::fromJson(rule->toJson());
    ASSERT_TRUE(asNumber.has_value()) << asNumber.error().message;
    EXPECT_EQ(*asNumber, *rule);
}

} // namespace
} // namespace orvane

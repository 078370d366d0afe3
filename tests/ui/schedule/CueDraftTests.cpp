// The rule draft: rules to drafts and back, defaults kept for what a rule does not set, and the
// order of the validation messages.

#include "ui/schedule/NewYorkCalendar.h"

#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/schedule/CueDraft.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

namespace {

const TimePoint kNow = TimePoint(std::chrono::seconds(1780300800)); // 2026-06-01 08:00 UTC
// Two days before kNow, so a draft that took its start from the loading moment instead of the rule
// would fail the comparisons below.
const TimePoint kStart = kNow - 48h;
using orvane::testing::kNewYork;

// One case: the name becomes the test's suffix, and the rule must survive loading and rebuilding.
struct RoundTrip {
    const char* name;
    Recurrence rule;
};

class CueDraftRoundTrip : public ::testing::TestWithParam<RoundTrip> { };

TEST_P(CueDraftRoundTrip, RuleComesBackUnchanged)
{
    const auto& rule = GetParam().rule;
    const auto draft = CueDraft::fromRecurrence(rule, kNewYork, kNow);
    // Compares whole rules, so a field lost in either direction fails here, including an absent
    // end or day set that comes back as a present one.
    EXPECT_EQ(draft.recurrence(), rule);
    EXPECT_FALSE(draft.validationMessage());
}

// Repeating kinds appear with their optional parts both set and unset. GoogleTest needs the names
// from the generator to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, CueDraftRoundTrip,
    ::testing::Values(
        RoundTrip{"Once", Recurrence::once(kNow + 3h)}, RoundTrip{"DailyNoEnd", Recurrence::daily({7, 30}, kStart)},
        RoundTrip{"DailyEnd", Recurrence::daily({7, 30}, kStart, kStart + 72h)},
        RoundTrip{"Weekly", Recurrence::weekly({2, 4}, {18, 5}, kStart)},
        RoundTrip{"IntervalEveryDay", Recurrence::interval(15, {9, 0}, {17, 0}, std::nullopt, kStart)},
        RoundTrip{"IntervalDays",
                  Recurrence::interval(45, {9, 0}, {17, 0}, std::set<std::int64_t>{1, 7}, kStart, kStart + 24h)},
        RoundTrip{"MonthlyEvery", Recurrence::monthly(5, 6, std::nullopt, {20, 0}, kStart)},
        RoundTrip{"MonthlySome", Recurrence::monthly(2, 1, std::set<std::int64_t>{3, 12}, {8, 0}, kStart)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CueDraft, DefaultDraftIsWeeklyWithoutDaysUntilAnotherKind)
{
    auto draft = CueDraft::makeDefault(kNow);
    EXPECT_EQ(draft.kind, CueDraft::Kind::weekly);
    EXPECT_EQ(draft.time, (TimeOfDay{9, 0}));
    EXPECT_EQ(draft.start, kNow);
    // Only the selected kind is validated: the empty day set blocks a weekly draft, but the same
    // draft passes once its kind is daily or monthly.
    EXPECT_EQ(draft.validationMessage(), "Pick at least one day.");
    draft.kind = CueDraft::Kind::daily;
    EXPECT_FALSE(draft.validationMessage());
    draft.kind = CueDraft::Kind::monthly;
    EXPECT_FALSE(draft.validationMessage());
    // Only the kind was changed, so 3, 7 and 09:00 are the defaults that makeDefault filled in for
    // a monthly rule.
    EXPECT_EQ(draft.recurrence(), Recurrence::monthly(3, 7, std::nullopt, {9, 0}, kNow));
}

TEST(CueDraft, IntervalChecksDaysBeforeMinutesAndBuildsAtLeastOneMinute)
{
    struct Case {
        bool allDays;
        std::set<std::int64_t> days;
        std::int64_t minutes;
        std::optional<std::string> message;
    };
    // The second case breaks both rules, no days and 0 minutes, and must report the days. The
    // first has no days either, but every day is on, so only the minutes count.
    const Case cases[] = {
        {true, {}, 0, "Interval must be at least 1 minute."},
        {false, {}, 0, "Pick at least one day."},
        {false, {3}, -5, "Interval must be at least 1 minute."},
        {false, {3}, 1, std::nullopt},
        {true, {}, 30, std::nullopt},
    };
    for (const auto& c : cases) {
        auto draft = CueDraft::makeDefault(kNow);
        draft.kind = CueDraft::Kind::interval;
        draft.intervalAllDays = c.allDays;
        draft.weekdays = c.days;
        draft.everyMinutes = c.minutes;
        EXPECT_EQ(draft.validationMessage(), c.message) << c.minutes;
        const auto& rule = std::get<Recurrence::Interval>(draft.recurrence().value);
        // A rule can be built even from a draft that fails validation: -5 and 0 minutes both
        // become 1, while 30 stays 30.
        EXPECT_EQ(rule.minutes, std::max<std::int64_t>(c.minutes, 1));
    }
}

TEST(CueDraft, DaysPickedButEveryDayOnGiveAnEveryDayRule)
{
    auto draft = CueDraft::makeDefault(kNow);
    draft.kind = CueDraft::Kind::interval;
    draft.weekdays = {2, 3};
    const auto rule = draft.recurrence();
    // The default draft has every day on, which outweighs the picked days 2 and 3. The rule
    // doesn't store them, so loading it back can't restore them.
    EXPECT_FALSE(std::get<Recurrence::Interval>(rule.value).weekdays);
    const auto back = CueDraft::fromRecurrence(rule, kNewYork, kNow);
    EXPECT_TRUE(back.intervalAllDays);
    EXPECT_TRUE(back.weekdays.empty());
}

TEST(CueDraft, EndBeforeStartBecomesTheStartAndNoEndLoadsAsStart)
{
    auto draft = CueDraft::makeDefault(kNow);
    draft.kind = CueDraft::Kind::daily;
    draft.hasEnd = true;
    draft.end = kNow - 24h;
    // An end 24 hours before the start is raised to the start, kNow, when the rule is built.
    EXPECT_EQ(std::get<Recurrence::Daily>(draft.recurrence().value).end, kNow);

    const auto loaded = CueDraft::fromRecurrence(Recurrence::weekly({2}, {9, 0}, kStart), kNewYork, kNow);
    EXPECT_FALSE(loaded.hasEnd);
    // The end field still gets a usable value, the rule's start, but with hasEnd false it stays
    // out of the rebuilt rule.
    EXPECT_EQ(loaded.end, kStart);
    EXPECT_FALSE(std::get<Recurrence::Weekly>(loaded.recurrence().value).end);
}

TEST(CueDraft, OnceLoadsTheWallTimeWithoutSecondsAndKeepsTheLoadingMoment)
{
    // 14:37:20 in New York (EDT, UTC-4).
    const TimePoint at = TimePoint(std::chrono::seconds(1780339040));
    const auto draft = CueDraft::fromRecurrence(Recurrence::once(at), kNewYork, kNow);
    EXPECT_EQ(draft.kind, CueDraft::Kind::once);
    // The time field drops the 20 seconds, while onceAt keeps the exact instant.
    EXPECT_EQ(draft.time, (TimeOfDay{14, 37}));
    EXPECT_EQ(draft.onceAt, at);
    // A one-time rule has no start or end of its own, so both fields fall back to the moment
    // passed in.
    EXPECT_EQ(draft.start, kNow);
    EXPECT_EQ(draft.end, kNow);
}

TEST(CueDraft, KindWordsRoundTrip)
{
    for (const auto kind : CueDraft::kKinds)
        EXPECT_EQ(CueDraft::kindFromRaw(CueDraft::rawValue(kind)), kind);
    // An unknown word yields no kind, not a default one.
    EXPECT_FALSE(CueDraft::kindFromRaw("yearly"));
}

} // namespace

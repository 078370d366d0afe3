// ISO 8601 internet date-times: written in UTC to the whole second, read strictly.

#include "Orvane/base/DateForm.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvane {
namespace {

using namespace std::chrono;

const TimePoint kSaturday = TimePoint(seconds(1749894000)); // 2025-06-14 09:40:00 UTC

TEST(DateForm, WritesUtcWholeSecondsDroppingFractions)
{
    EXPECT_EQ(iso8601Text(kSaturday), "2025-06-14T09:40:00Z");
    EXPECT_EQ(iso8601Text(kSaturday + milliseconds(999)), "2025-06-14T09:40:00Z");
    // Dropping a fraction means going down to the second already begun: 09:39:59.999 is written as
    // 09:39:59, not rounded up to 09:40:00.
    EXPECT_EQ(iso8601Text(kSaturday - milliseconds(1)), "2025-06-14T09:39:59Z");
    EXPECT_EQ(iso8601Text(TimePoint(seconds(-1))), "1969-12-31T23:59:59Z");
    // The round trip is exact only because this instant has no fraction to lose.
    EXPECT_EQ(parseIso8601(iso8601Text(kSaturday)), kSaturday);
}

TEST(DateForm, ReadsOnlyInternetDateTimes)
{
    // An offset is subtracted to reach UTC: 11:40 at +02:00 and 05:10 at -04:30 are both 09:40.
    // The refused texts each break one rule, such as a fraction, a missing zone, a space for the
    // T, a sign before the year or a one-digit month. 2025-02-29 has the right shape but is no
    // date, while 2024 is a leap year.
    const struct {
        const char* text;
        std::optional<TimePoint> expected;
    } cases[] = {
        {"2025-06-14T09:40:00Z", kSaturday},
        {"2025-06-14t09:40:00z", kSaturday},
        {"2025-06-14T11:40:00+02:00", kSaturday},
        {"2025-06-14T05:10:00-04:30", kSaturday},
        {"2024-02-29T00:00:00Z", TimePoint(seconds(1709164800))},
        {"2025-06-14T09:40:00.000Z", std::nullopt},
        {"2025-06-14T09:40:00", std::nullopt},
        {"2025-06-14 09:40:00Z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-06-14T24:00:00Z", std::nullopt},
        {"2025-06-14T09:60:00Z", std::nullopt},
        {"2025-06-14T09:40:00+24:00", std::nullopt},
        {"+2025-06-14T09:40:00Z", std::nullopt},
        {"9999-06-14T09:40:00Z", std::nullopt}, // beyond what an instant holds
        {"2025-6-14T09:40:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIso8601(c.text), c.expected) << c.text;
}

} // namespace
} // namespace orvane

// The LCD's main line, rule by rule, the zone job line and the countdown's boundaries.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/ui/main/NextUpText.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

// The tables below derive their start and fire times from this fixed instant, so the expected
// texts don't depend on when the tests run.
const TimePoint kNow = fromReferenceSeconds(800'000'000);

// At 1000 samples per second, s * 1000 zero samples in one channel last s seconds. Zero gives an
// empty channel, which the live microphone rows use.
std::shared_ptr<const AudioBuffer> seconds(double s)
{
    return std::make_shared<AudioBuffer>(1000.0, std::vector<std::vector<float>>{std::vector<float>(s * 1000)});
}

PlayRequest request(std::string title, double length, PlayTier tier = PlayTier::board)
{
    PlayRequest r;
    r.title = std::move(title);
    r.buffer = seconds(length);
    r.tier = tier;
    return r;
}

// The step counts from zero while the line counts from one, so step 2 of 5 reads "STEP 3/5". The
// 75 seconds remaining read "1:15 LEFT".
PAEngine::SequenceProgress progress(bool waiting, bool held)
{
    return {
        .step = 2, .count = 5, .title = "Welcome", .remaining = 75, .waitingForGo = waiting, .heldBetweenSteps = held};
}

PAEngine::ZoneJob job(std::string title, std::vector<std::string> zones, double length, double startedAgo,
                      bool chime = false)
{
    PAEngine::ZoneJob j;
    j.request = request(std::move(title), length);
    ZoneRoute route;
    route.names = std::move(zones);
    j.request.route = route;
    if (chime) {
        j.request.chime = seconds(2);
        j.request.gapMilliseconds = 500;
    }
    j.startedAt = kNow - std::chrono::milliseconds(static_cast<long long>(startedAgo * 1000));
    return j;
}

struct Case {
    const char* name;
    NextUpState state;
    std::string expected;
};

} // namespace

TEST(NextUpText, FirstRuleThatAppliesGivesTheLine)
{
    const Calendar calendar("UTC", "en_US");
    // Half past two on kNow's own day in the calendar's zone, so the Standby row can expect a
    // literal "2:30 PM".
    const TimePoint fireAt = *calendar.instantOf(*calendar.dayOf(kNow), 14, 30);
    const auto fire = [&](TimePoint at) { return Scheduler::NextFire{at, QUuid::createUuid(), "Welcome"}; };
    auto gates = request("Gates", 30);

    // Each row sets just the fields its rule needs and leaves the rest at their defaults. Rows
    // that set two competing fields pin the precedence: a missing device beats missing zones,
    // playing beats missing zones, and held beats waiting for GO. In the zone jobs row, Bar
    // started 5.5 seconds ago, less 2.5 for chime and gap, so it shows 0:03. A fire 299 seconds
    // ahead shows T-04:59.
    std::vector<Case> cases{
        {"device missing wins over zones",
         {.deviceMissing = true, .missingZones = {"Hall"}},
         "OUTPUT MISSING · WAITING FOR DEVICE"},
        {"missing zones while idle", {.missingZones = {"Hall", "Park"}}, "OUTPUT MISSING · HALL, PARK"},
        {"missing zones while playing",
         {.isPlaying = true, .nowPlaying = gates, .playPosition = 12, .missingZones = {"Hall"}},
         "GATES · 0:12/0:30"},
        {"sequence step",
         {.sequence = progress(false, false), .nowPlaying = request("Opening", 300)},
         "OPENING · STEP 3/5 · WELCOME · 1:15 LEFT"},
        {"sequence waits for GO",
         {.sequence = progress(true, false), .nowPlaying = request("Opening", 300)},
         "OPENING · PRESS GO FOR STEP 3/5 · WELCOME"},
        {"sequence held",
         {.sequence = progress(true, true), .nowPlaying = request("Opening", 300)},
         "OPENING · ON HOLD BEFORE STEP 3/5 · WELCOME"},
        {"live voice",
         {.nowPlaying = request("Mic", 0, PlayTier::liveMic), .playStartedAt = kNow - std::chrono::seconds(65)},
         "MIC · 1:05"},
        {"live voice without start", {.nowPlaying = request("Mic", 0, PlayTier::liveMic)}, "MIC · 0:00"},
        {"two zone jobs",
         {.zoneJobs = {job("Gates", {"Hall"}, 30, 12), job("Bar", {"Park"}, 20, 5.5, true)}},
         "GATES · HALL · 0:12/0:30 + BAR · PARK · 0:03/0:20"},
        {"nothing scheduled", {}, "NOTHING SCHEDULED"},
        {"next fire while Live",
         {.nextFire = fire(kNow + std::chrono::seconds(299)), .isArmed = true},
         calendar.formatSkeleton(kNow + std::chrono::seconds(299), "jmm") + " WELCOME · T-04:59"},
        {"passed fire never negative",
         {.nextFire = fire(kNow - std::chrono::seconds(30)), .isArmed = true},
         calendar.formatSkeleton(kNow - std::chrono::seconds(30), "jmm") + " WELCOME · T-00:00"},
        {"next fire in Standby", {.nextFire = fire(fireAt)}, "2:30 PM WELCOME · STANDBY"},
        {"announcement in zones",
         {.isPlaying = true, .nowPlaying = gates, .playingZoneNames = {"Hall", "Park"}, .playPosition = 12},
         "GATES · HALL, PARK · 0:12/0:30"},
        {"position in the chime counts as 0",
         {.isPlaying = true, .nowPlaying = gates, .playPosition = -1.5},
         "GATES · 0:00/0:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextUpText(c.state, kNow, calendar), c.expected) << c.name;
}

TEST(NextUpText, ZoneJobClockStartsAfterChimeAndStopsAtTheLength)
{
    // One second in, the chime is still sounding: 1 - 2.5 is negative, so the clock shows 0:00.
    EXPECT_EQ(zoneJobLine(job("Gates", {"Hall"}, 30, 1, true), kNow), "GATES · HALL · 0:00/0:30");
    // The job started 95 seconds ago but lasts 30, so the position stops at 0:30.
    EXPECT_EQ(zoneJobLine(job("Gates", {"Hall"}, 30, 95), kNow), "GATES · HALL · 0:30/0:30");
}

TEST(CountdownText, Boundaries)
{
    // Fractions are dropped, not rounded: 59.5 stays 00:59 and 3599.99 stays 59:59. The hours
    // field appears from 3600 on and doesn't wrap at a day, so 90000 seconds give 25:00:00.
    const std::vector<std::pair<double, std::string>> cases{
        {0, "00:00"},      {12.9, "00:12"},     {59.5, "00:59"},     {3599.99, "59:59"},
        {3600, "1:00:00"}, {86399, "23:59:59"}, {90000, "25:00:00"},
    };
    for (const auto& [s, text] : cases)
        EXPECT_EQ(countdownText(s), text) << s;
}

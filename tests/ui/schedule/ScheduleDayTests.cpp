// The day view's logic over a real store: titles and chime texts, the plays around the day,
// the summary, selections, the initial scroll, the schedules list; and the row texts.

#include "ScheduleFixture.h"

#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/ScheduleTexts.h"

using namespace orvane;
using namespace orvane::testing;
using ScheduleTimeline::NextFire;
using ScheduleTimeline::Row;
using ScheduleTimeline::Status;
using ScheduleTimeline::StatusKind;

namespace {

// Builds the day model for June 1 over a real store and follows the data through it: cues and
// logged plays become infos, infos become rows, and the summary, the selection and the first
// scroll position are worked out from rows the caller passes back in. Rows are a snapshot, so a
// test asks for them again after changing the store. The text functions for chimes, countdowns and
// badges are tested without a store.
class ScheduleDayTest : public ScheduleFixture {
protected:
    // The model may be kept while cues are added or changed, as its next rows() call reads the
    // store again.
    ScheduleDayModel day() { return ScheduleDayModel(*store, app, calendar, kToday); }
};

TEST_F(ScheduleDayTest, TitlesAndChimesFollowLabelItemAndMissing)
{
    const auto doors = addAnnouncement("Doors open", "builtin:threeToneRising");
    const auto plain = addAnnouncement("Plain");
    const auto opening = addSequence("Opening");
    addDaily(doors->id, 9);
    // The label replaces the title only; the chime still comes from the announcement.
    addCue(doors->id, Recurrence::daily({10, 0}, kToday), "Doors (label)");
    addDaily(opening->id, 11);
    addDaily(QUuid::createUuid(), 12);
    // With a label the row keeps a useful name although its item is gone; without one, as at
    // 12:00, it reads as missing. Neither has a chime to show.
    addCue(QUuid::createUuid(), Recurrence::daily({13, 0}, kToday), "Kept label");
    addDaily(plain->id, 14);
    // Reaches the "Plain" cue alone, the one whose announcement has no chime of its own. Its "No
    // chime" then shows as "None".
    app.defaultLabel = "No chime";

    const auto infos = day().cueInfos();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& info : infos)
        seen.emplace_back(info.title, info.chime);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Doors open", "Three-tone rising"},
                  {"Doors (label)", "Three-tone rising"},
                  {"Opening", "Each zone's"},
                  {"Missing announcement", "None"},
                  {"Kept label", "None"},
                  {"Plain", "None"},
              }));
}

TEST(ScheduleTexts, ChimeCellDropsTheWordChime)
{
    // "No chime" is a case of its own and becomes "None". Elsewhere the word goes together with
    // the space before it, so "Your chime: bell.wav" keeps its colon, and a label without the word
    // passes unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"No chime", "None"},
        {"Three-tone rising chime", "Three-tone rising"},
        {"Each zone's chime", "Each zone's"},
        {"Your chime: bell.wav", "Your: bell.wav"},
        {"Rising alert (whoop)", "Rising alert (whoop)"},
    };
    for (const auto& [label, cell] : cases)
        EXPECT_EQ(chimeCellText(label), cell) << label;
}

TEST_F(ScheduleDayTest, UndecodableRuleListsAsDashWithoutRows)
{
    const auto a = addAnnouncement("Broken");
    const auto cue = addDaily(a->id, 9);
    // This is well-formed JSON that still is not a rule, so parsing alone is not enough to accept
    // it.
    store->context().modify(cue, [](Cue& c) { c.recurrenceData = QByteArray("{\"weekly\":12}"); });
    store->save();
    auto model = day();
    EXPECT_TRUE(model.rows(clock.now(), std::nullopt).empty());
    // The cue has no times to place in the day, but the list still shows it under its title, so it
    // can be found and repaired.
    const auto list = model.scheduleList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].when, "\u2014");
    EXPECT_EQ(list[0].lastFired, "\u2014");
    EXPECT_EQ(list[0].title, "Broken");
}

TEST_F(ScheduleDayTest, PlaysOfTheLastTenMinutesBeforeTheDayCountAndUnknownOutcomesArePlayed)
{
    const auto a = addAnnouncement("Midnight");
    const auto cue = addCue(a->id, Recurrence::daily({0, 0}, kToday - 24h * 3));
    // One second decides: 601 s before midnight is left out, 600 s is in. At the other end the
    // next midnight is already outside, so the window is half open.
    logPlay(cue->id, kToday - 601s, "played"); // outside the query
    logPlay(cue->id, kToday - 600s, "skippedLate");
    logPlay(cue->id, kToday - 1s, "somethingNew");
    logPlay(cue->id, kToday + 24h, "played"); // the next day's start: outside
    auto model = day();
    const auto events = model.eventInfos();
    ASSERT_EQ(events.size(), 2u);
    // The second event is "somethingNew". An outcome this code does not know is read as played.
    EXPECT_EQ(events[1].outcome, PlayOutcome::played);
    const auto rows = model.rows(clock.now(), std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    // Of the two events kept, the 00:00 row takes the play one second before it, not the skip ten
    // minutes earlier.
    EXPECT_EQ(rows[0].status, Status::played(kToday - 1s));
}

TEST_F(ScheduleDayTest, SummaryCountsAndNextFirePart)
{
    const auto a = addAnnouncement("A");
    // Ten cues, one an hour from 08:00 to 17:00, so cues[i] is due at hour 8 + i.
    std::vector<Live<Cue>> cues;
    for (int hour = 8; hour < 18; ++hour)
        cues.push_back(addDaily(a->id, hour));
    for (int i = 0; i < 4; ++i)
        logPlay(cues[i]->id, todayAt(8 + i, 0, 2), "played");
    // The 12:00 cue is skipped and the 13:00 one fails. The failure appears in neither count of
    // the summary.
    logPlay(cues[4]->id, todayAt(12, 0, 2), "skippedLate");
    logPlay(cues[5]->id, todayAt(13, 0, 2), "failedEngine");
    const auto now = todayAt(14, 10);
    auto model = day();
    // cues[7] is the 15:00 one, as 8 + 7 = 15.
    const auto rows = model.rows(now, NextFire{todayAt(15, 0), cues[7]->id});

    struct Case {
        const char* name;
        std::optional<NextFire> next;
        bool live;
        std::string text;
    };
    // The first number counts all ten rows, including those already settled. The last part depends
    // on the next fire: 249 s gives 04:09, 3725 s gives 1:02:05, a passed time stays at 00:00. Off
    // air it reads STANDBY, and a fire on another day than the one shown adds nothing.
    const Case cases[] = {
        {"none", std::nullopt, true, "10 TO PLAY \u00b7 4 PLAYED \u00b7 1 SKIPPED"},
        {"live", NextFire{now + 249s, cues[7]->id}, true,
         "10 TO PLAY \u00b7 4 PLAYED \u00b7 1 SKIPPED \u00b7 NEXT IN 04:09"},
        {"hours", NextFire{now + 3725s, cues[7]->id}, true,
         "10 TO PLAY \u00b7 4 PLAYED \u00b7 1 SKIPPED \u00b7 NEXT IN 1:02:05"},
        {"passed", NextFire{now - 3s, cues[7]->id}, true,
         "10 TO PLAY \u00b7 4 PLAYED \u00b7 1 SKIPPED \u00b7 NEXT IN 00:00"},
        {"standby", NextFire{now + 249s, cues[7]->id}, false,
         "10 TO PLAY \u00b7 4 PLAYED \u00b7 1 SKIPPED \u00b7 STANDBY"},
        {"other day", NextFire{kToday + 24h + 8h, cues[0]->id}, true, "10 TO PLAY \u00b7 4 PLAYED \u00b7 1 SKIPPED"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.summary(rows, now, c.next, c.live), c.text) << c.name;
    // Counts come from the rows and the countdown from the next fire, so an empty day can still
    // show one.
    EXPECT_EQ(model.summary({}, now, NextFire{now + 60s, cues[0]->id}, true),
              "0 TO PLAY \u00b7 0 PLAYED \u00b7 0 SKIPPED \u00b7 NEXT IN 01:00");
    EXPECT_EQ(model.dateTitle(), "MONDAY, JUNE 1");
    EXPECT_EQ(model.emptyDescription(), "Nothing is scheduled on Monday, June 1, 2026.");
}

TEST_F(ScheduleDayTest, SelectingRowsSelectsSchedulesOnce)
{
    const auto a = addAnnouncement("A");
    // All seven weekdays are picked, so this cue has a single row on the day shown.
    const auto twice = addCue(a->id, Recurrence::weekly({1, 2, 3, 4, 5, 6, 7}, {10, 0}, kToday));
    const auto other = addDaily(a->id, 14);
    const auto second = addDaily(a->id, 10); // a second schedule at 10:00
    auto model = day();
    auto rows = model.rows(clock.now(), std::nullopt);
    // Two rows of one schedule: an interval every 4 hours from 10:00 to 14:00.
    const auto every4 = addCue(a->id, Recurrence::interval(240, {10, 0}, {14, 0}, std::nullopt, kToday));
    rows = model.rows(clock.now(), std::nullopt);
    std::vector<std::string> ofEvery4;
    for (const auto& r : rows) {
        if (r.cueID == every4->id)
            ofEvery4.push_back(ScheduleTimeline::rowID(r));
    }
    ASSERT_EQ(ofEvery4.size(), 2u);
    EXPECT_EQ(ScheduleDayModel::cueOfRow(rows, ofEvery4[0]), every4->id);
    // An id that matches no row gives nothing, the same as no selection.
    EXPECT_FALSE(ScheduleDayModel::cueOfRow(rows, std::string("nope")));
    EXPECT_FALSE(ScheduleDayModel::cueOfRow(rows, std::nullopt));
    // The 14:00 row of the selected schedule adds nothing to the further selection.
    EXPECT_TRUE(ScheduleDayModel::cuesOfRows(rows, {ofEvery4[1]}, every4->id).empty());
    // Deleting both rows passes the schedule once.
    EXPECT_EQ(ScheduleDayModel::cuesOfRows(rows, {ofEvery4[0], ofEvery4[1]}), (std::set<QUuid>{every4->id}));
    // Five rows in all, two of them from the interval cue, come down to four cues.
    std::set<std::string> all;
    for (const auto& r : rows)
        all.insert(ScheduleTimeline::rowID(r));
    EXPECT_EQ(ScheduleDayModel::cuesOfRows(rows, all), (std::set<QUuid>{twice->id, other->id, second->id, every4->id}));
}

TEST(ScheduleDay, InitialScrollIsFirstComingOrOffRowElseTheLast)
{
    // Rows one minute apart, so their order in the list is also their order in time.
    const auto row = [](int minute, StatusKind kind) {
        return Row{todayAt(9, minute), QUuid::createUuid(), "T", "", "", Status::of(kind), false};
    };
    EXPECT_FALSE(ScheduleDayModel::initialScrollID({}));
    // All three are settled and none is still to come, so the view opens at the end of the list.
    const std::vector<Row> settled{row(0, StatusKind::played), row(1, StatusKind::missed), row(2, StatusKind::failed)};
    EXPECT_EQ(ScheduleDayModel::initialScrollID(settled), ScheduleTimeline::rowID(settled[2]));
    // The missed row is passed over. The disabled one at 09:01 wins over the upcoming one at 09:02
    // because it comes first, not because of its kind.
    const std::vector<Row> mixed{row(0, StatusKind::missed), row(1, StatusKind::disabled),
                                 row(2, StatusKind::upcoming)};
    EXPECT_EQ(ScheduleDayModel::initialScrollID(mixed), ScheduleTimeline::rowID(mixed[1]));
}

TEST_F(ScheduleDayTest, CheckboxSavesAtOnceUnlessLockedAndOffRowsBecomeDisabled)
{
    const auto a = addAnnouncement("A");
    const auto cue = addDaily(a->id, 10);
    // A play an hour before the 10:00 row does not belong to it, so the row below is still
    // upcoming.
    logPlay(cue->id, todayAt(9, 0), "played");
    auto model = day();
    EXPECT_EQ(model.rows(clock.now(), std::nullopt).at(0).status, Status::of(StatusKind::upcoming));
    const int before = saves;
    // The last argument is the lock. A refused change must leave the entity untouched as well as
    // the save count.
    EXPECT_FALSE(model.setEnabled(cue->id, false, true));
    EXPECT_EQ(saves, before);
    EXPECT_TRUE(storedCue(cue->id)->isEnabled);
    EXPECT_TRUE(model.setEnabled(cue->id, false, false));
    EXPECT_EQ(saves, before + 1);
    EXPECT_FALSE(store->context().hasChanges());
    const auto rows = model.rows(clock.now(), std::nullopt);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, Status::of(StatusKind::disabled));
    EXPECT_FALSE(model.scheduleList().at(0).isEnabled);
}

TEST(ScheduleTexts, CountdownText)
{
    // Fractions are cut off, not rounded: 3599.99 s stays 59:59 and does not jump to an hour.
    // Minutes have two digits, hours as many as they need, and a negative time shows zero.
    const std::pair<double, const char*> cases[] = {{0, "00:00"},       {249.9, "04:09"},  {3599.99, "59:59"},
                                                    {3600, "1:00:00"},  {3725, "1:02:05"}, {-4, "00:00"},
                                                    {36000, "10:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(countdownText(seconds), text) << seconds;
}

TEST(ScheduleTexts, BadgesByStatus)
{
    const Calendar calendar("America/New_York", "en_US");
    const auto at = todayAt(9, 0);
    // 249 s before the row's time is 4 min 9 s, the countdown of the "next" badge.
    const auto now = at - 249s;
    struct Case {
        Status status;
        bool overlaps;
        std::string text;
        bool lit;
        bool faded;
        bool highlighted;
    };
    // Played, skipped and failed rows are lit but faded; playing and next are lit and highlighted.
    // Missed and disabled rows are faded without being lit, and a waiting row is none of the
    // three. Overlap adds to the text and changes no flag.
    const Case cases[] = {
        {Status::played(todayAt(9, 0, 4)), false, "played 9:00:04 AM", true, true, false},
        {Status::of(StatusKind::skippedLate), false, "skipped \u00b7 late", true, true, false},
        {Status::of(StatusKind::skippedHeld), false, "skipped \u00b7 held", true, true, false},
        {Status::of(StatusKind::failed), false, "failed", true, true, false},
        {Status::of(StatusKind::playing), false, "NOW PLAYING", true, false, true},
        {Status::of(StatusKind::next), false, "next \u00b7 T-04:09", true, false, true},
        {Status::of(StatusKind::upcoming), false, "queued", false, false, false},
        {Status::of(StatusKind::upcoming), true, "queued \u00b7 overlaps", false, false, false},
        {Status::of(StatusKind::missed), false, "missed \u00b7 standby", false, true, false},
        {Status::of(StatusKind::disabled), false, "disabled", false, true, false},
    };
    for (const auto& c : cases) {
        const Row row{at, QUuid::createUuid(), "T", "", "", c.status, c.overlaps};
        const auto badge = badgeOf(row, now, calendar);
        EXPECT_EQ(badge.text, c.text);
        EXPECT_EQ(badge.lit, c.lit) << c.text;
        EXPECT_EQ(badge.faded, c.faded) << c.text;
        EXPECT_EQ(badge.highlighted, c.highlighted) << c.text;
    }
    // A next row whose time has passed counts zero, never below.
    const Row late{at, QUuid::createUuid(), "T", "", "", Status::of(StatusKind::next), false};
    EXPECT_EQ(badgeOf(late, at + 5s, calendar).text, "next \u00b7 T-00:00");
    EXPECT_EQ(upperCased("next \u00b7 T-04:09"), "NEXT \u00b7 T-04:09");
    // The umlaut takes two bytes in UTF-8, so changing case byte by byte over ASCII letters would
    // miss it.
    EXPECT_EQ(upperCased("Sonntag, 1. M\u00e4rz"), "SONNTAG, 1. M\u00c4RZ");
}

} // namespace

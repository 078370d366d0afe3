// The new-schedule sheet, the "Plays" picker items, the day and month keys, the rule editor's
// texts and time rows, and the bulk inspector, over a real store.

#include "ScheduleFixture.h"

#include "Orvane/base/Json.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/ui/schedule/BulkScheduleModel.h"
#include "Orvane/ui/schedule/NewScheduleSheetModel.h"
#include "Orvane/ui/schedule/SchedulePickers.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Covers the forms that create and change schedules: the new-schedule sheet, the item picker, the
// day and month keys, the rule editor's helpers and the bulk inspector. The sheet is filled by
// appear(), edited through its public draft, and writes a cue when save() finds the draft valid.
// The editor helpers are plain functions of a draft or a calendar and are tested without a store.
// The bulk model takes a set of ids and changes the cues it can still find in a single save.
class ScheduleFormsTest : public ScheduleFixture { };

TEST_F(ScheduleFormsTest, NewSheetDefaultsByTimeAndDay)
{
    const auto a = addAnnouncement("A");
    struct Case {
        const char* name;
        TimePoint now;
        TimePoint day;
        TimePoint start;
        TimeOfDay time;
        std::int64_t weekday;
    };
    // The time is the next full hour: 14:35 gives 15:00, and 09:00 sharp gives 10:00. At 23:10 it
    // stays at 23:00, as the day has no hour 24. The start is the earlier of today and the day
    // shown: June 9 keeps today as the start, while May 26 moves it back.
    const Case cases[] = {
        {"afternoon", todayAt(14, 35), kToday, kToday, {15, 0}, 2},
        {"late evening", todayAt(23, 10), kToday, kToday, {23, 0}, 2},
        {"next week", todayAt(9, 0), kToday + 24h * 8, kToday, {10, 0}, 3},           // a Tuesday
        {"last week", todayAt(9, 0), kToday - 24h * 6, kToday - 24h * 6, {10, 0}, 3}, // a Tuesday
    };
    for (const auto& c : cases) {
        clock.set(c.now);
        NewScheduleSheetModel sheet(*store, calendar, clock, {a}, {}, c.day);
        sheet.appear();
        EXPECT_EQ(sheet.draft.kind, CueDraft::Kind::weekly) << c.name;
        EXPECT_EQ(sheet.draft.start, c.start) << c.name;
        EXPECT_EQ(sheet.draft.time, c.time) << c.name;
        EXPECT_EQ(sheet.draft.weekdays, std::set<std::int64_t>{c.weekday}) << c.name;
        // A single play is proposed on the day shown, not on the start day: for June 9 that is
        // June 9, 10:00, although the start is June 1.
        EXPECT_EQ(sheet.draft.onceAt, c.day + std::chrono::hours(c.time.hour)) << c.name;
        EXPECT_FALSE(sheet.draft.hasEnd) << c.name;
        EXPECT_TRUE(sheet.canSave()) << c.name;
    }
}

TEST_F(ScheduleFormsTest, NewSheetPicksFirstAnnouncementElseSequenceEvenWithEmergencyTone)
{
    const auto loud = addAnnouncement("Evacuate", "builtin:attention8");
    const auto calm = addAnnouncement("Calm");
    const auto seq = addSequence("Opening");
    // First means first in the list passed in; the announcements are looked at before the
    // sequences.
    NewScheduleSheetModel withBoth(*store, calendar, clock, {loud, calm}, {seq}, kToday);
    withBoth.appear();
    EXPECT_EQ(withBoth.announcementID, loud->id);
    EXPECT_FALSE(withBoth.pickerItems().contains(loud->id)); // chosen, yet not offered
    NewScheduleSheetModel onlySequences(*store, calendar, clock, {}, {seq}, kToday);
    onlySequences.appear();
    EXPECT_EQ(onlySequences.announcementID, seq->id);
    NewScheduleSheetModel empty(*store, calendar, clock, {}, {}, kToday);
    empty.appear();
    EXPECT_FALSE(empty.announcementID);
    // Without any item the draft's rule is still filled in, so it is the missing item that blocks
    // saving.
    EXPECT_FALSE(empty.canSave());
    EXPECT_FALSE(empty.save());
}

TEST_F(ScheduleFormsTest, NewSheetSavesOnlyAValidDraftWithItsZones)
{
    const auto a = addAnnouncement("A");
    NewScheduleSheetModel sheet(*store, calendar, clock, {a}, {}, kToday);
    sheet.appear();
    std::vector<QUuid> created;
    sheet.onCreate = [&](const QUuid& id) { created.push_back(id); };
    // An item is chosen, so the empty set of days is the one thing that makes this draft invalid.
    sheet.draft.weekdays.clear();
    EXPECT_FALSE(sheet.canSave());
    EXPECT_FALSE(sheet.save());
    EXPECT_TRUE(store->allCues().empty());

    sheet.draft.weekdays = {2, 6};
    const auto zones = std::vector{QUuid::createUuid(), QUuid::createUuid()};
    sheet.zoneIDs = zones;
    const auto id = sheet.save();
    ASSERT_TRUE(id);
    // The callback runs once per saved cue and gets the same id that save() returns.
    EXPECT_EQ(created, std::vector{*id});
    // Without zones no target is stored.
    sheet.zoneIDs.clear();
    // The sheet can save again with the same draft and makes a second cue with an id of its own.
    const auto plain = sheet.save();
    ASSERT_TRUE(plain);

    reopen();
    const auto cue = storedCue(*id);
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->announcementID, a->id);
    EXPECT_TRUE(cue->isEnabled);
    // The sheet leaves the label unset, so lists show the item's title.
    EXPECT_FALSE(cue->label);
    EXPECT_EQ(recurrence(*cue)->toJsonText(), sheet.draft.recurrence().toJsonText());
    // Zones are stored apart from the cue, under its kind and the text form of its id.
    EXPECT_TRUE(store->zoneTarget(ZoneTargetKind::cue, json::uuidText(*id)));
    EXPECT_FALSE(store->zoneTarget(ZoneTargetKind::cue, json::uuidText(*plain)));
}

TEST_F(ScheduleFormsTest, PickerListsEmergencyItemsOnlyAsTheCurrentChoice)
{
    const auto loud = addAnnouncement("Evacuate", "builtin:attention8");
    const auto calm = addAnnouncement("Calm");
    const auto opening = addSequence("Opening");
    const auto siren = addSequence("Siren", "builtin:attention3");
    const std::vector announcements{loud, calm};

    // With no current choice both emergency items are left out, the announcement and the sequence.
    const auto fresh = PlayablePickerItems::make(*store, announcements, {opening, siren}, std::nullopt);
    EXPECT_EQ(fresh.announcements, (std::vector<PlayableItem>{{calm->id, "Calm"}}));
    EXPECT_EQ(fresh.sequences, (std::vector<PlayableItem>{{opening->id, "Opening (sequence)"}}));

    // The exception holds for the chosen item alone: the siren has an emergency tone too, but is
    // not the current choice and stays out.
    const auto current = PlayablePickerItems::make(*store, announcements, {siren}, loud->id);
    EXPECT_EQ(current.announcements,
              (std::vector<PlayableItem>{{loud->id, "Evacuate (emergency tone: won't play)"}, {calm->id, "Calm"}}));
    EXPECT_TRUE(current.sequences.empty()); // no "Sequences" heading
    const auto currentSequence = PlayablePickerItems::make(*store, {}, {siren}, siren->id);
    EXPECT_EQ(currentSequence.sequences,
              (std::vector<PlayableItem>{{siren->id, "Siren (sequence, emergency tone: won't play)"}}));
}

TEST(ScheduleKeys, DayKeysRunSundayFirstInEveryLocaleAndToggle)
{
    const Calendar english("America/New_York", "en_US");
    // German weeks begin on Monday. The keys keep Sunday first all the same, so key i stands for
    // weekday i + 1 in any locale.
    const Calendar german("Europe/Berlin", "de_DE");
    const auto en = dayKeys({2, 7}, english);
    ASSERT_EQ(en.size(), 7u);
    EXPECT_EQ(en[0], (ToggleKey{1, "S", false, "Sunday, off"}));
    EXPECT_EQ(en[1], (ToggleKey{2, "M", true, "Monday, on"}));
    EXPECT_EQ(en[6].accessibilityLabel, "Saturday, on");
    const auto de = dayKeys({}, german);
    // The day name follows the locale; "on" and "off" stay English.
    EXPECT_EQ(de[0].accessibilityLabel, "Sonntag, off");
    EXPECT_EQ(de[1].accessibilityLabel, "Montag, off");
    // A picked day is taken out and an unpicked one is added. The result is a new set.
    EXPECT_EQ(toggled({2, 7}, 2), (std::set<std::int64_t>{7}));
    EXPECT_EQ(toggled({7}, 2), (std::set<std::int64_t>{2, 7}));

    const auto months = monthKeys({3}, english);
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[0].title, "Jan");
    // Months count from 1, so index 2 is month 3.
    EXPECT_EQ(months[2], (ToggleKey{3, "Mar", true, "March, on"}));
    EXPECT_EQ(months[11].title, "Dec");
    EXPECT_EQ(monthKeys({}, german)[2].accessibilityLabel, "M\u00e4rz, off");
}

TEST(RuleEditor, TextsStepperAndRuleLine)
{
    const Calendar calendar("America/New_York", "en_US");
    std::vector<std::string> kinds;
    for (const auto kind : CueDraft::kKinds)
        kinds.push_back(rule_editor::kindTitle(kind));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"Once", "Every day", "On certain days", "Every few minutes",
                                        "Monthly (e.g. 3rd Saturday)"}));
    EXPECT_EQ(rule_editor::stepperLabel(30), "Every 30 min");
    // The step is 5 minutes and the range 5 to 240; at either end a further step changes nothing.
    EXPECT_EQ(rule_editor::stepped(5, -1), 5);
    EXPECT_EQ(rule_editor::stepped(240, 1), 240);
    EXPECT_EQ(rule_editor::stepped(30, 1), 35);
    // 2 + 5 = 7: the value is stepped as it stands, not first rounded to a multiple of 5.
    EXPECT_EQ(rule_editor::stepped(2, 1), 7); // a stored value outside the range moves into it
    EXPECT_EQ(rule_editor::weekTitles().back(), "Last");
    EXPECT_EQ(rule_editor::weekdayTitles(calendar).at(6), "Saturday");
    // No month picked means no limit, unlike weekdays, where an empty set makes the rule invalid.
    EXPECT_EQ(rule_editor::monthsNote({}), "None picked: every month");
    EXPECT_EQ(rule_editor::monthsNote({4}), "Only the months picked");

    auto draft = CueDraft::makeDefault(kToday);
    // The flag is true when the line shows a problem. Once the draft is valid the same line
    // carries the rule's summary instead.
    EXPECT_EQ(rule_editor::ruleLine(draft, calendar), (rule_editor::RuleLine{"Pick at least one day.", true}));
    draft.weekdays = {2};
    EXPECT_EQ(rule_editor::ruleLine(draft, calendar),
              (rule_editor::RuleLine{draft.recurrence().summary(calendar), false}));

    // Switching kinds keeps the other kinds' fields.
    draft.kind = CueDraft::Kind::interval;
    draft.everyMinutes = 45;
    draft.kind = CueDraft::Kind::once;
    draft.kind = CueDraft::Kind::interval;
    EXPECT_EQ(draft.everyMinutes, 45);
    EXPECT_EQ(draft.weekdays, std::set<std::int64_t>{2});
}

TEST(RuleEditor, RowsFollowKindEveryDayAndEnd)
{
    using Rows = std::vector<std::string>;
    auto draft = CueDraft::makeDefault(kToday);
    // The default draft is weekly, which is why "Days" is among its rows.
    EXPECT_EQ(rule_editor::rowsFor(draft), (Rows{"Plays", "Days", "At", "Starting", "Stop after a date", "rule line"}));
    draft.kind = CueDraft::Kind::once;
    // A single play has no start or end of its own, so those rows go.
    EXPECT_EQ(rule_editor::rowsFor(draft), (Rows{"Plays", "On", "rule line"}));
    draft.kind = CueDraft::Kind::interval;
    draft.hasEnd = true;
    // "Every 30 min" is the stepper's label for the draft's interval, so this row's text changes
    // with the value. "Last day" appears because an end is set.
    EXPECT_EQ(rule_editor::rowsFor(draft),
              (Rows{"Plays", "Every 30 min", "From", "Until", "Every day", "Starting", "Stop after a date", "Last day",
                    "rule line"}));
    // With "Every day" switched off, the day keys appear right below the switch.
    draft.intervalAllDays = false;
    draft.hasEnd = false;
    EXPECT_EQ(rule_editor::rowsFor(draft),
              (Rows{"Plays", "Every 30 min", "From", "Until", "Every day", "Days", "Starting", "Stop after a date",
                    "rule line"}));
    draft.kind = CueDraft::Kind::monthly;
    EXPECT_EQ(rule_editor::rowsFor(draft),
              (Rows{"Plays", "On the", "Months", "At", "Starting", "Stop after a date", "rule line"}));
    // Turning the end off hides "Last day" without changing the end.
    EXPECT_EQ(draft.end, kToday);
}

TEST(RuleEditor, TimeRowsShowTheNextValidOrFirstRepeatedTime)
{
    const Calendar calendar("America/New_York", "en_US");
    // 2026-03-08: 02:00–03:00 does not exist; 2026-11-01: 01:00–02:00 happens twice.
    const auto spring = TimePoint(std::chrono::seconds(1772985600));
    // Both instants are noon in New York on the day the clocks change. They pick the date on which
    // the time of day is looked up.
    const auto autumn = TimePoint(std::chrono::seconds(1793552400));
    const auto springShown = rule_editor::timeRowShown({2, 30}, spring, calendar);
    // 02:30 falls into the missing hour and becomes 03:00, the first time that exists again, not
    // 03:30.
    EXPECT_EQ(rule_editor::timeRowPicked(springShown, calendar), (TimeOfDay{3, 0}));
    const auto autumnShown = rule_editor::timeRowShown({1, 30}, autumn, calendar);
    EXPECT_EQ(rule_editor::timeRowPicked(autumnShown, calendar), (TimeOfDay{1, 30}));
    // An hour later the clock shows 01:30 a second time. Both instants read back as the same time
    // of day, so the repeated hour does not change the rule.
    EXPECT_EQ(rule_editor::timeRowPicked(autumnShown + 1h, calendar), (TimeOfDay{1, 30}));
    EXPECT_LT(autumnShown, rule_editor::timeRowShown({1, 59}, autumn, calendar)); // the first 01:30 (EDT)
    EXPECT_EQ(autumnShown, TimePoint(std::chrono::seconds(1793511000)));          // 05:30 UTC
    // Later on the same day the lookup is exact, so a plain midnight-plus-hours sum, which would
    // be an hour off here, is not enough.
    EXPECT_EQ(rule_editor::timeRowPicked(rule_editor::timeRowShown({7, 30}, spring, calendar), calendar),
              (TimeOfDay{7, 30}));
    EXPECT_EQ(rule_editor::timeRowShown({25, 0}, spring, calendar), spring); // no such time: now
}

TEST_F(ScheduleFormsTest, BulkCountsFetchedSchedulesAndSavesOnce)
{
    const auto a = addAnnouncement("Doors");
    const auto seq = addSequence("Opening");
    const auto one = addDaily(a->id, 9);
    const auto two = addCue(QUuid::createUuid(), Recurrence::daily({10, 0}, kToday));
    const auto three = addDaily(seq->id, 11);
    // An empty label is still a label: this row shows as empty, while the unlabelled cue with a
    // missing item says so.
    const auto labelled = addCue(QUuid::createUuid(), Recurrence::daily({12, 0}, kToday), "");
    store->context().remove(three);
    store->save();
    // Four ids are selected, but one cue is already gone from the store.
    const std::set<QUuid> ids{one->id, two->id, three->id, labelled->id};
    BulkScheduleModel bulk(*store, ids, false);
    // Header and button count the cues that were found, three of the four ids.
    EXPECT_EQ(bulk.header(), "3 schedules selected");
    EXPECT_EQ(bulk.deleteTitle(), "Delete 3 Schedules\u2026");
    EXPECT_EQ(bulk.rowTitles(), (std::vector<std::string>{"Doors", "Missing announcement", ""}));
    std::set<QUuid> asked;
    bulk.onDelete = [&](const std::set<QUuid>& set) { asked = set; };
    // The model passes the request on and deletes nothing itself: the cues are still there for the
    // steps below.
    EXPECT_TRUE(bulk.requestDelete());
    EXPECT_EQ(asked, ids); // every selected id, also the one deleted elsewhere

    const int before = saves;
    EXPECT_TRUE(bulk.setAllEnabled(false));
    // All cues change in one save, not one save per cue.
    EXPECT_EQ(saves, before + 1);
    EXPECT_TRUE(bulk.setAllEnabled(false)); // already off: saved again, nothing changes
    EXPECT_EQ(saves, before + 2);
    reopen();
    for (const auto& cue : store->allCues())
        EXPECT_FALSE(cue->isEnabled);

    // The save count is taken afresh after reopening, so the locked model is measured on its own
    // calls.
    const int reopened = saves;
    BulkScheduleModel locked(*store, ids, true);
    EXPECT_FALSE(locked.actionsEnabled());
    EXPECT_FALSE(locked.setAllEnabled(true));
    EXPECT_FALSE(locked.requestDelete());
    EXPECT_EQ(locked.footer(),
              "View only while the setup is locked. Click Setup\u2026 and enter the code to change schedules.");
    EXPECT_EQ(saves, reopened);
    // Zero takes the plural.
    EXPECT_EQ(BulkScheduleModel(*store, {}, false).header(), "0 schedules selected");
}

} // namespace

/*
 * Walks the emergency sheet from a missing PIN to an accepted one. The sheet passes its entry to a
 * submit callback, which runs the real PIN check at a fixed time, and turns the answer into a
 * message. The PIN, the defaults and the lock flag are shared with the test, so changes made here
 * between calls show in the same sheet. The steps build on each other: the PIN must be set before
 * wrong entries can count towards the lock-out.
 */
#include "Orvane/base/Defaults.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/schedule/Calendar.h"
#include "Orvane/playback/EmergencySheetModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;
using namespace std::chrono_literals;

TEST(EmergencySheet, AnswersOfThePINCheckAndTheWayToSettings)
{
    QTemporaryDir dir;
    Defaults defaults(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
    EmergencyPIN pin(defaults);
    const Calendar calendar("UTC", "en_US");
    auto announcement = std::make_shared<const Announcement>(Announcement{.title = "Evacuate"});
    bool locked = false;
    std::vector<std::string> submitted;
    const TimePoint now = TimePoint(std::chrono::seconds(1780300800));
    // Records each entry that gets through the sheet, so the test can tell a refusal by the sheet
    // itself from one by the PIN check.
    auto submit = [&](const EmergencyRequest&, const std::string& entry) {
        submitted.push_back(entry);
        return pin.check(entry, now);
    };
    EmergencySheetModel sheet(EmergencyRequest{QUuid::createUuid(), LibraryItem{announcement}, PlayTrigger::hotkey, 3},
                              pin, defaults, calendar, submit, [&] { return locked; });
    EXPECT_EQ(sheet.headline(), "\"Evacuate\" starts with the Emergency Alert System attention tone.");

    // No PIN: no field, only the way to the settings, which the volunteer lock can close.
    EXPECT_FALSE(sheet.showsPINEntry());
    // The sheet asks through a callback that reads this variable by reference, so the change takes
    // effect at the next call. While locked, openSettings must leave the defaults untouched.
    locked = true;
    EXPECT_FALSE(sheet.openSettings());
    EXPECT_FALSE(defaults.contains("sidebarSelection"));
    locked = false;
    EXPECT_TRUE(sheet.openSettings());
    EXPECT_EQ(defaults.stringValue("sidebarSelection"), "settings");
    EXPECT_EQ(defaults.stringValue("settingsPane"), "emergency");

    ASSERT_TRUE(pin.set("2468"));
    EXPECT_TRUE(sheet.showsPINEntry());
    EXPECT_FALSE(sheet.playEnabled());
    // An empty entry is turned away before the callback runs, so it does not use up one of the
    // five tries.
    EXPECT_FALSE(sheet.submit());
    EXPECT_TRUE(submitted.empty());
    for (int i = 0; i < 4; ++i) {
        sheet.entry = "1111";
        EXPECT_FALSE(sheet.submit());
        EXPECT_EQ(sheet.problem(), "That isn't the Emergency PIN.");
        EXPECT_TRUE(sheet.entry.empty());
    }
    // The fifth wrong try in a row starts the lock-out, so the message changes from a wrong PIN to
    // a time.
    sheet.entry = "1111";
    EXPECT_FALSE(sheet.submit());
    EXPECT_EQ(sheet.problem(),
              "Too many wrong tries. Try again after " + calendar.formatSkeleton(now + 60s, "jmmss") + ".");
    // now is 8:00:00 in UTC, so the 60 seconds of lock-out end at 8:01:00.
    EXPECT_NE(sheet.problem()->find("8:01:00"), std::string::npos);

    EmergencyPIN fresh(defaults); // a restart ends the lock-out
    EmergencySheetModel next(
        sheet.request(), fresh, defaults, calendar,
        [&](const EmergencyRequest&, const std::string& entry) { return fresh.check(entry, now); },
        [] { return false; });
    next.entry = "2468";
    EXPECT_TRUE(next.submit());
}

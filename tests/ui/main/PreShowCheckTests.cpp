// The pre-show check lines for a table of states, the fix buttons, the report to the byte and
// the page's copy and settings jump against a real store.

#include "LogTestSupport.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/PreShowPageModel.h"
#include "Orvane/ui/main/PreShowReport.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::testing;
using Status = IsolationCheck::Status;
using State = PreShowCheck::State;

namespace {

// "id status title: detail | hint | fix" for each line.
std::vector<std::string> describe(const std::vector<PreShowItem>& items)
{
    // Flattening each line to one string lets a test compare text, order and number of lines in a
    // single assertion. An absent hint or button becomes "-", so it can't be mistaken for an empty
    // one. The button titles are those of the unlocked state.
    std::vector<std::string> out;
    for (const auto& item : items) {
        QString line = item.id + " " + PreShowCheck::reportWord(item.status) + " " + item.title + ": " + item.detail;
        line += " | " + item.hint.value_or("-");
        line += " | " + PreShowCheck::fixButtonTitle(item, false).value_or("-");
        out.push_back(line.toStdString());
    }
    return out;
}

// The baseline the tests vary: a named device that is running, in standby and not on hold.
// Unchanged, it gives just the pa, live and hold lines.
State playingExternal()
{
    State s;
    s.paName = "USB Box";
    s.paRunning = true;
    return s;
}

const char* const kCall = "Call the sound tech.";
// Shared by the stopped engine and the missing device, which are expected to read the same.
const std::string kMissingHint =
    "Check the USB cable between the computer and the audio box (and any adapter), and that "
    "the box's light is on. This line turns white by itself when it's back. Still "
    "missing? Call the sound tech.";

} // namespace

TEST(PreShowCheck, PaLineAndTheThreeAlwaysLines)
{
    struct Case {
        const char* name;
        State state;
        std::vector<std::string> lines;
    };
    // No paName is set. Although paMissing is set too, the line must say that no device is chosen,
    // so the absent name is decided before the missing device.
    State none;
    none.paRunning = true;
    none.paMissing = true;
    // A chosen device whose engine isn't running counts as missing even though paMissing is
    // untouched.
    State stopped = playingExternal();
    stopped.paRunning = false;
    State missing = playingExternal();
    missing.paMissing = true;
    // Dropouts lower the line to CHECK, not PROBLEM, since the device still plays; the count goes
    // into the text.
    State droppedOut = playingExternal();
    droppedOut.paDropouts = 3;
    // Both flags move at once: live turns from CHECK to OK, while hold turns from OK to CHECK.
    State liveHeld = playingExternal();
    liveHeld.isLive = true;
    liveHeld.isHeld = true;
    const std::string standby = "live CHECK Live: STANDBY: scheduled announcements don't play yet | When the event "
                                "starts, press GO LIVE at the top of the window. | -";
    const std::string notHeld = "hold OK Schedule: Not on hold | - | -";
    const Case cases[] = {
        {"external, playing, standby",
         playingExternal(),
         {"pa OK PA device: Announcements play to USB Box | - | Settings \u25B8 Speakers", standby, notHeld}},
        {"no device chosen",
         none,
         {std::string("pa PROBLEM PA device: No PA device is chosen | ") + kCall +
              " The PA device is chosen in Settings \u25B8 Speakers. | Settings \u25B8 Speakers",
          standby, notHeld}},
        {"engine stopped",
         stopped,
         {"pa PROBLEM PA device: OUTPUT MISSING: USB Box isn't connected | " + kMissingHint +
              " | Settings \u25B8 Speakers",
          standby, notHeld}},
        {"device missing",
         missing,
         {"pa PROBLEM PA device: OUTPUT MISSING: USB Box isn't connected | " + kMissingHint +
              " | Settings \u25B8 Speakers",
          standby, notHeld}},
        {"the last play dropped out",
         droppedOut,
         {"pa CHECK PA device: Announcements play to USB Box, but the last one dropped out 3 times | The computer was "
          "too busy to feed the sound in time. Close programs you don't need for the show (browser, video calls, "
          "updates) and plug in the charger. | Settings \u25B8 Speakers",
          standby, notHeld}},
        {"live and held",
         liveHeld,
         {"pa OK PA device: Announcements play to USB Box | - | Settings \u25B8 Speakers",
          "live OK Live: LIVE: scheduled announcements play | - | -",
          "hold CHECK Schedule: On hold: due announcements are skipped | Press HOLD at the top of the window to "
          "resume, unless the sound tech held it on purpose. | -"}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as the loop carries on after a mismatch.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(PreShowCheck::items(c.state)), c.lines);
    }
}

TEST(PreShowCheck, ZonesSilentOutputIsolationLastProblemAndCoverageInTheirPlaces)
{
    State s = playingExternal();
    // Each pair is the zone's name and the text for its device. The name also forms the line's id,
    // as in "zone-Bar".
    s.missingZones = {{"Bar", "Box 2"}, {"Lawn", "its device"}};
    // A built-in device needs the silent output. silentOutputPresent is still unset here, so the
    // silent line is expected as a PROBLEM.
    s.paIsBuiltIn = true;
    // The statuses are mixed on purpose. In standby the failed sysout is lowered to CHECK, because
    // going Live moves it off the PA, while the failed hog stays a PROBLEM. An off check reads NOT
    // IN USE and gets no hint.
    s.isolation = {
        {"pin", "Pinned", Status::fail, "not pinned"},        {"defout", "Mac output", Status::warn, "on the PA"},
        {"sysout", "Alert sound", Status::fail, "on the PA"}, {"dnd", "Do Not Disturb", Status::off, "not used"},
        {"hog", "Exclusive", Status::fail, "shared"},         {"mute", "Mute", Status::ok, "fine"}};
    s.lastProblem = "Device went away";
    s.coverage = {{"cov-a", "Horns aimed", Status::ok, "all"}, {"cov-b", "Levels", Status::fail, "too quiet"}};

    const std::string zoneHint = "Check that box's USB cable at the computer and that its light is on. The zone comes "
                                 "back by itself. Still missing? Call the sound tech.";
    // The order is part of the expectation: PA, zones, silent output, live, hold, isolation, last
    // problem, coverage. The isolation and coverage lines keep the order of their input.
    const std::vector<std::string> standby{
        "pa OK PA device: Announcements play to USB Box | - | Settings \u25B8 Speakers",
        "zone-Bar PROBLEM Zone Bar: OUTPUT MISSING: Box 2 isn't connected. The other zones carry on. | " + zoneHint +
            " | Settings \u25B8 Speakers",
        "zone-Lawn PROBLEM Zone Lawn: OUTPUT MISSING: its device isn't connected. The other zones carry on. | " +
            zoneHint + " | Settings \u25B8 Speakers",
        "silent PROBLEM Silent Output: Not running, so this computer's own speakers can't be the PA | Call the sound "
        "tech. "
        "Silent Output needs installing again (Settings \u25B8 Speakers). | Settings \u25B8 Speakers",
        "live CHECK Live: STANDBY: scheduled announcements don't play yet | When the event starts, press GO LIVE at "
        "the top of the window. | -",
        "hold OK Schedule: Not on hold | - | -",
        "defout CHECK Mac output: on the PA | Going Live moves it off the PA by itself. | Settings \u25B8 Isolation",
        "sysout CHECK Alert sound: on the PA | Going Live moves it off the PA by itself. | Settings \u25B8 "
        "Isolation",
        "dnd NOT IN USE Do Not Disturb: not used | - | Settings \u25B8 Isolation",
        "hog PROBLEM Exclusive: shared | Call the sound tech. | Settings \u25B8 Isolation",
        "mute OK Mute: fine | - | Settings \u25B8 Isolation",
        "last CHECK Last problem: Device went away | It clears when Go Live or choosing the PA device next works. If "
        "it keeps coming back, Call the sound tech. | Settings \u25B8 Speakers",
        "cov-a OK Horns aimed: all | - | Coverage",
        "cov-b PROBLEM Levels: too quiet | Call the sound tech. | Coverage",
    };
    EXPECT_EQ(describe(PreShowCheck::items(s)), standby);

    // Live: the output hints ask for the sound tech; a present silent output is fine.
    s.isLive = true;
    s.silentOutputPresent = true;
    // With two missing zones after the PA line, index 3 is the silent output, 6 is defout and 7 is
    // sysout. Adding a line before them shifts these indices.
    const auto live = PreShowCheck::items(s);
    EXPECT_EQ(live[3].detail, "Running: this computer's other sounds go there while Live");
    EXPECT_EQ(live[3].status, Status::ok);
    EXPECT_EQ(live[6].hint, "Go Live should have moved this off the PA. Call the sound tech.");
    EXPECT_EQ(live[7].hint, "Go Live should have moved this off the PA. Call the sound tech.");
    EXPECT_EQ(live[7].status, Status::fail) << "while Live it is a problem again";

    // An external device has no silent output line, installed or not.
    s.paIsBuiltIn = false;
    for (const auto& item : PreShowCheck::items(s))
        EXPECT_NE(item.id, "silent");
    // A line's button leads either to a settings pane or to the coverage page, so the two must not
    // both be set.
    for (const auto& item : PreShowCheck::items(s))
        EXPECT_FALSE(item.pane && item.opensCoverage);

    // Locked: no fix button on any line.
    for (const auto& item : PreShowCheck::items(s))
        EXPECT_EQ(PreShowCheck::fixButtonTitle(item, true), std::nullopt);
}

TEST(PreShowReport, GoldenText)
{
    State s = playingExternal();
    s.isHeld = true;
    const auto items = PreShowCheck::items(s);
    const Calendar ny("America/New_York", "en_US");
    LogRow play;
    // Built in New York time, the same calendar the report is given, so the row must print
    // 14:05:09.
    play.at = *ny.instantOf({2026, 6, 13}, 14, 5) + std::chrono::seconds(9);
    play.event = "Doors open";
    play.trigger = "Quick Board 3";
    play.outcome = "played";
    // Copied from the play, then each text is replaced and six hours are added, which gives
    // 20:05:09 on the same day.
    LogRow failure = play;
    failure.at += std::chrono::hours(6);
    failure.event = "Go Live";
    failure.trigger = "Operator";
    failure.outcome = "failed";
    failure.detail = "no device";
    const TimePoint copiedAt = *ny.instantOf({2026, 6, 13}, 21, 30);
    // Rows are passed newest first and printed in that order. The play has no detail, so its row
    // ends after the outcome with no trailing separator. The missing build number prints as "(?)".
    // The heading uses the 12-hour form of the locale, while the log rows use 24 hours.
    EXPECT_EQ(PreShowReport::reportText(items, s, {failure, play}, PreShowReport::versionText("2.1", std::nullopt),
                                        PreShowReport::hostName(QString("FOH laptop")), copiedAt, ny),
              "Orvane \u00B7 Pre-Show Check report\n"
              "Jun 13, 2026, 9:30:00 PM \u00B7 FOH laptop \u00B7 version 2.1 (?)\n"
              "State: STANDBY \u00B7 HOLD\n"
              "\n"
              "1. OK \u00B7 PA device: Announcements play to USB Box\n"
              "2. CHECK \u00B7 Live: STANDBY: scheduled announcements don't play yet\n"
              "3. CHECK \u00B7 Schedule: On hold: due announcements are skipped\n"
              "\n"
              "Last 2 Log rows:\n"
              "  20:05:09  Go Live \u00B7 Operator \u00B7 failed \u00B7 no device\n"
              "  14:05:09  Doors open \u00B7 Quick Board 3 \u00B7 played");

    // With no check lines, the blank lines around that section stay, which is why three line
    // breaks stand before the log heading. A missing host name reads "this computer".
    s.isLive = true;
    const QString live =
        PreShowReport::reportText({}, s, {play}, "1 (2)", PreShowReport::hostName(std::nullopt), copiedAt, ny);
    EXPECT_TRUE(
        live.contains("\u00B7 this computer \u00B7 version 1 (2)\nState: LIVE \u00B7 HOLD\n\n\nLast 1 Log rows:\n"))
        << live.toStdString();
    // Without log rows the heading itself is replaced, and the text ends there with no final line
    // break.
    EXPECT_TRUE(PreShowReport::reportText({}, s, {}, "?", "h", copiedAt, ny).endsWith("\n\nLog: nothing yet"));
    EXPECT_EQ(PreShowReport::versionText(std::nullopt, QString("7")), "? (7)");
}

namespace {

// The value is public so that a test can change the state after the model is built; the next
// items() call then sees it.
struct FakeState final : PreShowStateSource {
    State value = playingExternal();
    State preShowState() const override { return value; }
};

struct TextClipboard final : Clipboard {
    QString text;
    void setText(const QString& t) override { text = t; }
};

// Members are built in declaration order, so defaults and executor must precede the volunteer lock
// that takes them. The model comes last and is therefore destroyed before the clipboard, log,
// defaults and lock it was given.
class PreShowPageTest : public LogStoreFixture {
protected:
    FakeState state;
    TextClipboard clipboard;
    AppLog log{clock};
    Defaults defaults{folder.path() / "defaults.json"};
    FakeExecutor executor{clock};
    VolunteerLock volunteer{defaults, executor};
    std::unique_ptr<PreShowPageModel> model;
    void SetUp() override
    {
        // Runs before the model is built, because store comes from the base fixture and is
        // dereferenced below.
        LogStoreFixture::SetUp();
        model = std::make_unique<PreShowPageModel>(
            PreShowPageModel::Services{state, *store, clipboard, log, defaults, clock, &volunteer}, ny, "1.0 (5)",
            "FOH");
    }
};

} // namespace

TEST_F(PreShowPageTest, CopyTakesTheTenNewestOfPlaysAndSystemEvents)
{
    auto& page = *model;
    // Later than the rows logged below, which lie between 10:00:00 and 10:24:30.
    clock.set(june13(22, 0));
    // Each minute gets a play at second 0 and a system event at second 30, so the two kinds
    // interleave. Taking ten of one kind, or five of each without merging them by time, would give
    // a different list.
    for (int i = 0; i < 25; ++i) {
        logPlay(june13(10, i), "play " + std::to_string(i));
        logSystem(june13(10, i, 30), "system " + std::to_string(i));
    }
    QSignalSpy copied(&page, &PreShowPageModel::copiedChanged);
    EXPECT_FALSE(page.copied());
    page.copyReport(page.items());
    EXPECT_TRUE(page.copied());
    EXPECT_EQ(copied.count(), 1);
    EXPECT_EQ(log.lines().back().text, "Pre-Show Check report copied");
    const QStringList lines = clipboard.text.split('\n');
    const int heading = lines.indexOf("Last 10 Log rows:");
    // Stops here if the heading is absent: indexOf would return -1, and mid(heading + 1) below
    // would then compare the whole report.
    ASSERT_GE(heading, 0) << clipboard.text.toStdString();
    QStringList expected;
    // Ten rows are five minutes of two events, newest first: minute 24 down to 20, with the system
    // event at second 30 ahead of the play at second 0.
    for (int i = 24; i >= 20; --i) {
        expected << QString("  10:%1:30  system %2 \u00B7 System \u00B7 ok").arg(i, 2, 10, QChar('0')).arg(i);
        expected << QString("  10:%1:00  play %2 \u00B7 Schedule \u00B7 played").arg(i, 2, 10, QChar('0')).arg(i);
    }
    // Takes the lines to the end of the text, so an eleventh row or anything after the log would
    // fail too.
    EXPECT_EQ(lines.mid(heading + 1), expected);
    EXPECT_TRUE(lines[1].endsWith("\u00B7 FOH \u00B7 version 1.0 (5)"));
}

TEST_F(PreShowPageTest, FixWritesThePaneBeforeSwitchingAndNothingWhileLocked)
{
    auto& page = *model;
    // Puts a coverage line at the end of the list, so front() leads to the settings and back() to
    // the coverage page.
    state.value.coverage = {{"cov", "Levels", Status::fail, "quiet"}};
    const auto items = page.items();
    // Pairs each page switch with the settings pane stored at that moment. The slot runs while the
    // signal is emitted, so "pa-device" in the first pair shows that the pane was written before
    // the switch. Reading it after fix() returned couldn't tell the two orders apart.
    std::vector<std::pair<QString, std::optional<std::string>>> switches;
    QObject::connect(&page, &PreShowPageModel::pageSwitched,
                     [&](const QString& p) { switches.emplace_back(p, defaults.stringValue("settingsPane")); });
    page.fix(items.front());
    page.fix(items.back());
    page.fix(items[1]); // "Live": nothing fixes it
    // The third call must not emit anything. The size is asserted because the lines below index
    // into the vector.
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].first, "settings");
    EXPECT_EQ(switches[0].second, "pa-device");
    EXPECT_EQ(switches[1].first, "coverage");
    EXPECT_EQ(defaults.stringValue("sidebarSelection"), "coverage");
    EXPECT_EQ(page.fixButtonTitle(items.front()), "Settings \u25B8 Speakers");

    // The lock needs both a code and arming, and the assertion on isLocked() keeps the checks
    // below from running against an unlocked page.
    ASSERT_TRUE(volunteer.setCode("1234"));
    volunteer.setArmed(true);
    ASSERT_TRUE(volunteer.isLocked());
    // These items were collected before locking, so the page must consult the lock when asked for
    // a title, not when it builds the items.
    for (const auto& item : items)
        EXPECT_EQ(page.fixButtonTitle(item), std::nullopt);
    // Calling fix() directly, without a visible button, must also do nothing: the count stays at
    // the two switches from before.
    page.fix(items.front());
    EXPECT_EQ(switches.size(), 2u);
}

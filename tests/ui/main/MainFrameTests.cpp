// The main window's frame without widgets: page routing with the volunteer lock, the setup-lock
// button, the code sheet, the banners' texts, the tray menu, and the window-wide presentations
// with their answers against a real application object.

#include "app/AppFixture.h"
#include "app/ShellTestSupport.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/main/BannerTexts.h"
#include "Orvane/ui/main/CodeEntryModel.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/TrayMenuModel.h"
#include "Orvane/ui/main/WindowPresentations.h"

#include <QSignalSpy>

using namespace orvane;
using namespace orvane::test;
using orvane::shelltest::ScriptedDialogs;
using S = SidebarItem;

namespace {

// A real lock over real defaults; `locked` arms it with a code set.
struct LockScene {
    LockScene() { coreApplication(); }
    // The order of these members matters: the defaults file lies in this folder, the executor uses
    // the clock, and the lock uses both defaults and executor. Destruction runs the other way, so
    // the lock goes first and the folder last.
    QTemporaryDir dir;
    Defaults defaults{std::filesystem::path(dir.path().toStdString()) / "defaults.json"};
    FakeClock clock;
    FakeExecutor executor{clock};
    VolunteerLock lock{defaults, executor};
    // The lock needs both parts. Armed without a code it keeps nothing out, as the setup-button
    // test shows.
    void lockNow()
    {
        lock.setCode("2468");
        lock.setArmed(true);
    }
};

// ---- routing ---------------------------------------------------------------------------------

struct RouteCase {
    const char* name;
    const char* stored; // nullptr: nothing stored
    bool locked;
    SidebarItem page;
    std::optional<SidebarItem> highlighted;
};

class Routing : public ::testing::TestWithParam<RouteCase> { };

TEST_P(Routing, ShowsThePageTheKeyNamesUnlessTheLockKeepsItOut)
{
    const RouteCase& c = GetParam();
    LockScene s;
    // Stored as raw text rather than through storeSidebarSelection, so that a word naming no page
    // can be tested as well.
    if (c.stored)
        s.defaults.set(kSidebarSelectionKey, c.stored);
    if (c.locked)
        s.lockNow();
    // Built after the key is stored and the lock engaged, so this covers the state a window starts
    // in; LockEngaging covers a lock that closes on an open page. The last argument is the demo
    // flag.
    RootPageModel root(s.defaults, s.lock, false);
    EXPECT_EQ(root.page(), c.page);
    EXPECT_EQ(root.highlighted(), c.highlighted);
    // Locked, the sidebar keeps four of its seven rows: Quick Board, Schedule, Pre-Show and Log,
    // the pages these tests show staying open under the lock.
    EXPECT_EQ(root.rows().size(), c.locked ? 4u : 7u);
}

// An absent or unknown key gives the Quick Board with its row highlighted. A locked-out page also
// gives the Quick Board, but with no row highlighted, because the stored key still names the other
// page.
INSTANTIATE_TEST_SUITE_P(MainFrame, Routing,
                         ::testing::Values(RouteCase{"nothingStored", nullptr, false, S::quickBoard, S::quickBoard},
                                           RouteCase{"noSuchPage", "help", false, S::quickBoard, S::quickBoard},
                                           RouteCase{"library", "library", false, S::library, S::library},
                                           RouteCase{"settings", "settings", false, S::settings, S::settings},
                                           RouteCase{"lockedLibrary", "library", true, S::quickBoard, std::nullopt},
                                           RouteCase{"lockedCoverage", "coverage", true, S::quickBoard, std::nullopt},
                                           RouteCase{"lockedSettings", "settings", true, S::quickBoard, std::nullopt},
                                           RouteCase{"lockedSchedule", "schedule", true, S::schedule, S::schedule},
                                           RouteCase{"lockedPreShow", "preShow", true, S::preShow, S::preShow}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page open when the lock engages, and the page expected both then and after the release.
struct EngageCase {
    const char* name;
    SidebarItem shown;
    SidebarItem after;
};

class LockEngaging : public ::testing::TestWithParam<EngageCase> { };

TEST_P(LockEngaging, MovesOffAPageOutsideTheLockedSetAndNotBackOnRelease)
{
    const EngageCase& c = GetParam();
    LockScene s;
    RootPageModel root(s.defaults, s.lock, false);
    root.choose(c.shown);
    ASSERT_EQ(root.page(), c.shown);
    // Attached after choose(), so the count holds just the move made by the lock.
    QSignalSpy pages(&root, &RootPageModel::pageChanged);
    s.lockNow();
    // The selection itself is rewritten here, not merely the page shown. That is why the release
    // further down has no earlier page to return to.
    EXPECT_EQ(root.selection(), c.after);
    EXPECT_EQ(root.page(), c.after);
    EXPECT_EQ(pages.count(), c.shown == c.after ? 0 : 1);
    s.lock.setArmed(false); // Standby: the lock releases, nothing moves back
    EXPECT_EQ(root.selection(), c.after);
}

INSTANTIATE_TEST_SUITE_P(MainFrame, LockEngaging,
                         ::testing::Values(EngageCase{"library", S::library, S::quickBoard},
                                           EngageCase{"settings", S::settings, S::quickBoard},
                                           EngageCase{"log", S::log, S::log},
                                           EngageCase{"schedule", S::schedule, S::schedule}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainFrame, AnotherViewWritingTheKeySwitchesThePageAndAClickBesideTheRowsKeepsIt)
{
    LockScene s;
    RootPageModel root(s.defaults, s.lock, false);
    QSignalSpy pages(&root, &RootPageModel::pageChanged);
    // Goes into the defaults and not through root, so the page can switch only if the model
    // watches the key.
    storeSidebarSelection(s.defaults, S::log);
    EXPECT_EQ(root.page(), S::log);
    EXPECT_EQ(pages.count(), 1);
    // nullopt is what a click beside the rows delivers; it must not clear the selection.
    root.choose(std::nullopt);
    EXPECT_EQ(root.page(), S::log);
    s.lockNow();
    storeSidebarSelection(s.defaults, S::library); // written while locked: the Quick Board, no row
    EXPECT_EQ(root.page(), S::quickBoard);
    EXPECT_EQ(root.highlighted(), std::nullopt);
}

TEST(MainFrame, TheWindowOpensOnTheQuickBoardAndAsksForFirstRunOnlyOutsideTheDemo)
{
    for (bool demo : {false, true}) {
        LockScene s;
        // Stores another page first, so that appear() is seen to replace a remembered page with
        // the Quick Board.
        storeSidebarSelection(s.defaults, S::library);
        RootPageModel root(s.defaults, s.lock, demo);
        root.appear();
        EXPECT_EQ(root.page(), S::quickBoard);
        EXPECT_EQ(root.showFirstRun(), !demo);
        // Called in the demo as well, where no first run was asked for: the key is written either
        // way.
        root.completeFirstRun();
        EXPECT_FALSE(root.showFirstRun());
        EXPECT_EQ(s.defaults.boolValue(RootPageModel::kFirstRunCompleteKey), true);
        // A second appearance must heed the completed first run and not ask again.
        root.appear();
        EXPECT_FALSE(root.showFirstRun());
    }
}

TEST(MainFrame, SetupLockButtonFollowsTheLockAndLockSetupRelocksAtOnce)
{
    LockScene s;
    RootPageModel root(s.defaults, s.lock, false);
    EXPECT_EQ(root.setupButton(), std::nullopt); // Standby
    s.lock.setArmed(true);
    EXPECT_EQ(root.setupButton(), std::nullopt); // Live without a code
    // Back to Standby first, so that lockNow() sets the code and then arms, which is the order
    // that locks.
    s.lock.setArmed(false);
    s.lockNow();
    ASSERT_TRUE(root.setupButton());
    EXPECT_EQ(root.setupButton()->title, "Setup\u2026");
    // While locked the button merely asks for the code. The test then unlocks the lock directly,
    // without going through the sheet.
    root.pressSetupButton();
    EXPECT_TRUE(root.askingCode());
    ASSERT_TRUE(s.lock.unlock("2468"));
    EXPECT_EQ(root.setupButton()->title, "Lock Setup");
    EXPECT_EQ(root.rows().size(), 7u);
    // Settings lies outside the locked set, so the relock has a page to leave and the check for
    // the Quick Board below means something.
    root.choose(S::settings);
    root.pressSetupButton();
    EXPECT_TRUE(s.lock.isLocked());
    EXPECT_EQ(root.rows().size(), 4u);
    EXPECT_EQ(root.page(), S::quickBoard);
    // The relock that the unlock started is gone: ten minutes later nothing changes.
    s.clock.advance(std::chrono::seconds(601));
    // Gives tasks due by now their turn, one second past the ten minutes, before the lock is
    // checked once more.
    s.executor.runPending();
    EXPECT_TRUE(s.lock.isLocked());
}

// ---- the setup-code sheet ----------------------------------------------------------------------

struct CodeCase {
    const char* name;
    // Each entry is the whole text of the field after a change, not the character typed: "12",
    // "12a", "12a4".
    std::vector<std::string> edits; // "\n" is Return
    std::string field;
    bool wrong;
    bool unlocked;
};

class CodeSheet : public ::testing::TestWithParam<CodeCase> { };

TEST_P(CodeSheet, FiltersTriesAndUnlocksOnce)
{
    const CodeCase& c = GetParam();
    LockScene s;
    s.lockNow();
    int actions = 0;
    // The callback is what should happen once unlocked. It is counted, not flagged, so that a
    // second run would show.
    CodeEntryModel sheet(s.lock, [&] { ++actions; });
    QSignalSpy closed(&sheet, &CodeEntryModel::closed);
    for (const auto& e : c.edits) {
        if (e == "\n")
            sheet.submit();
        else
            sheet.edit(QString::fromStdString(e));
    }
    // A try empties the field whether the code was right or wrong, so text remains just where
    // fewer than four digits were entered and Return was not pressed.
    EXPECT_EQ(sheet.code().toStdString(), c.field);
    EXPECT_EQ(sheet.wrong(), c.wrong);
    EXPECT_EQ(s.lock.isUnlocked(), c.unlocked);
    // Success runs the action and closes the sheet once each; a refusal does neither and leaves
    // the sheet open for another try.
    EXPECT_EQ(actions, c.unlocked ? 1 : 0);
    EXPECT_EQ(closed.count(), c.unlocked ? 1 : 0);
}

// The fourth digit starts the try by itself. "12a4" filters to "124", three digits, so nothing is
// tried; "246899" is cut to "2468" and unlocks. In digitByDigit the late "24681" arrives after
// closing and is ignored. Return tries whatever is there, so a short or empty field counts as
// wrong. The next digit typed hides the refusal, and full-width digits are dropped like letters.
INSTANTIATE_TEST_SUITE_P(
    MainFrame, CodeSheet,
    ::testing::Values(CodeCase{"letterDropped", {"1", "12", "12a", "12a4"}, "124", false, false},
                      CodeCase{"pastedSixTriesFour", {"246899"}, "", false, true},
                      CodeCase{"digitByDigit", {"2", "24", "246", "2468", "24681"}, "", false, true},
                      CodeCase{"wrongFourth", {"2", "24", "246", "2467"}, "", true, false},
                      CodeCase{"typingHidesRefusal", {"2467", "2"}, "2", false, false},
                      CodeCase{"returnEmpty", {"\n"}, "", true, false},
                      CodeCase{"returnShort", {"24", "\n"}, "", true, false},
                      CodeCase{"fullWidthDigitsDropped", {"\uFF12\uFF14\uFF16\uFF18"}, "", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainFrame, CancelClosesTheCodeSheetWithoutUnlocking)
{
    LockScene s;
    s.lockNow();
    int actions = 0;
    CodeEntryModel sheet(s.lock, [&] { ++actions; });
    QSignalSpy closed(&sheet, &CodeEntryModel::closed);
    sheet.edit("24");
    sheet.cancel();
    sheet.edit("2468"); // nothing after closing
    EXPECT_EQ(closed.count(), 1);
    // The right code was entered after the cancel, so a sheet still listening would have unlocked
    // here.
    EXPECT_TRUE(s.lock.isLocked());
    EXPECT_EQ(actions, 0);
}

// ---- banners -----------------------------------------------------------------------------------

TEST(MainFrame, BannerTexts)
{
    EXPECT_EQ(missedBannerTitle(1), "Missed 1 announcement (too late to play)");
    EXPECT_EQ(missedBannerTitle(6), "Missed 6 announcements (too late to play)");
    // Of six titles the last four are shown, in their given order, and nothing tells that A and B
    // were left out; the count in the title covers them.
    EXPECT_EQ(missedBannerDetail({"A", "B", "C", "D", "E", "F"}), "C \u00B7 D \u00B7 E \u00B7 F");
    EXPECT_EQ(missedBannerDetail({"Doors"}), "Doors");
    EXPECT_EQ(previewBannerText(std::nullopt), "Previewing on this computer (not the PA)");
    // The position is already counted from one and printed as it stands, unlike the tray's
    // sequence step, which counts from zero.
    EXPECT_EQ(previewBannerText(AuditionPlayer::SequencePosition{2, 5, "Welcome"}),
              "Previewing on this computer \u00B7 2 of 5 \u00B7 Welcome");
}

// ---- tray menu ---------------------------------------------------------------------------------

struct TrayCase {
    const char* name;
    // Given in order of precedence, except that held does not decide anything alone; it just
    // alters the Live text.
    bool missing, playing, live, held;
    const char* status;
    TrayIcon icon;
};

class TrayStatus : public ::testing::TestWithParam<TrayCase> { };

TEST_P(TrayStatus, FirstRuleThatHoldsWins)
{
    const TrayCase& c = GetParam();
    TrayState s;
    s.deviceMissing = c.missing;
    s.isPlaying = c.playing;
    s.isLive = c.live;
    s.isHeld = c.held;
    EXPECT_EQ(trayMenu(s).statusLine, c.status);
    EXPECT_EQ(trayIcon(s), c.icon);
}

// The first rows leave the later flags true as well, so they prove precedence: a missing device
// beats playing, and playing beats Live. Live and Live on hold differ in text but share an icon.
INSTANTIATE_TEST_SUITE_P(
    MainFrame, TrayStatus,
    ::testing::Values(TrayCase{"missingWins", true, true, true, true, "OUTPUT MISSING", {"speaker.slash.fill", false}},
                      TrayCase{"playing", false, true, true, true, "NOW PLAYING", {"megaphone.fill", false}},
                      TrayCase{"liveHeld", false, false, true, true, "LIVE \u00B7 on hold", {"megaphone", false}},
                      TrayCase{"live", false, false, true, false, "LIVE", {"megaphone", false}},
                      TrayCase{"standby", false, false, false, false, "STANDBY", {"megaphone", true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainFrame, TrayLinesAndEnabledItems)
{
    TrayState s;
    s.nowPlaying = "Doors open";
    // Each job pairs the zone names with a title. Without names, the line says "in zones" instead
    // of listing them. These lines follow the main "Playing" line, in the order of the jobs.
    s.zoneJobs = {{std::vector<std::string>{"Bar", "Lawn"}, "Last orders"}, {std::nullopt, "Raffle"}};
    // The step counts from zero, so step 0 of 3 reads "step 1 of 3". Waiting for GO changes the
    // wording and is also what enables the GO item.
    s.sequence = PAEngine::SequenceProgress{.step = 0, .count = 3, .title = "Opening", .waitingForGo = true};
    s.next = "9:00 PM Fireworks";
    TrayMenu m = trayMenu(s);
    EXPECT_EQ(m.playingLines,
              (std::vector<std::string>{"Playing: Doors open", "Playing in Bar, Lawn: Last orders",
                                        "Playing in zones: Raffle"}));
    EXPECT_EQ(m.sequenceLine, "Waiting for GO: step 1 of 3, Opening");
    EXPECT_TRUE(m.goEnabled);
    EXPECT_EQ(m.nextLine, "Next: 9:00 PM Fireworks");
    // Changes the flag alone, so the new wording and the disabled GO item can come from nothing
    // else.
    s.sequence->waitingForGo = false;
    m = trayMenu(s);
    EXPECT_EQ(m.sequenceLine, "Step 1 of 3: Opening");
    EXPECT_FALSE(m.goEnabled);

    // Stop All: enabled by a waiting request alone; Go Live: engine running, device there, no block.
    TrayState idle;
    // A default state has nothing playing and nothing waiting, so there is nothing to stop.
    EXPECT_FALSE(trayMenu(idle).stopAllEnabled);
    idle.somethingWaits = true;
    EXPECT_TRUE(trayMenu(idle).stopAllEnabled);
    EXPECT_FALSE(trayMenu(idle).goLiveEnabled); // engine stopped
    EXPECT_EQ(trayMenu(idle).blockedLine, std::nullopt);
    idle.isRunning = true;
    EXPECT_TRUE(trayMenu(idle).goLiveEnabled);
    idle.goLiveBlocked = true;
    EXPECT_FALSE(trayMenu(idle).goLiveEnabled);
    EXPECT_EQ(trayMenu(idle).blockedLine, "Go Live is blocked: the horns would overload the amp (see Coverage)");
    // The block is lifted before the device goes missing, so the last check fails Go Live for the
    // device alone.
    idle.goLiveBlocked = false;
    idle.deviceMissing = true;
    EXPECT_FALSE(trayMenu(idle).goLiveEnabled);
}

// ---- presentations and the Go Live / Standby confirmations, on a real application object --------

struct LiveScene : AppScene {
    AppModel& start()
    {
        // The device is plugged in before the application is made, so it is there when it is
        // selected by its id.
        hw.plug(simBox("usb-pa", "USB PA", 2));
        AppModel& model = make();
        model.selectPADevice(std::string("usb-pa"));
        settle();
        return model;
    }
    // Runs the runner's jobs first and the executor's pending tasks second, so what those jobs
    // hand to the executor is dealt with in the same call. Tests call this after a request and
    // before they look at its result.
    void settle()
    {
        runner.runAll();
        executor.runPending();
    }
    void goLive()
    {
        app->toggleLive("Operator");
        settle();
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its own
        // checks.
        ASSERT_TRUE(app->isolation().isArmed());
    }
};

TEST(MainFrame, PresentationsShowOneAtATimeAndANewerValueReplacesTheWaitingOne)
{
    LiveScene scene;
    AppModel& model = scene.start();
    // The demo flag is true, so no first-run sheet can take the place of the presentations under
    // test.
    RootPageModel root(scene.defaults, model.volunteer(), true);
    WindowPresentations shown(model, root);
    QSignalSpy changes(&shown, &WindowPresentations::currentChanged);
    EXPECT_EQ(shown.current(), std::nullopt);

    EmergencyRequest first;
    model.setEmergencyRequest(first);
    // Raised while the PIN request is showing, so it has to wait; closeEmergency() below brings it
    // up.
    model.setOfferRearm(true);
    EXPECT_EQ(shown.current(), Presentation::emergencyPIN); // the one showing stays
    EmergencyRequest second;
    // current() names the same kind before and after, so the replacement shows itself through the
    // second signal and the id of the request held by the model.
    model.setEmergencyRequest(second);
    EXPECT_EQ(shown.current(), Presentation::emergencyPIN);
    EXPECT_EQ(changes.count(), 2); // shown, then replaced
    EXPECT_EQ(model.emergencyRequest()->id, second.id);

    // Closing clears the value in the model, and that is what frees the place for the waiting
    // rearm offer.
    shown.closeEmergency();
    EXPECT_FALSE(model.emergencyRequest());
    EXPECT_EQ(shown.current(), Presentation::rearm);
    shown.answerRearm(false);
    EXPECT_FALSE(model.offerRearm());
    EXPECT_EQ(shown.current(), std::nullopt);

    // Every close path puts its value to rest.
    bool ran = false;
    // The callback records whether the preview was really started. Declining must drop it unrun,
    // while accepting runs it; both answers clear the pending preview.
    model.setEmergencyPreview(PendingPreview{QUuid::createUuid(), "Evacuate", [&] { ran = true; }});
    // Compares the first 58 characters alone, so the rest of the message can change without
    // touching this test.
    EXPECT_EQ(shown.previewMessage().substr(0, 58), "\"Evacuate\" starts with the Emergency Alert System attentio");
    shown.answerPreview(false);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(model.emergencyPreview());
    model.setEmergencyPreview(PendingPreview{QUuid::createUuid(), "Evacuate", [&] { ran = true; }});
    shown.answerPreview(true);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(model.emergencyPreview());
    // This request lives in the page model rather than the application model; the presentations
    // follow both.
    root.setAskingCode(true);
    EXPECT_EQ(shown.current(), Presentation::codeSheet);
    shown.closeCodeSheet();
    EXPECT_FALSE(root.askingCode());
    EXPECT_EQ(shown.current(), std::nullopt);

    // A sheet the window cannot show never holds the others back.
    RootPageModel fresh(scene.defaults, model.volunteer(), false);
    WindowPresentations withoutFirstRun(model, fresh);
    // Marks first run as something this window does not offer. The request itself stays set in the
    // page model, as the next checks show, but it is passed over and the rearm offer comes up at
    // once.
    withoutFirstRun.setOffered(Presentation::firstRun, false);
    fresh.appear();
    ASSERT_TRUE(fresh.showFirstRun());
    EXPECT_EQ(withoutFirstRun.current(), std::nullopt);
    model.setOfferRearm(true);
    EXPECT_EQ(withoutFirstRun.current(), Presentation::rearm);
}

TEST(MainFrame, RearmMessageNamesTheProfileAndWaitsForTheDevice)
{
    // The flag tells whether the PA device is connected. Without it the closing words are added
    // inside the last sentence, before its full stop.
    EXPECT_EQ(WindowPresentations::rearmMessage("Main", true),
              "This computer's sound settings have been restored. Go Live again with the same profile (Main) to resume "
              "the schedule.");
    EXPECT_EQ(WindowPresentations::rearmMessage("Main", false),
              "This computer's sound settings have been restored. Go Live again with the same profile (Main) to resume "
              "the schedule once the PA device is connected.");
}

TEST(MainFrame, GoLiveAgainActsOnlyInStandby)
{
    LiveScene scene;
    AppModel& model = scene.start();
    RootPageModel root(scene.defaults, model.volunteer(), true);
    WindowPresentations shown(model, root);
    model.setOfferRearm(true);
    // The scene is in Standby with its device plugged in, so the offer can be accepted.
    EXPECT_TRUE(shown.rearmEnabled());
    shown.answerRearm(true);
    scene.settle();
    EXPECT_TRUE(model.isolation().isArmed());
    // A stale alert answered after the show already went Live leaves it Live.
    model.setOfferRearm(true);
    // Accepting must not be a plain toggle: from Live that would take the show to Standby. The
    // offer is still cleared, so the stale alert does not return.
    shown.answerRearm(true);
    scene.settle();
    EXPECT_TRUE(model.isolation().isArmed());
    EXPECT_FALSE(model.offerRearm());
}

// One answer to the tray's Standby question, with the state the show must end in and whether a
// wrong-code alert appears.
struct StandbyCase {
    const char* name;
    bool code;         // a setup code is set (the lock is locked while Live)
    bool confirm;      // "Go to Standby" rather than "Cancel"
    const char* typed; // the field's text
    bool standbyFirst; // the show left Live while the question was open
    bool liveAfter;
    bool wrongCodeAlert;
};

class TrayStandby : public ::testing::TestWithParam<StandbyCase> { };

TEST_P(TrayStandby, ConfirmsWithTheCodeAndActsOnItsIntent)
{
    const StandbyCase& c = GetParam();
    LiveScene scene;
    AppModel& model = scene.start();
    // Set before going Live, because arming with a code in place is what locks.
    if (c.code)
        model.volunteer().setCode("2468");
    scene.goLive();
    ScriptedDialogs dialogs;
    // Stays empty unless the question is put, so the check after the call also proves that it was
    // asked.
    std::optional<StandbyQuestion> asked;
    // The question is answered by a callback that runs while this call waits. That lets a case
    // change the show's state between question and answer, as a real dialog could.
    confirmStandbyFromTray(
        model,
        [&](const StandbyQuestion& q) {
            asked = q;
            if (c.standbyFirst) {
                // Takes the show to Standby behind the open question. The confirmed answer must
                // then leave it there; a bare toggle would send it Live again.
                model.toggleLive("Operator");
                scene.settle();
            }
            return StandbyAnswer{c.confirm, c.typed};
        },
        dialogs);
    scene.settle();
    ASSERT_TRUE(asked);
    // The code field and the sentence asking for the code appear together, and just when a code is
    // set.
    EXPECT_EQ(asked->codeField, c.code);
    EXPECT_EQ(asked->informativeText.ends_with("\n\nEnter the setup code to go to Standby."), c.code);
    EXPECT_EQ(model.isolation().isArmed(), c.liveAfter);
    EXPECT_EQ(dialogs.alerts.size(), c.wrongCodeAlert ? 1u : 0u);
    if (c.wrongCodeAlert) {
        EXPECT_EQ(dialogs.alerts[0].message, "That's not the setup code.");
    }
}

// A code matters only on confirming. An empty field is refused like a wrong code, with an alert,
// and the show stays Live. Cancelling with the right code typed also stays Live, but without an
// alert. The last case confirms after the show has already left Live, and it must end in Standby.
INSTANTIATE_TEST_SUITE_P(MainFrame, TrayStandby,
                         ::testing::Values(StandbyCase{"noCodeConfirm", false, true, "", false, false, false},
                                           StandbyCase{"noCodeCancel", false, false, "", false, true, false},
                                           StandbyCase{"rightCode", true, true, "2468", false, false, false},
                                           StandbyCase{"emptyField", true, true, "", false, true, true},
                                           StandbyCase{"wrongCode", true, true, "1357", false, true, true},
                                           StandbyCase{"cancelWithCode", true, false, "2468", false, true, false},
                                           StandbyCase{"alreadyStandby", false, true, "", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

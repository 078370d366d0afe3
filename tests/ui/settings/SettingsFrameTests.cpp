// The settings window's frame without widgets: the panes, the search and its selection rule,
// the stored pane followed live, the reactions reaching a real application object, and the
// texts and choices of the form panes over a temporary defaults file.

#include "app/AppFixture.h"

#include "Orvane/content/ExternalTTS.h"
#include "Orvane/control/GlobalHotKeys.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/platform/sim/SimulatedHotKeyBackend.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playlogic/SchedulerCore.h"
#include "Orvane/ui/main/SidebarItem.h"
#include "Orvane/ui/settings/SettingsOptions.h"
#include "Orvane/ui/settings/SettingsPageModel.h"
#include "Orvane/ui/settings/SettingsReactions.h"
#include "Orvane/ui/settings/VolunteerCodeModel.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace orvane;

namespace {

// Writes settings into a Defaults store and checks what the page model, the reactions and the
// readers make of them. TempDefaults gives a test its own file; the folder comes first because the
// file's path is built from it and it must be removed last. SettingsPageModel and
// SettingsReactions follow the store, so a set() has taken effect when it returns. The
// SettingsOptions readers take the store anew at each call and answer for absent, mistyped and
// unknown values. The reactions tests use the scene's own defaults, so changes reach its running
// scheduler and hot keys.
struct TempDefaults {
    QTemporaryDir dir;
    Defaults defaults{std::filesystem::path(dir.path().toStdString()) / "defaults.json"};
};

// Keeps the order of the panes, so the search cases check the order as well as the matches.
std::vector<std::string> titles(const std::vector<SettingsPane>& panes)
{
    std::vector<std::string> out;
    for (auto p : panes)
        out.emplace_back(title(p));
    return out;
}

TEST(SettingsPanes, SearchListsTheMatchingPanesInOrder)
{
    struct Case {
        std::string query;
        std::vector<std::string> panes;
    };
    // A query loses the blanks and tabs around it, is matched without regard to case, and may be
    // found in the middle of a word. The results keep the order of the panes and aren't ranked:
    // "Log" lists General before the pane of that name.
    const std::vector<Case> cases{
        {"  Log ", {"General", "Log"}}, // "login" and the title
        {"mic", {"Speakers", "Feedback Control"}},
        {"key", {"Keyboard Shortcuts", "Controllers"}},
        {"pin", {"Sound", "Volunteer Mode", "Emergency Tone"}}, // "pink noise": no word boundary
        {"pA", {"Speakers", "Sound", "Isolation", "iPhone Remote", "Keyboard Shortcuts", "Controllers"}},
        {"⌘1", {"Keyboard Shortcuts"}},
        {"\tzones\t", {"Speakers"}},
        {"zones\n", {}}, // line breaks are not trimmed
        {"nothing like it", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(titles(filteredPanes(c.query)), c.panes) << c.query;
    // Blanks alone are trimmed to nothing, which lists as many panes as no search does.
    EXPECT_EQ(filteredPanes("   ").size(), 13u);
}

TEST(SettingsPanes, CarryTheirLookAndHelpAnchor)
{
    EXPECT_EQ(helpAnchor(SettingsPane::paDevice), "settings-pa-device");
    EXPECT_EQ(icon(SettingsPane::schedule), "clock.fill");
    EXPECT_EQ(color(SettingsPane::voices), (PaneColor{0.62, 0.38, 0.93}));
    EXPECT_TRUE(color(SettingsPane::emergency).systemOrange);
    int output = 0;
    for (auto p : kAllSettingsPanes) {
        // A bool adds 0 or 1, so the sum counts the output panes.
        output += isOutputPane(p);
        EXPECT_FALSE(icon(p).empty());
        // The selected pane is stored by its raw value, so each pane must come back from its own.
        EXPECT_EQ(settingsPaneFromRaw(rawValue(p)), p);
    }
    EXPECT_EQ(output, 3);
}

TEST(SettingsPage, SearchMovesTheSelectionOnlyWhenItLeavesTheList)
{
    TempDefaults t;
    SettingsPageModel page(t.defaults);
    EXPECT_EQ(page.pane(), SettingsPane::general) << "nothing stored";

    // "tone" doesn't list this pane, so the selection has to move.
    page.select(SettingsPane::paDevice);
    page.setSearch("tone");
    EXPECT_EQ(page.pane(), SettingsPane::sound) << "the first match";
    page.setSearch("tonez");
    EXPECT_TRUE(page.nothingMatches());
    EXPECT_EQ(page.pane(), SettingsPane::sound) << "an empty list keeps the pane";
    // Clearing the search doesn't go back to the pane selected before it; the move made by "tone"
    // stays.
    page.setSearch("");
    EXPECT_EQ(page.pane(), SettingsPane::sound);
    EXPECT_EQ(page.filtered().size(), 13u);

    // Here the selected pane is among the matches, so it stays, even though it isn't the first of
    // them.
    page.select(SettingsPane::log);
    page.setSearch("log");
    EXPECT_EQ(page.pane(), SettingsPane::log) << "still listed, though General comes first";

    page.select(std::nullopt);
    EXPECT_EQ(page.pane(), SettingsPane::log) << "clearing the selection is ignored";
}

TEST(SettingsPage, FollowsThePaneAnotherViewStores)
{
    TempDefaults t;
    // Stored before the model exists, to check the first read: an unknown name gives the general
    // pane.
    t.defaults.set(kSettingsPaneKey, std::string("no-such-pane"));
    SettingsPageModel page(t.defaults);
    EXPECT_EQ(page.pane(), SettingsPane::general);
    int changes = 0;
    QObject::connect(&page, &SettingsPageModel::paneChanged, [&] { ++changes; });
    // Written straight to the store, as another view would do. The signal arrives before set()
    // returns and comes once.
    t.defaults.set(kSettingsPaneKey, std::string("emergency"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page.pane(), SettingsPane::emergency);
    // A number can't name a pane, so the model falls back to general and doesn't stay on
    // emergency.
    t.defaults.set(kSettingsPaneKey, 42);
    EXPECT_EQ(page.pane(), SettingsPane::general) << "a value of another type";
}

// ---- reactions against a real application object ---------------------------------------------

class SettingsReactionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The devices are set up before the application object is made, so it finds them when it
        // starts.
        scene.standardDevices();
        app = &scene.make();
    }
    test::AppScene scene;
    AppModel* app = nullptr;
};

TEST_F(SettingsReactionsTest, ChangesReachTheSchedulerAndTheHotKeys)
{
    // The reactions get the scheduler's core and a callback that registers the hot keys again; the
    // test then changes nothing but stored values.
    SettingsReactions reactions(scene.defaults, {&app->scheduler().core(), [this] { app->registerHotKeys(); }});
    // Taken after the reactions are built, so registrations made up to here don't count.
    const int before = scene.hotKeys->registrations;

    scene.defaults.set(settings_keys::lateTolerance, 105.0);
    EXPECT_EQ(app->scheduler().core().lateTolerance, 105.0) << "at once, in the running scheduler";
    // A negative tolerance isn't passed on. The scheduler gets the default of 90 s, not the last
    // good value of 105.
    scene.defaults.set(settings_keys::lateTolerance, -3.0);
    EXPECT_EQ(app->scheduler().core().lateTolerance, 90.0);

    scene.defaults.set(hotkey_keys::stopAll, std::string("F13"));
    scene.defaults.set(hotkey_keys::pushToTalk, std::string("F14"));
    scene.defaults.set(hotkey_keys::quickBoard, true);
    scene.defaults.set(hotkey_keys::quickBoardModifiers, std::string("⌃⇧"));
    scene.defaults.set(hotkey_keys::quickBoardModifiers, std::string("⌃⇧")); // unchanged: nothing
    // Five writes but four changes, as the last one stores the same modifiers again. Each real
    // change registers once.
    EXPECT_EQ(scene.hotKeys->registrations, before + 4);

    // The backend reports this at the next registration. The write below only serves to cause one,
    // and the problem must then show in the application object.
    scene.hotKeys->problem = "F13 is taken by another app. Pick another.";
    scene.defaults.set(hotkey_keys::stopAll, std::string(""));
    EXPECT_EQ(app->hotKeyProblem(), scene.hotKeys->problem);
}

TEST_F(SettingsReactionsTest, FirstSwitchToTheExternalEngineStoresTheDefaults)
{
    // No scheduler and no callback: storing the engine's defaults needs neither.
    SettingsReactions reactions(scene.defaults, {});
    scene.defaults.set(settings_keys::ttsEngine, std::string("system"));
    EXPECT_FALSE(scene.defaults.contains(ExternalTTS::kTemplateKey));
    scene.defaults.set(settings_keys::ttsEngine, std::string("external"));
    EXPECT_EQ(scene.defaults.stringValue(ExternalTTS::kTemplateKey), ExternalTTS::kDefaultTemplate);
    EXPECT_EQ(scene.defaults.stringValue(ExternalTTS::kVoicesKey), ExternalTTS::kDefaultVoices);

    // A command of the user's own must survive switching away and back, so the defaults go in only
    // when nothing is stored.
    scene.defaults.set(ExternalTTS::kTemplateKey, std::string("say {text}"));
    scene.defaults.set(settings_keys::ttsEngine, std::string("system"));
    scene.defaults.set(settings_keys::ttsEngine, std::string("external"));
    EXPECT_EQ(scene.defaults.stringValue(ExternalTTS::kTemplateKey), "say {text}") << "typed text stays";
}

TEST_F(SettingsReactionsTest, NothingFiresWithoutAShownPane)
{
    {
        // The inner block ends the life of the reactions, and with it their watch on the store.
        SettingsReactions reactions(scene.defaults, {&app->scheduler().core(), {}});
    }
    // 300 is a positive number like the 105 that got through above, so the unchanged 90 comes from
    // the missing reactions and not from a refused value.
    scene.defaults.set(settings_keys::lateTolerance, 300.0);
    EXPECT_EQ(app->scheduler().core().lateTolerance, 90.0);
}

// ---- form pane texts and choices --------------------------------------------------------------

TEST(SettingsOptions, LateToleranceTextAndStepper)
{
    using namespace SettingsOptions;
    TempDefaults t;
    EXPECT_EQ(lateToleranceText(lateTolerance(t.defaults)), "90 s");
    struct Case {
        double value;
        std::string text;
        double up;
        double down;
    };
    // A step is 15 s and its result stays within 15 to 600, but the text shows the stored value
    // without that limit. The value is brought into range before the step: 3 becomes 15 and then
    // 30, not 18, and 1e12 becomes 600, so down gives 585. Fractions are cut in the text yet kept
    // by the step: 97.5 reads "97 s" and goes up to 112.5. NaN and infinity count as the default
    // of 90.
    const std::vector<Case> cases{
        {90, "90 s", 105, 75},
        {97.5, "97 s", 112.5, 82.5},
        {15, "15 s", 30, 15},
        {600, "600 s", 600, 585},
        {3, "3 s", 30, 15},
        {1e12, "1000000000000 s", 600, 585},
        {std::numeric_limits<double>::quiet_NaN(), "90 s", 105, 75},
        {-std::numeric_limits<double>::infinity(), "90 s", 105, 75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lateToleranceText(c.value), c.text) << c.value;
        // Comparing doubles exactly is fine here, since the expected values are whole or half
        // numbers, which a double holds exactly.
        EXPECT_EQ(steppedLateTolerance(c.value, +1), c.up) << c.value;
        EXPECT_EQ(steppedLateTolerance(c.value, -1), c.down) << c.value;
    }
}

TEST(SettingsOptions, PickersShowTheStoredChoice)
{
    using namespace SettingsOptions;
    TempDefaults t;
    EXPECT_EQ(choiceIndex(sequenceResumeChoices(), sequenceResumeContinues(t.defaults)), 0u);
    // Dereferencing is only valid because the default is one of the choices.
    EXPECT_EQ(retentionChoices()[*choiceIndex(retentionChoices(), retentionDays(t.defaults))].label, "About a year");
    // 45 days can be stored but isn't offered, so no choice is selected; the picker doesn't jump
    // to the nearest.
    t.defaults.set(settings_keys::retentionDays, 45);
    EXPECT_EQ(choiceIndex(retentionChoices(), retentionDays(t.defaults)), std::nullopt);

    const auto stop = hotKeyChoices(HotKeyCombo::stopAllChoices());
    ASSERT_EQ(stop.size(), 3u);
    // "Off" is stored as an empty text, which is different from nothing stored: that selects the
    // first choice.
    EXPECT_EQ(stop[2], (Choice<std::string>{"Off", ""}));
    EXPECT_EQ(choiceIndex(stop, stopKey(t.defaults)), 0u) << "⌃⌥⌘S when nothing is stored";
    EXPECT_EQ(choiceIndex(hotKeyChoices(HotKeyCombo::pushToTalkChoices()), pttKey(t.defaults)), 2u) << "Off";
    // A push-to-talk key is no choice for stop all, so nothing is selected.
    t.defaults.set(hotkey_keys::stopAll, std::string("⌥Space"));
    EXPECT_EQ(choiceIndex(stop, stopKey(t.defaults)), std::nullopt);

    const auto board = boardModifierChoices();
    // Shown in this system's key names, stored as before.
    EXPECT_EQ(stop[0], (Choice<std::string>{"Ctrl+Alt+Super+S", "⌃⌥⌘S"}));
    EXPECT_EQ(board[1], (Choice<std::string>{"Ctrl+Alt+Super+1–9", "⌃⌥⌘"}));
    // The default is the pair without ⌘, not the choice checked just above.
    EXPECT_EQ(boardModifiers(t.defaults), "⌃⌥");
    EXPECT_EQ(ttsEngine(t.defaults), "system");
}

// ---- the readers other parts use, against the stored-option table --------------------------------

// What registering from these settings leaves registered: (key code, modifiers) pairs.
std::set<std::pair<std::uint32_t, std::uint32_t>> registeredFrom(const Defaults& defaults)
{
    // The backend comes first because keys registers with it. The result is copied out while both
    // are alive.
    SimulatedHotKeyBackend backend;
    GlobalHotKeys keys(backend);
    registerHotKeys(defaults, keys);
    std::set<std::pair<std::uint32_t, std::uint32_t>> out;
    // The reference is dropped and the set has no order of its own, so cases compare key and
    // modifiers only.
    for (const auto& [ref, r] : backend.registered())
        out.insert({r.keyCode, r.modifiers});
    return out;
}

TEST(StoredOptionReaders, HotKeysFromAbsentWrongTypedAndUnknownValues)
{
    using Set = std::set<std::pair<std::uint32_t, std::uint32_t>>;
    struct Case {
        const char* name;
        std::function<void(Defaults&)> store;
        Set registered;
    };
    // A value of another type counts as absent and gives the default, but an unknown text for stop
    // all registers nothing. Unknown board modifiers do fall back to a default. The modifiers are
    // sums: ⌥ alone is 2048, ⌃⌥ is 6144 and ⌃⌥⌘ is 6400, so ⌃ adds 4096 and ⌘ adds 256.
    const std::vector<Case> cases{
        {"nothing stored", [](Defaults&) {}, {{1, 6400}}},
        {"stop all off", [](Defaults& d) { d.set(hotkey_keys::stopAll, std::string("")); }, {}},
        {"F13", [](Defaults& d) { d.set(hotkey_keys::stopAll, std::string("F13")); }, {{105, 0}}},
        {"push-to-talk label for stop all",
         [](Defaults& d) { d.set(hotkey_keys::stopAll, std::string("⌥Space")); },
         {}},
        {"stop all of another type", [](Defaults& d) { d.set(hotkey_keys::stopAll, 7); }, {{1, 6400}}},
        {"push-to-talk",
         [](Defaults& d) { d.set(hotkey_keys::pushToTalk, std::string("⌥Space")); },
         {{1, 6400}, {49, 2048}}},
        {"board off, modifiers set",
         [](Defaults& d) { d.set(hotkey_keys::quickBoardModifiers, std::string("⌃⇧")); },
         {{1, 6400}}},
        {"board on, unknown modifiers",
         [](Defaults& d) {
             // Stop all is switched off so that only the board's nine keys remain in the result.
             d.set(hotkey_keys::stopAll, std::string(""));
             d.set(hotkey_keys::quickBoard, true);
             // ⇧ alone isn't a known set, so all nine keys get 6144, which is the default ⌃⌥.
             d.set(hotkey_keys::quickBoardModifiers, std::string("⇧"));
         },
         {{0x12, 6144},
          {0x13, 6144},
          {0x14, 6144},
          {0x15, 6144},
          {0x17, 6144},
          {0x16, 6144},
          {0x1A, 6144},
          {0x1C, 6144},
          {0x19, 6144}}},
    };
    for (const auto& c : cases) {
        // A new store for each case, so no value carries over to the next.
        TempDefaults t;
        c.store(t.defaults);
        EXPECT_EQ(registeredFrom(t.defaults), c.registered) << c.name;
    }
}

TEST(StoredOptionReaders, RetentionAndFeedbackGuard)
{
    struct Case {
        std::optional<Json> stored;
        std::int64_t days;
    };
    // Zero and negative numbers pass through unchanged. A text reads as 0, not as the 400 used
    // when nothing is stored.
    for (const auto& c :
         std::vector<Case>{{std::nullopt, 400}, {Json(0), 0}, {Json(-5), -5}, {Json(45), 45}, {Json("forever"), 0}}) {
        TempDefaults t;
        if (c.stored)
            t.defaults.set(settings_keys::retentionDays, *c.stored);
        // The store that keeps the log and the pane that shows the setting read it separately, and
        // both must give the same number of days.
        EXPECT_EQ(LibraryStore::logRetentionDays(t.defaults), c.days);
        EXPECT_EQ(SettingsOptions::retentionDays(t.defaults), c.days);
    }
    struct Guard {
        std::optional<Json> stored;
        bool on;
    };
    // Unlike the retention, a value of another type counts as absent here: "no" leaves the guard
    // on.
    for (const auto& c : std::vector<Guard>{{std::nullopt, true}, {Json(false), false}, {Json("no"), true}}) {
        TempDefaults t;
        if (c.stored)
            t.defaults.set(settings_keys::feedbackGuard, *c.stored);
        EXPECT_EQ(SettingsOptions::feedbackGuard(t.defaults), c.on);
    }
}

// ---- Volunteer Mode ------------------------------------------------------------------------------

TEST(VolunteerCode, FiltersSavesAndRemoves)
{
    TempDefaults t;
    FakeClock clock;
    FakeExecutor executor{clock};
    VolunteerLock lock(t.defaults, executor);
    VolunteerCodeModel row(lock);
    EXPECT_EQ(row.rowLabel(), "Set code");
    // edit() returns what the field should hold: other characters are dropped, and so is anything
    // after the fourth digit.
    EXPECT_EQ(row.edit("12a34"), "1234");
    EXPECT_EQ(row.edit("12345"), "1234");
    ASSERT_TRUE(row.canSave());
    row.save();
    EXPECT_EQ(row.note(), "Saved.");
    EXPECT_TRUE(row.newCode().isEmpty());
    EXPECT_EQ(row.rowLabel(), "Change code");

    // The field and the button accept these digits, so it is save() that has to refuse them. It
    // empties the field all the same.
    EXPECT_EQ(row.edit(QString::fromUtf8("١٢٣٤")), QString::fromUtf8("١٢٣٤")) << "Arabic-Indic digits pass";
    EXPECT_TRUE(row.canSave());
    row.save();
    EXPECT_EQ(row.note(), "Use exactly four digits.");
    EXPECT_TRUE(row.newCode().isEmpty());
    EXPECT_TRUE(lock.verify("1234")) << "the stored code stays";

    // Armed first, to show that removing the code also ends a lock that is on.
    lock.setArmed(true);
    EXPECT_TRUE(lock.isLocked());
    row.remove();
    EXPECT_EQ(row.note(), "Volunteer mode off.");
    EXPECT_FALSE(lock.isLocked());
    // The entry is deleted, not emptied, so the row offers to set a code again.
    EXPECT_FALSE(t.defaults.contains(VolunteerLock::kKey));
    EXPECT_EQ(row.rowLabel(), "Set code");
}

} // namespace

// The global hot keys over the simulated backend: replacing and refusing keys, dispatch by
// signature and id, the press and release rules, the operator's hotKeyProblem text and what
// the application's handlers do with each key.

#include "ControlTestSupport.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/control/GlobalHotKeys.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/platform/sim/SimulatedHotKeyBackend.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Action = GlobalHotKeys::Action;
// Shortened because nearly every injected event carries it; an id counts only together with this
// signature.
constexpr std::uint32_t kSig = GlobalHotKeys::kSignature;
using testing::kF13;
// The modifiers 0x1900 are 6400 in decimal, which is how the JSON test below spells them.
const HotKeyCombo kCmdS{1, 0x1900, "⌃⌥⌘S"};

// Ids come in the order registered() iterates, and callers compare whole vectors, so that order is
// part of what they check.
std::vector<std::uint32_t> registeredIDs(const SimulatedHotKeyBackend& backend)
{
    std::vector<std::uint32_t> ids;
    for (const auto& [ref, r] : backend.registered())
        ids.push_back(r.id.id);
    return ids;
}

TEST(GlobalHotKeys, SignatureIsTheFourCharacterCode)
{
    // Written as a literal so that a change to the constant fails here; the other tests use kSig
    // and would follow the change unnoticed.
    EXPECT_EQ(kSig, 0x4F564E4Bu);
}

// Walks one action through its states: a second key takes the place of the first, nullopt clears
// it, and a refused key leaves the action with nothing.
TEST(GlobalHotKeys, RegisteringReplacesTheActionsKeyAndARefusalLeavesNone)
{
    SimulatedHotKeyBackend backend;
    GlobalHotKeys keys(backend);
    EXPECT_TRUE(keys.registerKey(kCmdS, Action::stopAll));
    EXPECT_TRUE(keys.registerKey(kF13, Action::stopAll));
    // ASSERT rather than EXPECT, since the next lines dereference begin(), which is invalid on an
    // empty map.
    ASSERT_EQ(backend.registered().size(), 1u);
    EXPECT_EQ(backend.registered().begin()->second.keyCode, 105u);
    // The id belongs to the action and not to the key: stop-all is 1 whichever combination it has.
    EXPECT_EQ(backend.registered().begin()->second.id, (HotKeyID{kSig, 1}));

    EXPECT_TRUE(keys.registerKey(std::nullopt, Action::stopAll)); // no combination: no key, done
    EXPECT_TRUE(backend.registered().empty());

    EXPECT_TRUE(keys.registerKey(kF13, Action::stopAll));
    // Refusals are matched on the pair of key code and modifiers. It is added only now because the
    // same combination had to succeed at the top of the test.
    backend.refused.insert({1, 0x1900});
    EXPECT_FALSE(keys.registerKey(kCmdS, Action::stopAll));
    EXPECT_FALSE(keys.hasKey(Action::stopAll));
    EXPECT_TRUE(backend.registered().empty()) << "the old key is released, not kept";
}

TEST(GlobalHotKeys, BoardRegistersEachButtonUnderItsIDAndReturnsTheRefused)
{
    SimulatedHotKeyBackend backend;
    GlobalHotKeys keys(backend);
    const auto combos = HotKeyCombo::boardCombos(HotKeyCombo::boardModifiers("⌃⌥"));
    // combos counts from 0 and buttons from 1, so index 3 is button 4, labelled "⌃⌥4".
    backend.refused.insert({combos[3].keyCode, combos[3].modifiers});
    // One refusal does not stop the rest: the other eight are still registered, and the refused
    // combination comes back so that it can be named to the operator.
    const auto refused = keys.registerBoard(std::vector<HotKeyCombo>(combos.begin(), combos.end()));
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].label, "⌃⌥4");
    // A board id is 100 plus the button number. Button 4 leaves a gap at 104, and the later
    // buttons keep their own ids instead of moving up.
    EXPECT_EQ(registeredIDs(backend), (std::vector<std::uint32_t>{101, 102, 103, 105, 106, 107, 108, 109}));
    EXPECT_EQ(keys.boardButtons(), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));

    // A stop-all key survives the board's replacement; the board's old keys do not.
    EXPECT_TRUE(keys.registerKey(kF13, Action::stopAll));
    // nullopt takes the board away and has nothing to refuse, so the returned list is empty; only
    // id 1, the stop-all key, is left.
    EXPECT_TRUE(keys.registerBoard(std::nullopt).empty());
    EXPECT_EQ(registeredIDs(backend), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(keys.boardButtons().empty());
}

// One injected event and what should come of it. handled is the value inject() returns, kept apart
// from call because an event can be handled without calling anything.
struct DispatchCase {
    const char* name;
    HotKeyID id;
    bool pressed;
    bool handled;
    const char* call; // "" when nothing is called
};

class HotKeyDispatch : public ::testing::TestWithParam<DispatchCase> { };

TEST_P(HotKeyDispatch, CallsTheHandlerOfTheIDAndPassesOnOthers)
{
    const auto& c = GetParam();
    SimulatedHotKeyBackend backend;
    GlobalHotKeys keys(backend);
    // The three handlers write to this one list, so a call to the wrong handler, or to two of
    // them, shows up in the comparison.
    std::vector<std::string> calls;
    auto name = [](Action a) { return a == Action::stopAll ? std::string("stopAll") : std::string("pushToTalk"); };
    keys.onPress = [&](Action a) { calls.push_back("press " + name(a)); };
    keys.onRelease = [&](Action a) { calls.push_back("release " + name(a)); };
    keys.onBoard = [&](int b) { calls.push_back("board " + std::to_string(b)); };
    EXPECT_EQ(backend.inject(c.id, c.pressed), c.handled);
    // An empty call text stands for an empty list, not for a list holding one empty string.
    EXPECT_EQ(calls, std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
}

// Ids 1 and 2 report both press and release, while a board key acts on the press alone: the
// release of 105 is handled but calls nothing. 100 and 110 lie just outside the board's 101 to
// 109, and 3 just past the actions. OtherSignature uses the valid id 1, so only the signature can
// turn it away. The names become part of the test names, so they must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(Events, HotKeyDispatch,
                         ::testing::Values(DispatchCase{"StopAllDown", {kSig, 1}, true, true, "press stopAll"},
                                           DispatchCase{"StopAllUp", {kSig, 1}, false, true, "release stopAll"},
                                           DispatchCase{"TalkDown", {kSig, 2}, true, true, "press pushToTalk"},
                                           DispatchCase{"TalkUp", {kSig, 2}, false, true, "release pushToTalk"},
                                           DispatchCase{"Board1Down", {kSig, 101}, true, true, "board 1"},
                                           DispatchCase{"Board9Down", {kSig, 109}, true, true, "board 9"},
                                           DispatchCase{"Board5Up", {kSig, 105}, false, true, ""},
                                           DispatchCase{"ID100", {kSig, 100}, true, false, ""},
                                           DispatchCase{"ID110", {kSig, 110}, true, false, ""},
                                           DispatchCase{"ID3", {kSig, 3}, true, false, ""},
                                           DispatchCase{"OtherSignature", {0x41424344, 1}, true, false, ""},
                                           DispatchCase{"NoSignature", {0, 0}, true, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The handlers are left unset. The result must depend on the id alone, and an empty std::function
// must not be called, as that would throw.
TEST(GlobalHotKeys, EventsWithoutHandlersAreStillHandled)
{
    SimulatedHotKeyBackend backend;
    GlobalHotKeys keys(backend);
    EXPECT_TRUE(backend.inject({kSig, 1}, true));
    EXPECT_TRUE(backend.inject({kSig, 101}, true));
}

// ---- registration from the settings -------------------------------------------------------

struct ProblemCase {
    const char* name;
    // Written into Defaults key by key before registration; a key left out here falls to its
    // default.
    Json settings;
    // Pairs of key code and modifiers that the simulated backend turns down.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> refused;
    // The whole text for the operator, or nullopt when nothing was refused.
    std::optional<std::string> problem;
    std::vector<std::string> labels; // registered, in id order: stop, talk, board
};

// Gives lines such as "1 F13" or "101 ⌃⌥1", joining the id to the label so that a right key under
// a wrong id fails too.
std::vector<std::string> registeredLabels(const SimulatedHotKeyBackend& backend)
{
    // Map back from (key code, modifiers) to the offered labels.
    std::vector<std::string> out;
    for (const auto& [ref, r] : backend.registered()) {
        // Remains "?" when the combination is in none of the offered lists. If several lists hold
        // it, the last match wins, in the order stop-all, push-to-talk, board.
        std::string label = "?";
        for (const auto& c : HotKeyCombo::stopAllChoices())
            if (c.keyCode == r.keyCode && c.modifiers == r.modifiers)
                label = c.label;
        for (const auto& c : HotKeyCombo::pushToTalkChoices())
            if (c.keyCode == r.keyCode && c.modifiers == r.modifiers)
                label = c.label;
        for (const auto& set : HotKeyCombo::boardModifierSets())
            for (const auto& c : HotKeyCombo::boardCombos(set))
                if (c.keyCode == r.keyCode && c.modifiers == r.modifiers)
                    label = c.label;
        out.push_back(std::to_string(r.id.id) + " " + label);
    }
    return out;
}

class HotKeyProblem : public ::testing::TestWithParam<ProblemCase> { };

// Runs the path from stored settings to registered keys and checks both ends: the text returned
// and what the backend really holds.
TEST_P(HotKeyProblem, RegistersFromTheSettingsAndNamesTheRefusals)
{
    const auto& c = GetParam();
    // Declared before defaults so that the folder is removed only after the object using it has
    // gone.
    testing::TempFolder folder;
    Defaults defaults(folder.path() / "defaults.json");
    for (const auto& [key, value] : c.settings.items())
        ASSERT_TRUE(defaults.set(key, value));
    SimulatedHotKeyBackend backend;
    // The refusals must be in place before registerHotKeys() runs, as they are consulted while
    // keys are being registered.
    for (const auto& r : c.refused)
        backend.refused.insert(r);
    GlobalHotKeys keys(backend);
    EXPECT_EQ(registerHotKeys(defaults, keys), c.problem);
    EXPECT_EQ(registeredLabels(backend), c.labels);
}

// n is the digit on the key, from 1 up, while the table starts at 0: kDigit(3, 0x1200) reads
// kDigitKeyCodes[2].
const std::pair<std::uint32_t, std::uint32_t> kDigit(int n, std::uint32_t mask)
{
    return {HotKeyCombo::kDigitKeyCodes[n - 1], mask};
}

// With no settings only stop-all gets a key. An unknown label for stop-all or talk gives no key
// and no complaint, but an unknown board set falls back to ⌃⌥. The problem text spells the symbols
// out, so "⌃⌥⌘S" becomes "Ctrl+Alt+Super+S". Refused board keys share one clause with "are", a
// semicolon parts it from the talk key's clause, and "Pick another." comes once at the end.
INSTANTIATE_TEST_SUITE_P(
    Settings, HotKeyProblem,
    ::testing::Values(
        ProblemCase{"Defaults", Json::object(), {}, std::nullopt, {"1 ⌃⌥⌘S"}},
        ProblemCase{"StoredChoices",
                    Json{{"hotKeyStopAll", "F13"}, {"hotKeyPushToTalk", "F14"}},
                    {},
                    std::nullopt,
                    {"1 F13", "2 F14"}},
        ProblemCase{"UnknownLabelsGiveNoKeyAndNoProblem",
                    Json{{"hotKeyStopAll", "⌘Q"}, {"hotKeyPushToTalk", "Space"}},
                    {},
                    std::nullopt,
                    {}},
        ProblemCase{
            "UnknownBoardSetFallsBackToControlOption",
            Json{{"hotKeyStopAll", "none"}, {"hotKeysQuickBoard", true}, {"hotKeysQuickBoardModifiers", "⌘"}},
            {},
            std::nullopt,
            {"101 ⌃⌥1", "102 ⌃⌥2", "103 ⌃⌥3", "104 ⌃⌥4", "105 ⌃⌥5", "106 ⌃⌥6", "107 ⌃⌥7", "108 ⌃⌥8", "109 ⌃⌥9"}},
        ProblemCase{"BoardOffRegistersNoBoard",
                    Json{{"hotKeyStopAll", "none"}, {"hotKeysQuickBoard", false}, {"hotKeysQuickBoardModifiers", "⌃⇧"}},
                    {},
                    std::nullopt,
                    {}},
        ProblemCase{"StopAllTaken",
                    Json::object(),
                    {{1, 0x1900}},
                    "Ctrl+Alt+Super+S is taken by another app. Pick another.",
                    {}},
        ProblemCase{"OneBoardKeyTaken",
                    Json{{"hotKeyStopAll", "none"}, {"hotKeysQuickBoard", true}, {"hotKeysQuickBoardModifiers", "⌃⇧"}},
                    {kDigit(3, 0x1200)},
                    "Ctrl+Shift+3 is taken by another app. Pick another.",
                    {"101 ⌃⇧1", "102 ⌃⇧2", "104 ⌃⇧4", "105 ⌃⇧5", "106 ⌃⇧6", "107 ⌃⇧7", "108 ⌃⇧8", "109 ⌃⇧9"}},
        ProblemCase{"TalkAndTwoBoardKeysTaken",
                    Json{{"hotKeyStopAll", "F13"},
                         {"hotKeyPushToTalk", "⌥Space"},
                         {"hotKeysQuickBoard", true},
                         {"hotKeysQuickBoardModifiers", "⌃⌥⌘"}},
                    {{49, 0x0800}, kDigit(2, 0x1900), kDigit(5, 0x1900)},
                    "Alt+Space is taken by another app; Ctrl+Alt+Super+2, Ctrl+Alt+Super+5 are taken by another app. "
                    "Pick another.",
                    {"1 F13", "101 ⌃⌥⌘1", "103 ⌃⌥⌘3", "104 ⌃⌥⌘4", "106 ⌃⌥⌘6", "107 ⌃⌥⌘7", "108 ⌃⌥⌘8", "109 ⌃⌥⌘9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the dumped text, so the order of the keys counts as well as their values. A negative
// key code, a fractional one and a missing modifiers field each make fromJson() give nothing
// instead of a repaired combination.
TEST(HotKeySettings, ComboJsonKeepsItsKeyOrderAndRefusesBadNumbers)
{
    EXPECT_EQ(kCmdS.toJson().dump(), R"({"keyCode":1,"modifiers":6400,"label":"⌃⌥⌘S"})");
    EXPECT_EQ(HotKeyCombo::fromJson(kCmdS.toJson()), kCmdS);
    EXPECT_FALSE(HotKeyCombo::fromJson(Json{{"keyCode", -1}, {"modifiers", 0}, {"label", "x"}}));
    EXPECT_FALSE(HotKeyCombo::fromJson(Json{{"keyCode", 1.5}, {"modifiers", 0}, {"label", "x"}}));
    EXPECT_FALSE(HotKeyCombo::fromJson(Json{{"keyCode", 1}, {"label", "x"}}));
}

// ---- the application's handlers ----------------------------------------------------------

TEST(HotKeyHandlers, EachKeyDoesItsCommand)
{
    SimulatedHotKeyBackend backend;
    GlobalHotKeys keys(backend);
    testing::RecordingModel model;
    ControlModel* current = &model;
    // The handlers get a function and not the model itself, so they see the current pointer at
    // each key event; the last part of the test relies on this.
    installHotKeyHandlers(keys, [&] { return current; });
    // The only failing answer in the test; its message should turn up as the only toast, while
    // button 3 succeeds silently.
    model.answers["press 4 Hotkey"] = {false, "Button 4 is empty."};

    // The press stops the engine and writes the log line; the release that follows adds nothing to
    // either list.
    backend.inject({kSig, 1}, true);
    backend.inject({kSig, 1}, false);
    backend.inject({kSig, 2}, true);
    // Letting go of the talk key arrives as "endTalk", not as pushToTalk(false), which would have
    // left "talk up".
    backend.inject({kSig, 2}, false);
    model.micEnabled = false;
    backend.inject({kSig, 2}, false); // the microphone is off: nothing to end
    backend.inject({kSig, 103}, true);
    backend.inject({kSig, 104}, true);
    // Seven events give five calls: the stop-all release and the talk release with the microphone
    // off leave no line.
    EXPECT_EQ(model.calls,
              (std::vector<std::string>{"engineStop", "talk down", "endTalk", "press 3 Hotkey", "press 4 Hotkey"}));
    EXPECT_EQ(model.log, (std::vector<std::string>{"Stop All (global hotkey)"}));
    EXPECT_EQ(model.toasts, (std::vector<std::string>{"Button 4 is empty."}));

    current = nullptr; // the application object has gone
    backend.inject({kSig, 1}, true);
    backend.inject({kSig, 105}, true);
    // Still the five from before: with a null model both the stop-all key and the board key are
    // ignored.
    EXPECT_EQ(model.calls.size(), 5u);
}

} // namespace
} // namespace orvane

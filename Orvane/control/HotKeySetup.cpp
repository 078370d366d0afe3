/*
 * Reads the stored hot key labels, resolves them to combinations and registers them, then collects
 * the refusals into one sentence for the operator. Stop All, push-to-talk and the Quick Board are
 * registered independently, so a refusal of one does not keep the others from being tried. The
 * handlers hold a model provider instead of a model and ask it anew on every event, so they can be
 * installed before a model exists.
 */
#include "Orvane/control/HotKeySetup.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/control/GlobalHotKeys.h"

namespace orvane {

std::optional<std::string> registerHotKeys(const Defaults& settings, GlobalHotKeys& hotKeys)
{
    std::vector<std::string> problems;

    const std::string stopAllLabel = settings.stringValue(hotkey_keys::stopAll).value_or("⌃⌥⌘S");
    const auto stopAll = HotKeyCombo::matching(HotKeyCombo::stopAllChoices(), stopAllLabel);
    if (!hotKeys.registerKey(stopAll, GlobalHotKeys::Action::stopAll))
        problems.push_back(HotKeyCombo::keyNames(stopAll->label) + " is taken by another app");

    // Unlike Stop All, push-to-talk has no default: without a stored label, or with one that is
    // not offered, the empty optional is passed on.
    std::optional<HotKeyCombo> pushToTalk;
    if (const auto label = settings.stringValue(hotkey_keys::pushToTalk))
        pushToTalk = HotKeyCombo::matching(HotKeyCombo::pushToTalkChoices(), *label);
    if (!hotKeys.registerKey(pushToTalk, GlobalHotKeys::Action::pushToTalk))
        problems.push_back(HotKeyCombo::keyNames(pushToTalk->label) + " is taken by another app");

    // Stays empty while the Quick Board keys are switched off; registerBoard is called either way.
    std::optional<std::vector<HotKeyCombo>> board;
    if (settings.boolValue(hotkey_keys::quickBoard).value_or(false)) {
        const auto& set =
            HotKeyCombo::boardModifiers(settings.stringValue(hotkey_keys::quickBoardModifiers).value_or(""));
        const auto combos = HotKeyCombo::boardCombos(set);
        board.emplace(combos.begin(), combos.end());
    }
    const auto refusedBoard = hotKeys.registerBoard(board);
    if (!refusedBoard.empty()) {
        // Joins the refused keys into one problem: two refusals read "Ctrl+Alt+1, Ctrl+Alt+2 are
        // taken by another app", a single one takes "is".
        std::string labels;
        for (const auto& combo : refusedBoard)
            labels += (labels.empty() ? "" : ", ") + HotKeyCombo::keyNames(combo.label);
        problems.push_back(labels + (refusedBoard.size() == 1 ? " is" : " are") + " taken by another app");
    }

    if (problems.empty())
        return std::nullopt;
    std::string text;
    for (const auto& p : problems)
        text += (text.empty() ? "" : "; ") + p;
    return text + ". Pick another.";
}

void installHotKeyHandlers(GlobalHotKeys& hotKeys, ModelProvider model)
{
    hotKeys.onPress = [model](GlobalHotKeys::Action action) {
        ControlModel* m = model();
        if (!m)
            return;
        if (action == GlobalHotKeys::Action::stopAll) {
            m->stopEngineAndAudition();
            m->addLog("Stop All (global hotkey)");
        } else {
            // The else branch relies on push-to-talk being the only other action that arrives
            // here; a new action needs its own case.
            m->pushToTalk(true);
        }
    };
    hotKeys.onRelease = [model](GlobalHotKeys::Action action) {
        ControlModel* m = model();
        // Releasing the Stop All key does nothing, and a push-to-talk release ends the talk only
        // while the microphone is enabled.
        if (m && action == GlobalHotKeys::Action::pushToTalk && m->microphoneEnabled())
            m->endMicrophoneTalk();
    };
    hotKeys.onBoard = [model](int button) {
        ControlModel* m = model();
        if (!m)
            return;
        const TriggerResult result = m->pressQuickBoardButton(button, TriggerSource::hotkey);
        if (!result.ok)
            m->showToast(result.message);
    };
}

} // namespace orvane

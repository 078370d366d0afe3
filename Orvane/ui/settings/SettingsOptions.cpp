/*
 * Reads the stored options afresh on each call and substitutes a fallback where nothing is stored,
 * so a pane can show a value before the operator has chosen one. The picker lists pair the label
 * shown with the value stored, and the readers return that same kind of value, so choiceIndex can
 * find the entry to select. Writing happens in one place only, where the external voice command
 * and its voice list are filled in.
 */
#include "Orvane/ui/settings/SettingsOptions.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/content/ExternalTTS.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/engine/FeedbackGuardSetting.h"
#include "Orvane/model/store/LibraryStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane::SettingsOptions {

double lateTolerance(const Defaults& defaults)
{
    // The stored number is returned as it is, with no range check; lateToleranceText and
    // steppedLateTolerance each cope with odd values themselves.
    return defaults.doubleValue(settings_keys::lateTolerance).value_or(kDefaultLateTolerance);
}

std::string lateToleranceText(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = kDefaultLateTolerance;
    // Truncating first matters because the format alone would round 97.5 up to 98. Adding 0.0
    // turns the negative zero that trunc gives for -0.5 into plain zero, so the text is "0 s" and
    // not "-0 s".
    return fmt::format("{:.0f} s", std::trunc(seconds) + 0.0);
}

double steppedLateTolerance(double seconds, int direction)
{
    // Clamping before the step makes 1000 start from 600, so one step down gives 585. The finite
    // test has to come first, since clamping a NaN would return the NaN.
    const double from =
        std::isfinite(seconds) ? std::clamp(seconds, kLateToleranceMin, kLateToleranceMax) : kDefaultLateTolerance;
    // Only the sign of the direction counts, and 0 just clamps. Values are not snapped to
    // multiples of 15: 97 steps up to 112. At 600 a step up stays at 600.
    return std::clamp(from +
                          kLateToleranceStep *
                              (direction > 0       ? 1
                                   : direction < 0 ? -1
                                                   : 0),
                      kLateToleranceMin, kLateToleranceMax);
}

bool sequenceResumeContinues(const Defaults& defaults)
{
    return defaults.boolValue(settings_keys::sequenceResumeContinues).value_or(false);
}

const std::vector<Choice<bool>>& sequenceResumeChoices()
{
    static const std::vector<Choice<bool>> choices{{"Restart the step", false}, {"Continue where it stopped", true}};
    return choices;
}

bool autoRearm(const Defaults& defaults)
{
    return defaults.boolValue(settings_keys::autoRearm).value_or(false);
}

std::int64_t retentionDays(const Defaults& defaults)
{
    return LibraryStore::logRetentionDays(defaults);
}

const std::vector<Choice<std::int64_t>>& retentionChoices()
{
    // A stored count that is not listed here, such as 60, matches no entry, so choiceIndex returns
    // none and the picker shows no selection.
    static const std::vector<Choice<std::int64_t>> choices{
        {"30 days", 30}, {"90 days", 90}, {"About a year", 400}, {"Forever", 0}};
    return choices;
}

bool feedbackGuard(const Defaults& defaults)
{
    return feedbackGuardEnabledSetting(defaults);
}

std::string stopKey(const Defaults& defaults)
{
    // The fallback applies only when no text is stored; a stored empty text is a value of its own,
    // the one "Off" stands for.
    return defaults.stringValue(hotkey_keys::stopAll).value_or(HotKeyCombo::stopAllChoices().front().label);
}

std::string pttKey(const Defaults& defaults)
{
    return defaults.stringValue(hotkey_keys::pushToTalk).value_or("");
}

bool boardKeysOn(const Defaults& defaults)
{
    return defaults.boolValue(hotkey_keys::quickBoard).value_or(false);
}

std::string boardModifiers(const Defaults& defaults)
{
    return defaults.stringValue(hotkey_keys::quickBoardModifiers)
        .value_or(HotKeyCombo::boardModifierSets().front().symbols);
}

std::vector<Choice<std::string>> hotKeyChoices(const std::array<HotKeyCombo, 2>& combos)
{
    std::vector<Choice<std::string>> out;
    for (const auto& combo : combos)
        out.push_back({HotKeyCombo::keyNames(combo.label), combo.label});
    out.push_back({"Off", ""});
    return out;
}

std::vector<Choice<std::string>> boardModifierChoices()
{
    std::vector<Choice<std::string>> out;
    // The value is the raw symbols, the same form boardModifiers returns; the readable key names
    // appear in the label only.
    for (const auto& set : HotKeyCombo::boardModifierSets())
        out.push_back({HotKeyCombo::keyNames(set.symbols) + "1–9", set.symbols});
    return out;
}

std::string ttsEngine(const Defaults& defaults)
{
    return defaults.stringValue(settings_keys::ttsEngine).value_or("system");
}

const std::vector<Choice<std::string>>& ttsEngineChoices()
{
    static const std::vector<Choice<std::string>> choices{{"System voices (built in)", "system"},
                                                          {"External command", "external"}};
    return choices;
}

void storeExternalDefaultsOnFirstSwitch(Defaults& defaults)
{
    // Only the template key is tested, so an operator's own command is never overwritten, and the
    // voices are written only together with the template.
    if (defaults.contains(ExternalTTS::kTemplateKey))
        return;
    defaults.set(ExternalTTS::kTemplateKey, std::string(ExternalTTS::kDefaultTemplate));
    defaults.set(ExternalTTS::kVoicesKey, std::string(ExternalTTS::kDefaultVoices));
}

} // namespace orvane::SettingsOptions

#pragma once
// The stored options the settings panes edit: their keys, their defaults (the same the readers
// elsewhere use), the choices the pickers offer and the texts the rows show. Plain functions.

#include "Orvane/control/HotKeyCombo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Defaults;

namespace settings_keys {
inline constexpr const char* lateTolerance = "lateToleranceSeconds";
inline constexpr const char* sequenceResumeContinues = "sequenceResumeContinues";
inline constexpr const char* autoRearm = "autoRearmAfterCrash";
inline constexpr const char* retentionDays = "logRetentionDays";
inline constexpr const char* feedbackGuard = "feedbackGuardEnabled";
inline constexpr const char* ttsEngine = "ttsEngine";
inline constexpr const char* remoteEnabled = "remoteEnabled";
inline constexpr const char* relayEnabled = "relayEnabled";
inline constexpr const char* relayURL = "relayURL";
} // namespace settings_keys

// One entry of a picker: what it shows and what it stores.
template <typename T> struct Choice {
    std::string label;
    T value;
    bool operator==(const Choice&) const = default;
};

namespace SettingsOptions {

inline constexpr double kDefaultLateTolerance = 90;
inline constexpr double kLateToleranceMin = 15;
inline constexpr double kLateToleranceMax = 600;
inline constexpr double kLateToleranceStep = 15;

double lateTolerance(const Defaults& defaults);
// The whole seconds and " s": "97 s" for 97.5; a value that is not finite shows the default.
std::string lateToleranceText(double seconds);
// One step up (+1) or down (-1), kept within 15 to 600; a value off the grid or out of range
// (or not finite) steps from the nearest value inside the range.
double steppedLateTolerance(double seconds, int direction);

bool sequenceResumeContinues(const Defaults& defaults);
const std::vector<Choice<bool>>& sequenceResumeChoices();
bool autoRearm(const Defaults& defaults);

// The retention the pane shows (the stored integer; 400 when none).
std::int64_t retentionDays(const Defaults& defaults);
const std::vector<Choice<std::int64_t>>& retentionChoices();

bool feedbackGuard(const Defaults& defaults);

// The stored hot-key texts as the pickers show them ("" is Off).
std::string stopKey(const Defaults& defaults);
std::string pttKey(const Defaults& defaults);
bool boardKeysOn(const Defaults& defaults);
std::string boardModifiers(const Defaults& defaults);
// The labels of the list, then "Off" valued by the empty text.
std::vector<Choice<std::string>> hotKeyChoices(const std::array<HotKeyCombo, 2>& combos);
// Each modifier set as its symbols and "1–9", valued by the symbols.
std::vector<Choice<std::string>> boardModifierChoices();

std::string ttsEngine(const Defaults& defaults);
const std::vector<Choice<std::string>>& ttsEngineChoices();
// Nothing at all stored under the template: the default template and voice list are stored.
void storeExternalDefaultsOnFirstSwitch(Defaults& defaults);

// The index of the choice valued `value`, or none (no selection shown).
template <typename T> std::optional<std::size_t> choiceIndex(const std::vector<Choice<T>>& choices, const T& value)
{
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return i;
    return std::nullopt;
}

} // namespace SettingsOptions

// The fixed texts of the form panes.
namespace SettingsTexts {
inline constexpr const char* autoRearmNote =
    "Off: Orvane asks before going Live again. On: it goes Live again by itself once the PA device is back, which "
    "suits an unattended small computer set to start after a power failure.";
inline constexpr const char* keepAwakeNote =
    "Display sleep is allowed. On a laptop keep the lid open (or run clamshell with power and a display): closing "
    "the lid sleeps the computer and no app can stop that.";
inline constexpr const char* lateNote =
    "An announcement more than this late (the computer was asleep, or it had only just "
    "gone Live) is logged as skipped instead of playing at the wrong moment.";
inline constexpr const char* sequenceNote =
    "When a Quick Board button, a phone or the microphone interrupts a sequence, the sequence waits and then "
    "carries on. Restarting the step is clearer for listeners; continuing suits long music.";
inline constexpr const char* logNote = "Older entries are removed at launch. Export the Log to CSV to keep a copy.";
inline constexpr const char* feedbackMarginNote =
    "How far each live voice is from howling, measured from what the mic hears of announcements and chimes. Under "
    "3 dB while live, a shallow notch goes in before anything rings.";
inline constexpr const char* feedbackControlNote =
    "For this computer's push-to-talk mic and iPhone live talk. When a howl starts, Orvane places a narrow notch at "
    "its "
    "pitch and deepens it only as far as needed; if the room is past its limit it turns that voice down, and as a "
    "last resort mutes it until the talk ends. Every step is in the Log. Notches ease away by themselves when "
    "they're no longer needed. The venue's wireless mic goes straight into the amp and isn't affected.";
inline constexpr const char* notMeasured = "not measured yet";
inline constexpr const char* hotKeyNote =
    "Work even when Orvane isn't the front app, and take that key away from other apps, so push-to-talk and the "
    "Quick Board keys are off unless you need them. The Quick Board keys press buttons 1–9 exactly like a click (a "
    "second press stops it): handy for a keypad or a Stream Deck \"Hotkey\" key.";
inline constexpr const char* shortcutsNote =
    "The Shortcuts app has Orvane actions: Play Quick Board Button, Play Announcement, Stop All, Hold Schedule, "
    "Resume Schedule, Go Live and Go to Standby. Use them in your own shortcuts, with Siri, or on a Stream Deck "
    "through its Shortcuts plugin. They follow the same rules as the buttons: the emergency tone still needs its "
    "PIN, and Go to Standby needs the setup code when the volunteer lock is on.";
inline constexpr const char* systemVoicesNote =
    "Uses the voices of the espeak-ng speech engine installed on this computer. More languages come with the "
    "system's espeak-ng voice packages; for more natural voices, choose External command and install a neural "
    "voice engine.";
inline constexpr const char* placeholdersNote =
    "Placeholders: {text} {voice} {out} {outdir}. Runs in your login shell, so install the engine first (Kokoro: "
    "pip install mlx-audio misaki). Runs as a separate program: nothing is bundled into Orvane.";
inline constexpr const char* volunteerNote =
    "While Live, volunteers see Quick Board, Schedule, Log and Pre-Show Check (they can play its quiet test tone "
    "and copy its report). Settings, the Library, Coverage, changing the Schedule and Go to Standby need this code "
    "(Setup… in the sidebar).";
} // namespace SettingsTexts

} // namespace orvane

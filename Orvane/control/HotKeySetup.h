#pragma once
// What the application object does with the global hot keys: registers them from the stored
// settings and says which combinations were refused, and the three handlers that turn a key
// into the show's command. Main thread.

#include "Orvane/control/ControlModel.h"

#include <optional>
#include <string>

namespace orvane {

class Defaults;
class GlobalHotKeys;

namespace hotkey_keys {
inline constexpr const char* stopAll = "hotKeyStopAll";
inline constexpr const char* pushToTalk = "hotKeyPushToTalk";
inline constexpr const char* quickBoard = "hotKeysQuickBoard";
inline constexpr const char* quickBoardModifiers = "hotKeysQuickBoardModifiers";
} // namespace hotkey_keys

// Registers Stop All, push-to-talk and the Quick Board keys from the settings; returns the
// operator's `hotKeyProblem` text ("... is taken by another app; .... Pick another."), or none
// when nothing was refused.
std::optional<std::string> registerHotKeys(const Defaults& settings, GlobalHotKeys& hotKeys);

// Sets onPress, onRelease and onBoard: Stop All stops the engine and the audition player and
// logs "Stop All (global hotkey)"; push-to-talk talks while held; a Quick Board key presses its
// button, showing a refusal as a notice. Keys that arrive while there is no model do nothing.
void installHotKeyHandlers(GlobalHotKeys& hotKeys, ModelProvider model);

} // namespace orvane

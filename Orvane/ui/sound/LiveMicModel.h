#pragma once
// The live microphone card's rules: switching
// push-to-talk on (a refusal becomes the toast "Push-to-talk: ..."), the input row, the notch
// rows and their slider, the feedback row and its notch action, and when a live talk is on air.
// Main thread.

#include "Orvane/playlogic/PlayRequest.h"
#include "Orvane/ui/sound/ChainAccess.h"
#include "Orvane/ui/sound/ControlValues.h"

#include <functional>
#include <optional>
#include <string>

namespace orvane {

class AppModel;

inline constexpr const char* kPTTHelp =
    "Hold the button (or the push-to-talk hotkey in Settings). With the monitor on, "
    "it turns down while you talk, so this computer's speakers can't feed back.";
inline constexpr const char* kFindFeedbackHelp =
    "Open the mic and raise the amp slowly; when a tone starts to ring, Orvane names its frequency";

// Switches push-to-talk on or off; false when the engine refused to switch it on (the
// application object then shows the toast "Push-to-talk: " and the reason).
bool setPushToTalkEnabled(AppModel& app, bool on);

// The input meter: (level + 60) / 60 within 0...1, and "%.0f dBFS" of the level, -60 at least.
double micInputFraction(float levelDB);
std::string micInputText(float levelDB);

// "Notch 2".
std::string notchTitle(const ProcessingChain::MicEQ::Notch& notch);
// "834 Hz · -12 dB" (both cut towards zero).
std::string notchText(const ProcessingChain::MicEQ::Notch& notch);
void setNotchEnabled(const ChainAccess& chain, std::size_t index, bool on);
// From the slider's position (log10 Hz): whole hertz from 100 Hz to 8 kHz.
void setNotchPosition(const ChainAccess& chain, std::size_t index, double position);

inline constexpr ControlRange kMicHighPassHz{60, 250};
inline constexpr ControlRange kMicPresenceDB{0, 8};

// The feedback row's text while the search is on: listening, or "Ringing at 834 Hz".
std::string feedbackText(const std::optional<double>& hz);
// Puts a notch on the ringing frequency: the first notch that is off (else the first), set to
// the whole hertz and switched on, in two assignments. Returns the toast, or none when the
// chain has no notch.
std::optional<std::string> notchIt(const ChainAccess& chain, double hz);

// ---- the hold-to-talk button (its widget and flow are the kit's PTTButton) ---------------------------------
bool liveTalkOnAir(const std::optional<PlayRequest>& nowPlaying);

} // namespace orvane

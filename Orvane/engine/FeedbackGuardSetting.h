#pragma once
// Whether the engine's feedback control is on: the user default "feedbackGuardEnabled" read
// as a Boolean, on when the key is missing or holds something else. Main thread.

namespace orvane {

class Defaults;

inline constexpr const char* kFeedbackGuardEnabledKey = "feedbackGuardEnabled";

bool feedbackGuardEnabledSetting(const Defaults& defaults);

} // namespace orvane

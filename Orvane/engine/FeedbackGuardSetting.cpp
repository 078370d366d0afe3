/*
 * Reads the switch from the defaults on each call and caches nothing.
 */
#include "Orvane/engine/FeedbackGuardSetting.h"

#include "Orvane/base/Defaults.h"

namespace orvane {

bool feedbackGuardEnabledSetting(const Defaults& defaults)
{
    return defaults.boolValue(kFeedbackGuardEnabledKey).value_or(true);
}

} // namespace orvane

/*
 * Counts refused setup codes for all callers together; record starts and expires the lock-out,
 * while refusal only words the time left.
 */
#include "Orvane/control/StandbyLockout.h"

#include <fmt/format.h>

namespace orvane {

std::optional<std::string> StandbyLockout::refusal() const
{
    if (!lockedUntil_ || clock_.now() >= *lockedUntil_)
        return std::nullopt;
    // Rounded up: 61 s left reads 2 minutes, 60 s reads 1 minute.
    const auto left = std::chrono::ceil<std::chrono::minutes>(*lockedUntil_ - clock_.now()).count();
    return fmt::format("Too many wrong setup codes. Go to Standby can be tried again in {} minute{}.", left,
                       left == 1 ? "" : "s");
}

bool StandbyLockout::record(const TriggerResult& result)
{
    if (lockedUntil_ && clock_.now() >= *lockedUntil_) {
        lockedUntil_.reset();
        failures_ = 0;
    }
    if (result.ok) {
        failures_ = 0;
        return false;
    }
    // Failures with another message neither add to the count nor clear it.
    if (result.message != kStandbyCodeRefused)
        return false;
    if (++failures_ < kMaxFailures)
        return false;
    lockedUntil_ = clock_.now() + kLockout;
    failures_ = 0;
    return true;
}

} // namespace orvane

#pragma once
// The control surface's lock-out on Go to Standby: after 5 refusals for a missing or wrong
// setup code, further tries are refused for 300 s without reaching the command, so a loop of
// tries cannot find the code. A successful Go to Standby starts the count again. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/control/TriggerCommands.h"

#include <optional>
#include <string>

namespace orvane {

class StandbyLockout {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kLockout{300};

    explicit StandbyLockout(const Clock& clock) : clock_(clock) { }

    // The refusal while locked out, else none.
    std::optional<std::string> refusal() const;
    // Counts the answer of a Go to Standby; true when this one started a lock-out.
    bool record(const TriggerResult& result);

private:
    const Clock& clock_;
    int failures_ = 0;
    std::optional<TimePoint> lockedUntil_;
};

} // namespace orvane

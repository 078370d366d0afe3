#pragma once
// Wrong setup codes per paired phone: five in a row lock that phone's Go to Standby out for
// 300 s. A value held by the remote hub. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/control/SetLiveOutcome.h"

#include <QUuid>

#include <map>
#include <optional>

namespace orvane::control {

struct StandbyCodeGuard {
    static constexpr int kLimit = 5;
    static constexpr std::chrono::seconds kLockOut{300};

    struct Entry {
        int count = 0;
        std::optional<TimePoint> until;
        bool operator==(const Entry&) const = default;
    };
    std::map<QUuid, Entry> wrong;

    // Seconds left of the phone's lock-out; none when it is not locked out.
    std::optional<double> check(const QUuid& id, TimePoint now) const;
    // Applies the outcome of a Go to Standby request (the hub records no other kind).
    void record(const SetLiveOutcome& outcome, const QUuid& id, TimePoint now);
};

} // namespace orvane::control

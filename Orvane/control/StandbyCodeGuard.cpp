/*
 * Counts wrong codes per id and turns the fifth into a timed lock. check only reads, so an expired
 * lock stays in the map until record meets an ok or another wrong code.
 */
#include "Orvane/control/StandbyCodeGuard.h"

namespace orvane::control {

std::optional<double> StandbyCodeGuard::check(const QUuid& id, TimePoint now) const
{
    auto it = wrong.find(id);
    if (it == wrong.end() || !it->second.until || *it->second.until <= now)
        return std::nullopt;
    return std::chrono::duration<double>(*it->second.until - now).count();
}

void StandbyCodeGuard::record(const SetLiveOutcome& outcome, const QUuid& id, TimePoint now)
{
    switch (outcome.kind) {
    case SetLiveOutcome::Kind::ok:
        wrong.erase(id);
        return;
    case SetLiveOutcome::Kind::failed:
        return;
    case SetLiveOutcome::Kind::wrongCode: {
        Entry entry = wrong.contains(id) ? wrong[id] : Entry{};
        // Clearing the count with the expired lock makes this wrong code the first; a kept 5 would
        // become 6 and lock again.
        if (entry.until && *entry.until <= now) {
            entry.until.reset();
            entry.count = 0;
        }
        entry.count += 1;
        if (entry.count >= kLimit)
            entry.until = now + kLockOut;
        wrong[id] = entry;
        return;
    }
    }
}

} // namespace orvane::control

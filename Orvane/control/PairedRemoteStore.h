#pragma once
// The paired phones as the remote hub needs them; the remote controller implements it over the
// stored paired-phone rows. Main thread.

#include "CairnWire/WireTypes.h"

#include <QUuid>

#include <optional>
#include <span>
#include <string>

namespace orvane::control {

struct PairedRemoteRef {
    QUuid id;
    std::string name;
    bool operator==(const PairedRemoteRef&) const = default;
};

class PairedRemoteStore {
public:
    virtual ~PairedRemoteStore() = default;
    // The first stored phone with exactly this public key; none when none (or the fetch fails).
    virtual std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> publicKey) = 0;
    // Adds a phone (new id, paired now, never seen), saves, returns its id.
    virtual QUuid addPairedRemote(const std::string& name, std::span<const std::uint8_t> publicKey) = 0;
    // Sets that phone's last-seen time to now and saves (also when no row has the id).
    virtual void markRemoteSeen(const QUuid& id) = 0;
};

} // namespace orvane::control

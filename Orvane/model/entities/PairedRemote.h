#pragma once
// One paired phone of the remote.

#include "Orvane/model/store/Schema.h"

#include <optional>
#include <string>

namespace orvane {

struct PairedRemote {
    QUuid id;
    std::string name;
    QByteArray publicKey;
    TimePoint pairedAt;
    std::optional<TimePoint> lastSeenAt;

    // A new id, pairedAt = now, never seen.
    static PairedRemote make(std::string name, QByteArray publicKey, TimePoint now);

    static const EntityDescription<PairedRemote>& schemaMetadata();
    bool operator==(const PairedRemote&) const = default;
};

} // namespace orvane

#pragma once
// One schedule entry: an announcement or sequence and the rule of when it plays.

#include "Orvane/model/store/Schema.h"

#include <optional>
#include <string>

namespace orvane {

struct Recurrence;

struct Cue {
    QUuid id;
    QUuid announcementID; // an Announcement's or a PlaySequence's id
    bool isEnabled = true;
    std::optional<std::string> label;
    QByteArray recurrenceData;
    std::optional<TimePoint> lastFiredAt;
    TimePoint createdAt;

    // A new id, enabled, the rule as compact JSON (zero bytes when it cannot be encoded),
    // never fired, created now.
    static Cue make(QUuid announcementID, const Recurrence& rule, std::optional<std::string> label, TimePoint now);

    static const EntityDescription<Cue>& schemaMetadata();
    bool operator==(const Cue&) const = default;
};

} // namespace orvane

#pragma once
// One row of the play log: a play, a skip or a refusal.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct PlaybackEvent {
    QUuid id; // not unique
    TimePoint at;
    std::optional<TimePoint> endedAt;
    std::string announcementTitle;
    std::optional<QUuid> announcementID;
    std::string triggerRaw;
    std::optional<QUuid> cueID;
    std::optional<std::int64_t> quickBoardSlot;
    std::string outcomeRaw; // "playing" while the row is open
    std::string detail;
    std::optional<QUuid> parentID;

    static const EntityDescription<PlaybackEvent>& schemaMetadata();
    bool operator==(const PlaybackEvent&) const = default;
};

} // namespace orvane

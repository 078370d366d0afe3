#pragma once
// A sequence of announcements played one after the other.

#include "Orvane/model/store/Schema.h"
#include "Orvane/model/values/StoredSteps.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct SequenceStep;

struct PlaySequence {
    QUuid id;
    std::string title;
    std::string notes;
    std::optional<std::string> chimeRaw;
    StoredSteps stepsData; // JSON array of sequence steps, and the steps read from it once
    std::optional<std::int64_t> quickBoardSlot;
    TimePoint createdAt;
    std::optional<TimePoint> lastPlayedAt;

    // stepsData is the steps as a compact JSON array, or zero bytes when they cannot be encoded.
    static PlaySequence make(QUuid id, std::string title, std::string notes, std::optional<std::string> chimeRaw,
                             const std::vector<SequenceStep>& steps, std::optional<std::int64_t> quickBoardSlot,
                             TimePoint createdAt);

    static const EntityDescription<PlaySequence>& schemaMetadata();
    bool operator==(const PlaySequence&) const = default;
};

} // namespace orvane

#pragma once
// One item of the library: a recorded, imported or generated sound with its measurements.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct Announcement {
    QUuid id;
    std::string title;
    std::string notes;
    std::string sourceFile; // relative to the library's "Audio" folder, "Originals/..."
    std::string cacheFile;  // relative to "Audio", "Cache/..."
    double duration = 0;    // seconds
    double loudnessLUFS = 0;
    double peakDBFS = 0;
    std::optional<std::string> chimeOverrideRaw;
    TimePoint createdAt;
    std::optional<TimePoint> lastPlayedAt;
    std::string contentHash; // SHA-256 of the source file, lower-case hex
    std::string sourceKindRaw;
    std::string sourceDetail;
    QByteArray waveform; // little-endian float32 values
    std::optional<std::int64_t> quickBoardSlot;
    double extraGainDB = 0;
    std::string kindRaw = "speech";
    std::optional<QByteArray> generationData;

    static const EntityDescription<Announcement>& schemaMetadata();
    bool operator==(const Announcement&) const = default;
};

} // namespace orvane

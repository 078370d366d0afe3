#pragma once
// The PA output settings: device, channel map, default chime and gap, sound chain, isolation
// and lockdown options.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct OutputProfile {
    QUuid id;
    std::string name;
    std::string deviceUID; // "" when no PA device is chosen
    std::vector<std::int64_t> channelMap;
    std::string chimeRaw;
    std::int64_t preRollGapMS = 0;
    QByteArray processingData;
    std::optional<std::string> presetName;
    std::string isolationRaw;
    bool lockdownHog = false;
    bool lockdownSilenceMac = false;
    bool lockdownFocus = false;
    bool isCurrent = false;

    static const EntityDescription<OutputProfile>& schemaMetadata();
    bool operator==(const OutputProfile&) const = default;
};

} // namespace orvane

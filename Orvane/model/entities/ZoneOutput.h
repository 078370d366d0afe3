#pragma once
// One zone: an output (whole box, pair or channel) of an audio device, in one output profile.

#include "Orvane/model/store/Schema.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct ZoneOutput {
    QUuid id;
    QUuid profileID;
    std::string name;
    std::string deviceUID;
    std::string deviceName;
    std::vector<std::int64_t> channels; // 0-based; empty is the whole box
    std::int64_t order = 0;
    std::optional<QByteArray> soundData; // absent: the default sound

    static const EntityDescription<ZoneOutput>& schemaMetadata();
    bool operator==(const ZoneOutput&) const = default;
};

} // namespace orvane

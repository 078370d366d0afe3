#pragma once
// A zone's own sound on top of the master chain: level, graphic EQ with low cut, compressor
// threshold and optionally its own chime. A zone with the default sound stores nothing.

#include "Orvane/base/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct ZoneSound {
    double levelDB = 0;
    bool eqOn = false;
    std::vector<double> eqGains = std::vector<double>(7, 0.0); // at the seven graphic frequencies
    bool lowCut = false;                                       // high-pass at 120 Hz active
    bool compressorOn = false;
    double compressorThresholdDB = -18;
    std::optional<std::string> chimeRaw; // absent: the profile's default chime applies

    Json toJson() const;
    static JsonResult<ZoneSound> fromJson(const Json& object);

    // The zone's stored data: nothing for the default sound or for a sound that cannot be
    // written (a non-finite number); compact JSON otherwise.
    static std::optional<std::string> storedData(const ZoneSound& sound);
    // Never fails: no data, or data that does not read, is the default sound.
    static ZoneSound fromStoredData(const std::optional<std::string>& data);

    bool operator==(const ZoneSound&) const = default;
};

} // namespace orvane

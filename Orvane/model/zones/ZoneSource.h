#pragma once
// The outputs a device offers as zones (whole box, left and right, channel pairs, single
// channels) and the texts that name a zone's output in the zone list. Channels are 0-based
// here and 1-based in every text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

struct ZoneSource {
    std::string deviceUID;
    std::string deviceName;
    std::vector<std::int64_t> channels; // empty: the whole box
    std::string label;

    // "<uid>#<channels joined with ','>"; a whole box ends in "#".
    std::string id() const;

    struct Device {
        std::string uid;
        std::string name;
        std::int64_t outputChannels = 0;
    };
    // The sources of each device, one device after the other.
    static std::vector<ZoneSource> candidates(const std::vector<Device>& devices);
    static std::vector<ZoneSource> sources(const std::string& uid, const std::string& name,
                                           std::int64_t outputChannels);

    bool operator==(const ZoneSource&) const = default;
};

// "Left", "Right + left" on a two-output device; otherwise "Channel 3", "Channels 1+2".
std::string zoneChannelText(const std::vector<std::int64_t>& channels, std::int64_t outputChannels);
// The zone's output in the zone list: "<device> · <channels>", the whole box, or "not connected".
std::string zoneOutputLabel(const std::string& deviceName, const std::vector<std::int64_t>& channels,
                            std::int64_t outputChannels, bool missing);

} // namespace orvane

template <> struct std::hash<orvane::ZoneSource> {
    std::size_t operator()(const orvane::ZoneSource& s) const noexcept;
};

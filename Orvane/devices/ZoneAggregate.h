#pragma once
// The private aggregate device "PA Zones" that joins the zone boxes, the first box the clock
// master. It follows the member list it is given; the old device always goes before a new one
// is made, since both would carry the same uid.

#include "Orvane/platform/AudioHardware.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class ZoneAggregate {
public:
    static constexpr std::string_view name = "PA Zones";

    explicit ZoneAggregate(AudioHardware& hardware) : hardware_(hardware) { }

    // True when an aggregate over exactly these members exists afterwards.
    bool update(const std::vector<std::string>& memberUIDs);

    const std::optional<AudioObjectID>& objectID() const { return objectID_; }
    const std::vector<std::string>& memberUIDs() const { return memberUIDs_; }

    // What the hardware is asked to make for these members.
    static AggregateDescription description(const std::vector<std::string>& memberUIDs);

private:
    AudioHardware& hardware_;
    std::optional<AudioObjectID> objectID_;
    std::vector<std::string> memberUIDs_;
};

} // namespace orvane

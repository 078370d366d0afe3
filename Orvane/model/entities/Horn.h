#pragma once
// A horn on a pole; `pole` and `model` hold the ids of its Pole and HornModel.

#include "Orvane/model/store/Schema.h"

#include <optional>
#include <string>

namespace orvane {

struct Horn {
    QUuid id;
    std::optional<QUuid> pole;
    std::optional<QUuid> model;
    std::string label;
    std::optional<std::string> zoneLabel;
    double aimDeg = 0;
    double tiltDeg = 0;
    double tapW = 0;
    bool isOn = false;

    static const EntityDescription<Horn>& schemaMetadata();
    bool operator==(const Horn&) const = default;
};

} // namespace orvane

#pragma once
// A value copy of one site's whole layout (poles with their horns, wire runs, head-end and the
// venue settings), the unit of the planner's undo: captured before an edit, written back by
// matching poles, horns and runs by id.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/GeoPoint.h"

#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct LayoutSnapshot {
    struct HornState {
        QUuid id;
        std::string label;
        std::optional<std::string> zone;
        double aim = 0;
        double tilt = 0;
        double tap = 0;
        bool on = false;
        bool operator==(const HornState&) const = default;
    };

    struct PoleState {
        QUuid id;
        std::string label;
        double lat = 0;
        double lon = 0;
        double heightFt = 0;
        bool future = false;
        bool fromPhone = false;
        std::vector<HornState> horns; // by label in list order
        bool operator==(const PoleState&) const = default;
    };

    struct RunState {
        QUuid id;
        std::optional<std::string> zone;
        std::vector<GeoPoint> path;
        std::int64_t gauge = 0;
        double drop = 0;
        bool future = false;
        bool operator==(const RunState&) const = default;
    };

    std::vector<PoleState> poles; // canonical pole order
    std::vector<RunState> runs;   // by id text
    std::optional<GeoPoint> headEnd;
    double ambientDB = 0;
    double buildingLossDB = 0;
    double sensitivityDB = 0;
    double hCoverageDeg = 0;
    double vCoverageDeg = 0;

    bool operator==(const LayoutSnapshot&) const = default;

    // Reads the site only; fails when the store cannot be read.
    static std::expected<LayoutSnapshot, StoreError> capture(ModelContext& context, const Site& site);

    // Makes the site's layout equal to the snapshot, updating, inserting and deleting poles,
    // horns and runs in the context; does not save. Stops, having changed nothing more, when
    // the store cannot be read.
    std::expected<void, StoreError> restore(const Live<Site>& site, ModelContext& context) const;
};

} // namespace orvane

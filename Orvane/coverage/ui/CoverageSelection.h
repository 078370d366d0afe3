#pragma once
// The planner's shared vocabulary: the selection, the map tools and keys, the two orders in
// which horns and wire runs are listed, and the one way a horn is deleted. Main thread.

#include "Orvane/coverage/model/CoverageRelations.h"

#include <optional>
#include <string_view>
#include <variant>

namespace orvane {

struct CoverageSelection {
    std::optional<QUuid> pole;
    std::optional<QUuid> horn;
    bool operator==(const CoverageSelection&) const = default;
};

enum class MapTool { select, pole, pole2, headEnd, wire, measure };
inline constexpr MapTool kAllMapTools[] = {MapTool::select,  MapTool::pole, MapTool::pole2,
                                           MapTool::headEnd, MapTool::wire, MapTool::measure};
std::string_view rawValue(MapTool tool);
std::optional<MapTool> mapToolFromRaw(std::string_view raw);

// The keys the map reports: turn (degrees, clockwise positive) or one of the plain keys.
struct MapKey {
    enum class Kind { turn, escape, deleteKey, enter, measure };
    Kind kind = Kind::escape;
    double degrees = 0; // turn
    static MapKey turn(double degrees) { return {Kind::turn, degrees}; }
    static MapKey of(Kind kind) { return {kind, 0}; }
};

// The UUID as key and option text: 36 characters, upper-case hexadecimal with hyphens.
QString uuidText(const QUuid& id);
std::string uuidKey(const char* prefix, const QUuid& id);

// Horns by label in list order (numbers by value), stable.
LiveList<Horn> inHornLabelOrder(LiveList<Horn> horns);
// Runs by zone label (none as empty) in plain code-point order, stable.
LiveList<WireRun> inWireRunZoneOrder(LiveList<WireRun> runs);

// Deletes the horn from its pole and the context. When `selectedHorn` held it, it moves to the
// first other horn of the pole in label order, or none.
void deleteHorn(ModelContext& context, const Live<Horn>& horn, std::optional<QUuid>& selectedHorn);

// The horns of a pole in label order (empty when they cannot be read).
LiveList<Horn> hornsInLabelOrder(ModelContext& context, const QUuid& poleID);

} // namespace orvane

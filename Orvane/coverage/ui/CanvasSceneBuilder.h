#pragma once
// Builds the canvas's scene from the site: poles in the canonical order with their horns in
// label order, runs in zone order, the head-end, the runs' length tags, the line being drawn
// and the selection. Reads the store only; main thread.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/ui/CanvasScene.h"

#include <QHash>

#include <set>
#include <string>
#include <utility>

namespace orvane {

// What the page hands the map besides the site.
struct SceneInputs {
    std::optional<QUuid> selectedPole;
    std::optional<QUuid> selectedHorn;
    bool measuring = false; // the measure tool: the draft is a measurement
    std::vector<GeoPoint> draft;
    bool draftDone = false; // no rubber band to the pointer
    std::optional<GeoPoint> cursor;
    std::optional<QString> measureLabel; // a finished measurement's length
};

// The colour of a future pole or run.
inline constexpr CoverageColor kFutureGrey{0.5, 0.5, 0.5, 1};

// "~240 ft", "~1,250 ft": the feet rounded half away from zero, grouped from 1000 up.
QString runTagText(double feet);

// What one scene build keeps for the next: each pole's display name with what it was made
// from, so a drag step that only moves things reads no names from the store.
class SceneCache {
public:
    struct NameSource {
        std::string label;
        bool future = false;
        std::vector<std::pair<std::string, std::optional<std::string>>> horns; // label, zone; stored order
        bool operator==(const NameSource&) const = default;
    };
    struct Name {
        NameSource source;
        QString text;
    };
    QHash<QUuid, Name> names;
};

// Store errors read as no poles, no horns or no runs. `pendingShadows` names the poles whose
// building shadow is still being worked out (their labels end in " …").
CanvasScene makeScene(ModelContext& context, const Site& site, const std::set<QUuid>& pendingShadows,
                      const SceneInputs& inputs, SceneCache* cache = nullptr);

// Marks the poles of a scene made earlier whose shadow is now pending, and unmarks the others,
// as makeScene() would with `pendingShadows`; true when a label changed. Reads no store.
bool markPendingShadows(CanvasScene& scene, const std::set<QUuid>& pendingShadows);

} // namespace orvane

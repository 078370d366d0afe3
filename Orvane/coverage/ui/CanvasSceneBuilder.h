#pragma once
// Builds the canvas's scene from the site: poles in the canonical order with their horns in
// label order, runs in zone order, the head-end, the runs' length tags, the line being drawn
// and the selection. Reads the store only; main thread.

#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/ui/CanvasScene.h"

#include <set>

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

// Store errors read as no poles, no horns or no runs. `pendingShadows` names the poles whose
// building shadow is still being worked out (their labels end in " …").
CanvasScene makeScene(ModelContext& context, const Site& site, const std::set<QUuid>& pendingShadows,
                      const SceneInputs& inputs);

} // namespace orvane

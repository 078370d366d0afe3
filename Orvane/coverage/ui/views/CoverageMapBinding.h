#pragma once
// Keeps a venue map in step with its planner page: the map's reports go to the page's
// handlers, and every change of the page or its session (a drag step, a new heat image or
// pending shadow) refreshes the part of the map it touches. Main thread.

#include "Orvane/coverage/ui/CanvasSceneBuilder.h"

namespace orvane {

class CoverageMapWidget;
class CoveragePageModel;

// What the page hands the scene: selection, tool, draft, pointer and measurement label.
SceneInputs sceneInputsOf(const CoveragePageModel& page);

// Connects the two for as long as both live, and refreshes the map once now.
void bindCoverageMap(CoverageMapWidget& map, CoveragePageModel& page);

// One refresh from the page's current state.
void refreshCoverageMap(CoverageMapWidget& map, CoveragePageModel& page);

} // namespace orvane

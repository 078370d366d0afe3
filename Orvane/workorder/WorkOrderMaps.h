#pragma once
// The work order's two raster maps: the route map (zone runs in their colours, corners, speaker
// groups, the runs and poles outside the job, the amp rack, north arrow, 100 ft scale bar and
// the credit of the imagery drawn) and the coverage map (heat image, building outlines, a wedge
// per horn that is on, every pole with its label). Each is drawn over a snapshot when one can be
// had, else on plain grey with a local flat projection. Images are RGBA with premultiplied
// alpha; every size scales with the drawing unit u, so a denser snapshot gives a sharper image
// with the same look. Main thread.

#include "Orvane/workorder/MapSnapshotter.h"
#include "Orvane/workorder/WorkOrderPDF.h"

#include <optional>

namespace orvane {
class CoverageSession;
}

namespace orvane::WorkOrderPDF {

// The area the route map shows: the plan's points, widened by a margin and to 4:3.
RouteRegion routeRegion(const WorkOrderPlan& plan);

// The route map; `snapshotter` null draws the plain image directly. None only when the bitmap
// cannot be made.
std::optional<MapImage> routeMapImage(ModelContext& context, const WorkOrderPlan& plan, MapSnapshotter* snapshotter);

// The coverage map of the session's frame; none when the frame gives no finite pixel height or
// the bitmap cannot be made.
std::optional<MapImage> coverageMapImage(ModelContext& context, const CoverageSession& session, const Site& site,
                                         MapSnapshotter* snapshotter);

// The group label of the route map: "Z3 · 2 spkrs", "Z3 · 2 spkrs @ ~1,240 ft (end)".
QString groupLabel(const WorkOrderPlan::Zone& zone, const WorkOrderPlan::SpeakerGroup& group);

} // namespace orvane::WorkOrderPDF

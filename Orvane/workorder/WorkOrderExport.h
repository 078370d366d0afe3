#pragma once
// The work order export from the planner's side of the dialogs: the plan of the site, the route
// map, the coverage map and the two rendering passes, and the file names the save panels
// suggest. Main thread.

#include "Orvane/workorder/MapSnapshotter.h"
#include "Orvane/workorder/WorkOrderPDF.h"

#include <QDate>

namespace orvane {
class CoverageSession;

// The PDF of the work order (empty with 0 pages when it could not be drawn). Without a session
// the appendix has no coverage map and no statistics; without a snapshotter both maps are plain.
WorkOrderPDF::Rendered exportWorkOrder(ModelContext& context, const Live<Site>& site, const CoverageSession* session,
                                       MapSnapshotter* snapshotter, const QDate& date);

// The site's name with "/", "\", control characters and the others a file name cannot hold on
// common systems replaced by "-", then the suffix (" work order.pdf", ".kml", " layout.json").
// A name that is empty once trimmed gives "Venue map".
QString suggestedFileName(const QString& siteName, const QString& suffix);

} // namespace orvane

#pragma once
// The planner's five file transfers of the shown venue map: KML import and export, the work
// order PDF, and the layout file's import and export. Each runs its panel modally; a cancelled
// panel ends it without a message. An import is one undo step through the page's history and
// grows the map when it leaves points outside; a file that cannot be read changes nothing.
// Messages go to the host's toasts. They sit with the work order, above the planner's page,
// since one of them draws it; the window hands them to the page (CoverageScreen's file
// set-up). Main thread.

#include "Orvane/coverage/ui/CoverageHost.h"
#include "Orvane/workorder/MapSnapshotter.h"

#include <functional>
#include <memory>

namespace orvane {

class CoveragePageModel;
class Dialogs;
class FileOpener;
struct Site;

// Where the work order's maps get their background; none gives plain maps.
using SnapshotterFactory = std::function<std::unique_ptr<MapSnapshotter>(const Site& site)>;

// The local renderer of the site's stored buildings and streets.
std::unique_ptr<MapSnapshotter> storedMapSnapshotter(const Site& site);

struct CoverageTransferParts {
    Dialogs& dialogs;
    FileOpener& opener;
    SnapshotterFactory snapshotter = storedMapSnapshotter;
};

namespace CoverageTransfers {

void importKML(CoveragePageModel& page, Dialogs& dialogs);
void exportKML(CoveragePageModel& page, Dialogs& dialogs);
// Renders on the host's executor after the panel closes, with the page showing its progress
// meanwhile; opens the written file.
void exportWorkOrder(CoveragePageModel& page, const CoverageTransferParts& parts);
void importLayout(CoveragePageModel& page, Dialogs& dialogs);
void exportLayout(CoveragePageModel& page, Dialogs& dialogs);

} // namespace CoverageTransfers

// The five, ready for CoveragePageModel::setFileOperations. The page must outlive them (the
// page's own fileActions() guard against a page that has gone).
CoverageFileActions coverageTransfers(CoveragePageModel& page, CoverageTransferParts parts);

} // namespace orvane

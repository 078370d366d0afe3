/*
 * Builds one plan from the site and hands it to both the route map and the renderer, so they
 * describe the same zones. The coverage map needs a session, and either map can be missing and is
 * then passed on as none. The second function turns a site name into a file name.
 */
#include "Orvane/workorder/WorkOrderExport.h"

#include "Orvane/workorder/WorkOrderMaps.h"

namespace orvane {

WorkOrderPDF::Rendered exportWorkOrder(ModelContext& context, const Live<Site>& site, const CoverageSession* session,
                                       MapSnapshotter* snapshotter, const QDate& date)
{
    const WorkOrderPlan plan = WorkOrderPlan::make(context, site);
    const std::optional<WorkOrderPDF::MapImage> route = WorkOrderPDF::routeMapImage(context, plan, snapshotter);
    std::optional<WorkOrderPDF::MapImage> coverage;
    if (session)
        coverage = WorkOrderPDF::coverageMapImage(context, *session, *site, snapshotter);
    return WorkOrderPDF::renderWithTotal(context, plan, session, route, coverage, date);
}

QString suggestedFileName(const QString& siteName, const QString& suffix)
{
    QString name;
    for (const QChar c : siteName) {
        const bool unfit = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
        name += unfit ? QLatin1Char('-') : c;
    }
    // Trimming follows the replacement, so a leading tab has already become "-" and stays.
    name = name.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Venue map");
    return name + suffix;
}

} // namespace orvane

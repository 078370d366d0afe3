/*
 * Moves a coverage plan in and out of files, with failures and import results told in toasts on
 * the page's host. An import chooses a file, reads and parses it, and only then changes the site,
 * inside a page commit. An export chooses the target first, then produces the bytes and writes
 * them through one shared helper. The work order is drawn in a posted task, so its export function
 * returns before the file exists. A cancelled dialog ends any of these without a message.
 */
#include "Orvane/workorder/CoverageTransfers.h"

#include "Orvane/app/Dialogs.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/coverage/model/HornPlan.h"
#include "Orvane/coverage/model/KmlExport.h"
#include "Orvane/coverage/model/KmlImport.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"
#include "Orvane/model/entities/HornModel.h"
#include "Orvane/platform/FileOpener.h"
#include "Orvane/workorder/MapSnapshotter.h"
#include "Orvane/workorder/WorkOrderExport.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>

namespace orvane {

namespace {

QString siteName(CoveragePageModel& page)
{
    // The page must have a site, since the pointer is used without a check.
    return QString::fromStdString(page.site()->name);
}

std::optional<std::filesystem::path> chooseSave(CoveragePageModel& page, Dialogs& dialogs, const QString& suffix)
{
    return dialogs.save({.proposedName = suggestedFileName(siteName(page), suffix).toStdString(), .message = {}});
}

// Writes the bytes; false after telling the operator why not.
bool writeOrSay(CoveragePageModel& page, const std::filesystem::path& file, std::string_view bytes)
{
    // The caller need not report a failed write, as the toast is shown here; the return value only
    // says whether to go on.
    if (const auto written = writeFileAtomically(file, bytes); !written) {
        page.host().showToast(QStringLiteral("Couldn't save: ") + QString::fromStdString(written.error()));
        return false;
    }
    return true;
}

// Checkpoint, change, save, recompute, then grow the map when points fell outside it. True when
// the map grew.
bool importStep(CoveragePageModel& page, const std::string& name, const std::function<void()>& change)
{
    // The outside count is read after the commit, so it covers the points the change has just
    // brought in. With none outside, the map keeps its size.
    page.commit(name, std::nullopt, change);
    if (page.session().outsideCount() <= 0)
        return false;
    page.growToFit();
    return page.fitting();
}

Live<HornModel> firstHornModel(ModelContext& context)
{
    // A failed fetch and an empty list both give null, so a KML import can go ahead with no horn
    // model to pass on.
    const auto models = context.fetch<HornModel>();
    return models && !models->empty() ? models->front() : nullptr;
}

QDate today(const Clock& clock)
{
    // The date is taken in the computer's local time zone, so 23:30 UTC on 5 March gives 6 March
    // where local time is an hour ahead.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).date();
}

} // namespace

std::unique_ptr<MapSnapshotter> storedMapSnapshotter(const Site& site)
{
    return std::make_unique<LocalMapSnapshotter>(site.buildings, site.streets);
}

namespace CoverageTransfers {

void importKML(CoveragePageModel& page, Dialogs& dialogs)
{
    const auto file = dialogs.open({.directories = false,
                                    .canCreateDirectories = false,
                                    .prompt = "Import",
                                    .message = "Choose a KML file (for example from an online map maker). Its points "
                                               "become poles and its lines wire runs.",
                                    .fileKind = "KML file",
                                    .fileEndings = {"kml"}});
    if (!file)
        return;
    // A read error is turned into a parse error, so the one check below handles both, and nothing
    // on the page has changed by then.
    const auto bytes = readWholeFile(*file);
    const auto parsed = bytes ? CoverageKML::parse(QByteArray::fromStdString(*bytes))
                              : std::unexpected(CoverageKML::KmlError{QString::fromStdString(bytes.error())});
    if (!parsed) {
        page.host().showToast(CoverageKML::readFailureText(parsed.error()));
        return;
    }
    ModelContext& context = page.host().context();
    // The lambda borrows the parsed file and the context by reference, so it is valid only while
    // this function runs.
    const bool grew = importStep(page, "Import KML",
                                 [&] { CoverageKML::apply(*parsed, page.site(), context, firstHornModel(context)); });
    QString message = QStringLiteral("Imported %1 point(s) and %2 wire run(s)")
                          .arg(qsizetype(parsed->poles.size()))
                          .arg(qsizetype(parsed->runs.size()));
    if (grew)
        message += QStringLiteral("; the map grew to fit them");
    page.host().showToast(message);
}

void exportKML(CoveragePageModel& page, Dialogs& dialogs)
{
    const auto file = chooseSave(page, dialogs, QStringLiteral(".kml"));
    if (!file)
        return;
    writeOrSay(page, *file, CoverageKML::exportKML(page.host().context(), *page.site()));
}

void exportWorkOrder(CoveragePageModel& page, const CoverageTransferParts& parts)
{
    const auto file = chooseSave(page, parts.dialogs, QStringLiteral(" work order.pdf"));
    if (!file)
        return;
    // Set before the task is posted and cleared inside it once drawing ends, ahead of the failure
    // check, so a failed drawing can't leave the page showing progress.
    page.setExportingWorkOrder(true);
    // After the panel has gone, so that the page shows its progress while the order is drawn.
    page.host().executor().post([target = QPointer<CoveragePageModel>(&page), parts, file = *file] {
        // The page may be destroyed before the task runs; the QPointer then reads null. The host
        // is reached through the page, so this test has to come first.
        if (!target)
            return;
        CoveragePageModel& page = *target;
        CoverageHost& host = page.host();
        // Without a snapshotter factory a null pointer is passed on. Otherwise the object is owned
        // here and outlives the drawing call that borrows it.
        const std::unique_ptr<MapSnapshotter> snapshotter =
            parts.snapshotter ? parts.snapshotter(*page.site()) : nullptr;
        const WorkOrderPDF::Rendered rendered =
            exportWorkOrder(host.context(), page.site(), &page.session(), snapshotter.get(), today(host.clock()));
        page.setExportingWorkOrder(false);
        // Zero pages means the drawing failed. Nothing has been written yet, so a file already at
        // the chosen path stays as it was.
        if (rendered.pages == 0) {
            host.showToast(QStringLiteral("Couldn't save: the work order could not be drawn."));
            return;
        }
        // The view carries an explicit size because PDF data may contain zero bytes. The file is
        // opened only after a successful write.
        if (writeOrSay(page, file, std::string_view(rendered.pdf.constData(), std::size_t(rendered.pdf.size()))))
            parts.opener.open(file);
    });
}

void importLayout(CoveragePageModel& page, Dialogs& dialogs)
{
    const auto file =
        dialogs.open({.directories = false,
                      .canCreateDirectories = false,
                      .prompt = "Import",
                      .message = "Choose a layout file (.json) saved from Orvane or the coverage prototype.",
                      .fileKind = "Layout file",
                      .fileEndings = {"json"}});
    if (!file)
        return;
    const auto bytes = readWholeFile(*file);
    const JsonResult<HornPlan> plan =
        bytes ? HornPlan::decode(QByteArray::fromStdString(*bytes)) : std::unexpected(JsonError{bytes.error()});
    if (!plan) {
        page.host().showToast(QString::fromStdString(layoutReadFailureText(plan.error())));
        return;
    }
    // The same commit-and-grow step as for KML, but the result is not used: the message gives only
    // the horn count.
    importStep(page, "Import Layout", [&] { plan->apply(page.host().context(), page.site()); });
    page.host().showToast(
        QStringLiteral("Imported %1 horn(s) and the site settings").arg(qsizetype(plan->horns.size())));
}

void exportLayout(CoveragePageModel& page, Dialogs& dialogs)
{
    const auto file = chooseSave(page, dialogs, QStringLiteral(" layout.json"));
    if (!file)
        return;
    // Encoding comes before writing, so a failure here leaves the chosen file untouched.
    const auto json = HornPlan::init(page.host().context(), *page.site(), page.host().clock()).jsonData();
    if (!json) {
        page.host().showToast(QStringLiteral("Couldn't save: ") + QString::fromStdString(json.error().message));
        return;
    }
    writeOrSay(page, *file, std::string_view(json->constData(), std::size_t(json->size())));
}

} // namespace CoverageTransfers

CoverageFileActions coverageTransfers(CoveragePageModel& page, CoverageTransferParts parts)
{
    // The actions keep references to the page and the dialogs, so both must outlive them. This
    // reference names the dialogs object itself, not the local parts, which end with this call;
    // the work order action therefore takes its own copy of parts.
    Dialogs& dialogs = parts.dialogs;
    return CoverageFileActions{
        .importKML = [&page, &dialogs] { CoverageTransfers::importKML(page, dialogs); },
        .exportKML = [&page, &dialogs] { CoverageTransfers::exportKML(page, dialogs); },
        .exportSheet = [&page, parts] { CoverageTransfers::exportWorkOrder(page, parts); },
        .importPlan = [&page, &dialogs] { CoverageTransfers::importLayout(page, dialogs); },
        .exportPlan = [&page, &dialogs] { CoverageTransfers::exportLayout(page, dialogs); },
    };
}

} // namespace orvane

/*
 * Feeds the side panel from the page's current site, reading horns, runs and settings anew on each
 * call. Layout edits run through the page's commit, while settings are modified in the context,
 * saved and announced with changed(). The map refresh is the one asynchronous path: progress
 * reports and the outcome arrive in callbacks, which update the refresh state and emit changed()
 * so that views read it again.
 */
#include "Orvane/coverage/ui/InspectorModel.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/SiteChecks.h"
#include "Orvane/coverage/model/SiteValues.h"
#include "Orvane/coverage/ui/PlannerText.h"
#include "Orvane/coverage/ui/SiteLayout.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace orvane {

InspectorModel::InspectorModel(CoveragePageModel& page, QObject* parent) : QObject(parent), page_(page)
{
    // Signal to signal: whatever the page announces is passed on, so a view needs to listen only
    // to this model.
    connect(&page_, &CoveragePageModel::changed, this, &InspectorModel::changed);
}

// The task posted by refresh() holds a weak pointer to this flag and tests only whether it still
// locks. That fails once alive_ is destroyed along with the model.
InspectorModel::~InspectorModel()
{
    *alive_ = false;
}

// ---- horns -------------------------------------------------------------------------------------

LiveList<Horn> InspectorModel::horns()
{
    auto sorted = sortedHorns(page_.host().context(), *page_.site());
    return sorted ? *sorted : LiveList<Horn>{};
}

QString InspectorModel::hornsHeading()
{
    return QStringLiteral("Horns (%1)").arg(horns().size());
}

std::vector<std::pair<QString, double>> InspectorModel::allTapsChoices()
{
    std::vector<std::pair<QString, double>> choices;
    for (double watts : kFallbackTaps)
        choices.emplace_back(tapWattsText(watts) + QStringLiteral(" W"), watts);
    return choices;
}

void InspectorModel::setAllTaps(double watts)
{
    // One commit surrounds the whole loop, so the horns change together as a single named edit.
    const LiveList<Horn> all = horns();
    page_.commit("Change All Taps", std::nullopt, [&] {
        for (const auto& horn : all)
            page_.host().context().modify(horn, [&](Horn& h) { h.tapW = watts; });
    });
}

QString InspectorModel::noHornsText()
{
    return QStringLiteral("No horns yet. Use Add on the map to drop a pole, or import a KML file.");
}

QString InspectorModel::aimHelpText()
{
    return QStringLiteral(
        "Aim is a compass bearing: 0° is north, 90° east, 180° south. Click a pole on the map to step "
        "through its horns; ← and → turn the selected horn 1°, 15° with Shift.");
}

void InspectorModel::deleteHorn(const Live<Horn>& horn)
{
    // The deletion works on this copy and puts the successor in it, or leaves it alone when
    // another horn is selected. The page's selection is set after the commit, with the pole kept.
    std::optional<QUuid> selected = page_.selection().horn;
    page_.commit("Delete Horn", std::nullopt, [&] { orvane::deleteHorn(page_.host().context(), horn, selected); });
    page_.setSelection({page_.selection().pole, selected});
}

void InspectorModel::selectHorn(const Live<Horn>& horn)
{
    page_.setSelection({horn->pole, horn->id});
}

// ---- venue -------------------------------------------------------------------------------------

QString InspectorModel::name() const
{
    return QString::fromStdString(page_.site()->name);
}

// Changes the site in the context without saving, so that typing does not save at each key;
// commitName() does that.
void InspectorModel::setName(const QString& name)
{
    page_.host().context().modify(page_.site(), [&](Site& s) { s.name = name.toStdString(); });
    emit changed();
}

void InspectorModel::commitName()
{
    page_.host().save();
}

std::vector<InspectorModel::AmpChoice> InspectorModel::ampChoices() const
{
    std::vector<AmpChoice> choices{{QStringLiteral("Not set"), 0},
                                   {QStringLiteral("VOD-60 · 60 W"), 60},
                                   {QStringLiteral("VOD-120 · 120 W"), 120},
                                   {QStringLiteral("240 W"), 240}};
    const double rated = page_.site()->ampRatedW;
    // A stored 90 adds "90 W" as a fifth choice. A stored 90.5 has the same title, but its entry
    // keeps the exact 90.5. NaN equals no fixed rating, so it is added as well, with a dash for
    // its number.
    if (std::ranges::none_of(choices, [&](const AmpChoice& c) { return c.watts == rated; }))
        choices.push_back(
            {(std::isfinite(rated) ? wholeNumberText(std::trunc(rated)) : QStringLiteral("–")) + QStringLiteral(" W"),
             rated});
    return choices;
}

void InspectorModel::setAmpRating(double watts)
{
    page_.host().context().modify(page_.site(), [&](Site& s) { s.ampRatedW = watts; });
    page_.host().save();
    // Recomputed after the new rating is in the site and before changed(), so listeners that read
    // results find them matching the rating.
    page_.session().recompute();
    emit changed();
}

QString InspectorModel::mapDataText() const
{
    const auto& fetched = page_.site()->mapFetchedAt;
    if (!fetched)
        return QStringLiteral("No map data yet");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fetched->time_since_epoch()).count();
    // The date is taken in local time, so a fetch near midnight shows the user's day and not the
    // UTC one.
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms).date();
    // The locale supplies the month's name, but the order of month, day and year is fixed by the
    // pattern.
    return QStringLiteral("Map data from ") + QLocale().toString(date, QStringLiteral("MMM d, yyyy"));
}

// ---- map data refresh --------------------------------------------------------------------------

std::optional<QString> InspectorModel::refetchStepText() const
{
    if (!refetching_ || !refetchStep_)
        return std::nullopt;
    // A refresh shows its last stage without the "Step 4 of 4" that stageText() would put before
    // it.
    if (refetchStep_->stage == MapBuildProgress::Stage::saving)
        return QStringLiteral("Drawing the map…");
    return MapBuildProgress::stageText(*refetchStep_);
}

QString InspectorModel::refreshTitle() const
{
    return refetching_ ? QStringLiteral("Fetching…") : QStringLiteral("Refresh Map Data");
}

void InspectorModel::refresh()
{
    // One refresh at a time: a second call would replace the fetcher that is still running.
    if (refetching_)
        return;
    refetching_ = true;
    fetchError_.reset();
    refetchStep_.reset();
    emit changed();
    CoverageHost& host = page_.host();
    // Copied at the start, since the site's frame may change while the fetch runs; the completion
    // compares the two.
    const GeoFrame frame = siteGeoFrame(*page_.site());
    fetcher_ =
        std::make_unique<OSMImport::Fetcher>(host.mapData(), host.executor(), host.runner(), host.mapDataEndpoint());
    fetcher_->fetch(
        frame,
        [this](const OSMImport::Progress& report) {
            refetchStep_ = MapBuildProgress::from(report);
            emit changed();
        },
        [this, frame](std::expected<OSMImport::Result, OSMImport::FetchFailure> outcome) {
            CoverageHost& host = page_.host();
            if (outcome) {
                // Data fetched for a frame the map no longer has would land in the wrong place.
                if (siteGeoFrame(*page_.site()) == frame) {
                    // Buildings, streets and fetch time are replaced in one modification, so the
                    // date shown belongs to the data stored. A failed fetch leaves all three as
                    // they were.
                    host.context().modify(page_.site(), [&](Site& s) {
                        s.buildings = outcome->buildings;
                        s.streets = outcome->streets;
                        s.mapFetchedAt = host.clock().now();
                    });
                    host.save();
                    page_.session().reload();
                }
            } else {
                // Kept until the next refresh() resets it, so the message stays visible after the
                // fetch has ended.
                fetchError_ = QStringLiteral("Couldn't get map data from OpenStreetMap: ") +
                    QString::fromStdString(outcome.error().description());
            }
            refetching_ = false;
            refetchStep_.reset();
            emit changed();
            // The fetcher is still running this callback and cannot be destroyed from inside it,
            // so its release is posted for later. A listener of changed() may have started another
            // refresh by then; the refetching_ test keeps that one's fetcher.
            host.executor().post([this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock() && !refetching_)
                    fetcher_.reset();
            });
        });
}

// ---- work order --------------------------------------------------------------------------------

WorkOrderInfo InspectorModel::workOrder() const
{
    return workOrderInfo(*page_.site());
}

// Reads the whole record, lets the caller alter one field and writes all of it back, so the other
// fields keep their values.
void InspectorModel::writeWorkOrder(const std::function<void(WorkOrderInfo&)>& change)
{
    WorkOrderInfo info = workOrder();
    change(info);
    setWorkOrderInfo(page_.host().context(), page_.site(), info);
    page_.host().save();
    emit changed();
}

void InspectorModel::setWorkOrderTitle(const QString& title)
{
    writeWorkOrder([&](WorkOrderInfo& info) { info.title = title.toStdString(); });
}

void InspectorModel::setWorkOrderScope(const QString& scope)
{
    writeWorkOrder([&](WorkOrderInfo& info) { info.scope = scope.toStdString(); });
}

void InspectorModel::setWorkOrderAerial(bool aerial)
{
    writeWorkOrder([&](WorkOrderInfo& info) { info.aerial = aerial; });
}

// ---- checks and wire runs ----------------------------------------------------------------------

std::vector<IsolationCheck> InspectorModel::checks()
{
    return coverageChecks(page_.host().context(), page_.site().get());
}

QString InspectorModel::checkSymbol(IsolationCheck::Status status)
{
    switch (status) {
    case IsolationCheck::Status::ok:
        return QStringLiteral("checkmark");
    // Warnings and failures share a symbol, so the symbol alone does not tell them apart.
    case IsolationCheck::Status::warn:
    case IsolationCheck::Status::fail:
        return QStringLiteral("exclamationmark.triangle.fill");
    case IsolationCheck::Status::off:
        break;
    }
    return QStringLiteral("circle");
}

LiveList<WireRun> InspectorModel::wireRuns()
{
    auto runs = wireRunsOf(page_.host().context(), page_.site()->id);
    return runs ? inWireRunZoneOrder(std::move(*runs)) : LiveList<WireRun>{};
}

// The row has already changed the run when this is called; what remains is to save it, bring the
// derived results up to date and tell the views.
void InspectorModel::wireRunChanged()
{
    page_.host().save();
    page_.session().recompute();
    emit changed();
}

void InspectorModel::deleteWireRun(const Live<WireRun>& run)
{
    // Unlike a change to a run's settings, a deletion goes through the page's commit.
    page_.commit("Delete Wire Run", std::nullopt, [&] { (void)orvane::deleteWireRun(page_.host().context(), run); });
}

QString InspectorModel::noRunsText()
{
    return QStringLiteral("No wire runs yet: use Add ▸ Wire Run on the map, or import a KML file.");
}

// ---- Clear Layout ------------------------------------------------------------------------------

QString InspectorModel::clearTitle() const
{
    return QStringLiteral("Clear the layout of \"%1\"?").arg(name());
}

QString InspectorModel::clearMessage()
{
    return QStringLiteral("Removes every pole, horn and wire run and the head-end. The map, its buildings and streets "
                          "and the venue settings stay. Edit ▸ Undo brings them back.");
}

void InspectorModel::clearLayout()
{
    page_.commit("Clear Layout", std::nullopt, [&] { orvane::clearLayout(page_.host().context(), page_.site()); });
    // Cleared after the commit, because the selection may name a pole or horn that has just been
    // removed.
    page_.setSelection({});
}

} // namespace orvane

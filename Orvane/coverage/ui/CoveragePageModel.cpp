/*
 * Drives the planner page of one site: map clicks, drags, hovers and keys come in; layout changes,
 * a new estimate and Qt signals go out. The current tool decides what a click means, points of an
 * unfinished line gather in draft_, and selection_ decides what the delete and turn keys act on.
 * An edit takes its history checkpoint before it touches the store, because the checkpoint has to
 * hold the earlier state, and signals once the new state is in place. Pole and aim drags recompute
 * in the background at each step and save only at the drop.
 */
#include "Orvane/coverage/ui/CoveragePageModel.h"

#include "Orvane/base/UndoManager.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/model/PoleHornEditing.h"
#include "Orvane/coverage/ui/PlannerText.h"
#include "Orvane/coverage/ui/SiteLayout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

// A run corner nearer than this to a dragged pole or to the head-end counts as attached and moves
// with it. The test is strict: a corner 2.9 m away rides along, one at exactly 3 m stays.
constexpr double kCarryMeters = 3;
// A drawn line whose last point lies this close to a pole, the limit included, ends at that pole.
constexpr double kEndPoleMeters = 1;

} // namespace

// Members are initialised in the order the class declares them, so the session and the history
// read the member site_, which is filled by then; the parameter has already been moved from.
CoveragePageModel::CoveragePageModel(CoverageHost& host, Live<Site> site, QObject* parent)
    : QObject(parent),
      host_(host),
      site_(std::move(site)),
      session_(std::make_unique<CoverageSession>(host.context(), site_, host.runner(), host.runner())),
      history_(CoverageHistory::create(site_, host.context(), host.clock()))
{
    // A restore changes the layout without going through commit, so it needs the same ending:
    // save, recompute, then tell the views.
    history_->onRestore = [this] {
        saveAndRecompute();
        emit changed();
    };
}

CoveragePageModel::~CoveragePageModel()
{
    *alive_ = false;
    // The delayed task holds a bare pointer to this page, so it must not fire once the page is
    // gone.
    if (dragRest_)
        host_.executor().cancel(*dragRest_);
    // Covers a page destroyed without disappear; after disappear the flag is false and another
    // page's actions are left alone.
    if (published_)
        host_.setCoverageFiles(std::nullopt);
    // The history is held by a shared pointer and may outlive the page, so it is detached from the
    // window's undo manager here.
    history_->setUndoManager(nullptr);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void CoveragePageModel::appear(UndoManager* undoManager)
{
    host_.setCoverageFiles(fileActions());
    published_ = true;
    setUndoManager(undoManager);
}

void CoveragePageModel::disappear()
{
    // Only a page that published clears: the page of another site may have published since.
    if (!published_)
        return;
    host_.setCoverageFiles(std::nullopt);
    published_ = false;
}

void CoveragePageModel::setUndoManager(UndoManager* undoManager)
{
    history_->setUndoManager(undoManager);
}

CoverageFileActions CoveragePageModel::fileActions()
{
    // Each published action looks up its operation when it is called, not when it is made, so
    // operations set after appear still take effect. The weak pointer expires with the page, and
    // from then on a call does nothing, as does a call whose operation is empty.
    auto slot = [this, alive = std::weak_ptr<bool>(alive_)](std::function<void()> CoverageFileActions::*which) {
        return [this, alive, which] {
            if (alive.lock() && fileOperations_.*which)
                (fileOperations_.*which)();
        };
    };
    return CoverageFileActions{slot(&CoverageFileActions::importKML), slot(&CoverageFileActions::exportKML),
                               slot(&CoverageFileActions::exportSheet), slot(&CoverageFileActions::importPlan),
                               slot(&CoverageFileActions::exportPlan)};
}

// ---- the commit --------------------------------------------------------------------------------

void CoveragePageModel::commit(const std::string& name, const std::optional<std::string>& key,
                               const std::function<void()>& change)
{
    // The order matters: a checkpoint after the change would record the new layout and leave
    // nothing to go back to, and a signal before the recompute would show views the old estimate.
    history_->checkpoint(name, key);
    change();
    saveAndRecompute();
    emit changed();
}

CoverageEdit CoveragePageModel::edit()
{
    // The returned function holds a bare pointer to the page, so whoever keeps it must let it go
    // before the page is destroyed.
    return [this](const std::string& name, const std::optional<std::string>& key, const std::function<void()>& change) {
        commit(name, key, change);
    };
}

void CoveragePageModel::saveAndRecompute()
{
    host_.save();
    session_->recompute();
}

void CoveragePageModel::recomputeForDrag(bool done)
{
    // Each step drops the full estimate that the step before had scheduled. With steps at 0, 40
    // and 80 ms, three coarse estimates are asked for and one full one, at about 180 ms. The
    // exchange empties dragRest_ as well, so a spent id is not cancelled again.
    if (dragRest_)
        host_.executor().cancel(*std::exchange(dragRest_, std::nullopt));
    if (done) {
        session_->recomputeInBackground(CoverageSession::Detail::full);
        return;
    }
    session_->recomputeInBackground(CoverageSession::Detail::coarse);
    dragRest_ = host_.executor().postDelayed(kDragRest, [this] {
        // The task is running now, so its id is forgotten before a later step or the destructor
        // could try to cancel it.
        dragRest_.reset();
        session_->recomputeInBackground(CoverageSession::Detail::full);
    });
}

// ---- state -------------------------------------------------------------------------------------

void CoveragePageModel::setTool(MapTool tool)
{
    // Choosing the current tool again changes nothing and keeps the draft. Callers that need an
    // empty draft in either case, such as cancelDrawing and the measure key, clear it themselves.
    if (tool == tool_)
        return;
    tool_ = tool;
    draft_.clear();
    measured_ = false;
    // Going back to the select tool keeps the selection; every other tool starts without one.
    if (tool != MapTool::select)
        selection_ = {};
    emit changed();
}

void CoveragePageModel::setSelection(const CoverageSelection& selection)
{
    // Deselecting does not touch lastPole_, so the next pole placed can still refer to the pole
    // selected last.
    if (selection.pole && selection.pole != selection_.pole)
        lastPole_ = selection.pole;
    selection_ = selection;
    emit changed();
}

Live<Pole> CoveragePageModel::selectedPole()
{
    return selection_.pole ? poleNamed(*selection_.pole) : nullptr;
}

bool CoveragePageModel::snapAim() const
{
    return host_.defaults().boolValue(kSnapAimKey).value_or(false);
}

void CoveragePageModel::setExportingWorkOrder(bool on)
{
    exportingWorkOrder_ = on;
    emit changed();
}

void CoveragePageModel::setSnapAim(bool on)
{
    host_.defaults().set(kSnapAimKey, on);
    emit changed();
}

bool CoveragePageModel::showInspector() const
{
    return host_.defaults().boolValue(kShowPanelKey).value_or(false);
}

void CoveragePageModel::setShowInspector(bool on)
{
    host_.defaults().set(kShowPanelKey, on);
    emit changed();
}

void CoveragePageModel::setShowSettings(bool on)
{
    showSettings_ = on;
    emit changed();
}

LiveList<Pole> CoveragePageModel::poles()
{
    auto poles = polesOf(host_.context(), site_->id);
    // A failed query reads as an empty list, so callers cannot tell it from a site without poles.
    return poles ? *poles : LiveList<Pole>{};
}

Live<Pole> CoveragePageModel::poleNamed(const QUuid& id)
{
    for (const auto& pole : poles())
        if (pole->id == id)
            return pole;
    return nullptr;
}

// ---- texts -------------------------------------------------------------------------------------

double CoveragePageModel::draftLengthFeet() const
{
    std::vector<GeoPoint> points = draft_;
    // While the line is still being drawn, the stretch from its last point to the pointer counts
    // too. A finished measurement ignores the pointer, and a single point without a pointer gives
    // 0.
    if (!measured_ && cursor_ && !draft_.empty())
        points.push_back(*cursor_);
    double meters = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        meters += distanceMeters(points[i - 1].lat, points[i - 1].lon, points[i].lat, points[i].lon);
    // One foot is 0.3048 m exactly, so 30.48 m comes out as 100 ft.
    return meters / 0.3048;
}

std::optional<QString> CoveragePageModel::measureLabel() const
{
    if (tool_ != MapTool::measure || !measured_)
        return std::nullopt;
    return groupedNumberText(draftLengthFeet()) + QStringLiteral(" ft");
}

std::optional<QString> CoveragePageModel::nothingToColourNotice()
{
    auto horns = coverageHorns(host_.context(), *site_);
    // A failed query counts as no horns.
    const bool noHorns = !horns || horns->empty();
    const auto& result = session_->result();
    // With horns present, the notice needs a result whose load is 0. Before the first result
    // arrives nothing is shown, so the notice does not flash up while the estimate is pending.
    if (!noHorns && !(result && result->loadW == 0))
        return std::nullopt;
    if (poles().empty())
        return QStringLiteral(
            "No poles yet: use Add ▸ Pole with 1 Horn and click where one stands, or import a KML file.");
    return QStringLiteral(
        "No horns are on, so there's nothing to colour. Click a pole and use Add Horn, or turn its horns on.");
}

std::optional<QString> CoveragePageModel::outsideNotice()
{
    const int outside = session_->outsideCount();
    if (outside < 1)
        return std::nullopt;
    return QString::number(outside) + QStringLiteral(" of the poles, the head-end or wire runs are outside this map.");
}

QString CoveragePageModel::outsideButton() const
{
    if (!fitting())
        return QStringLiteral("Grow Map to Fit");
    // Until the first progress report the button shows 10 %. After that the fraction is cut, not
    // rounded: 0.358 shows as 35 %.
    const int percent = growStep_ ? int(100 * MapBuildProgress::fraction(*growStep_)) : 10;
    return QStringLiteral("Making the map bigger… %1 %").arg(percent);
}

// ---- clicks ------------------------------------------------------------------------------------

void CoveragePageModel::onClickMap(GeoPoint at, bool doubleClick)
{
    ModelContext& context = host_.context();
    switch (tool_) {
    case MapTool::select:
        return;
    case MapTool::headEnd:
        history_->checkpoint("Place Head-End");
        context.modify(site_, [&](Site& s) {
            s.headEndLat = at.lat;
            s.headEndLon = at.lon;
        });
        saveAndRecompute();
        setTool(MapTool::select);
        emit changed();
        return;
    case MapTool::pole:
    case MapTool::pole2: {
        const bool two = tool_ == MapTool::pole2;
        // lastPole_ may name a pole deleted since; the lookup then gives null and the new pole is
        // added without a reference.
        const Live<Pole> reference = lastPole_ ? poleNamed(*lastPole_) : nullptr;
        history_->checkpoint(two ? "Add Pole with 2 Horns" : "Add Pole");
        const Live<Pole> pole = addPole(context, site_, two ? 2 : 1, reference, at.lat, at.lon);
        saveAndRecompute();
        setTool(MapTool::select);
        if (pole) {
            // The new pole is selected with its first horn in label order, so the turn keys work
            // on it straight away.
            const LiveList<Horn> horns = hornsInLabelOrder(context, pole->id);
            setSelection({pole->id, horns.empty() ? std::nullopt : std::optional(horns.front()->id)});
        }
        emit changed();
        return;
    }
    case MapTool::wire:
        // The first click of a double click has already arrived as a single click and added its
        // corner, so the second one only finishes the run.
        if (doubleClick)
            finishWireRunFromDraft();
        else
            wireClick(at);
        return;
    case MapTool::measure:
        measuringClick(at, doubleClick);
        return;
    }
}

void CoveragePageModel::wireClick(GeoPoint at)
{
    // A run starts at the head-end when the site has one: the first click then leaves two points
    // in the draft, the head-end and the clicked one. The escape key counts on this.
    if (draft_.empty())
        if (auto head = siteHeadEnd(*site_))
            draft_.push_back(*head);
    draft_.push_back(at);
    emit changed();
}

void CoveragePageModel::measuringClick(GeoPoint at, bool doubleClick)
{
    // A click after a finished measurement starts a new one with this point.
    if (measured_) {
        draft_.clear();
        measured_ = false;
    }
    // The size is tested before this point is added. Clicking A and then double-clicking B gives
    // A, B from the single clicks; the second click at B finds two points, finishes, and its
    // repeated point adds next to no length. A double click as the very first action finds one
    // point and leaves the measurement open.
    if (doubleClick && draft_.size() > 1)
        measured_ = true;
    draft_.push_back(at);
    emit changed();
}

void CoveragePageModel::onSelectPole(const QUuid& poleID)
{
    const Live<Pole> pole = poleNamed(poleID);
    if (!pole)
        return;
    const GeoPoint at{pole->lat, pole->lon};
    switch (tool_) {
    case MapTool::wire:
        // A second click on the pole where the draft already ends finishes the run there. The pole
        // is handed over directly, so no search by distance is needed.
        if (!draft_.empty() && draft_.back() == at)
            finishWireRun(pole);
        else
            wireClick(at);
        return;
    case MapTool::measure:
        measuringClick(at, false);
        return;
    case MapTool::select: {
        const LiveList<Horn> horns = hornsInLabelOrder(host_.context(), pole->id);
        // Clicking the selected pole again steps through its horns in label order and wraps
        // around: with horns 1, 2 and 3, a click while 3 is selected goes to 1. With no horn
        // selected, or one that is not on this pole, it starts at the first.
        if (selection_.pole == pole->id && !horns.empty()) {
            auto current = std::ranges::find_if(horns, [&](const Live<Horn>& h) { return h->id == selection_.horn; });
            const auto next =
                current == horns.end() || std::next(current) == horns.end() ? horns.begin() : std::next(current);
            setSelection({pole->id, (*next)->id});
            return;
        }
        setSelection({pole->id, horns.empty() ? std::nullopt : std::optional(horns.front()->id)});
        return;
    }
    case MapTool::pole:
    case MapTool::pole2:
    case MapTool::headEnd:
        return;
    }
}

void CoveragePageModel::onDeselect()
{
    setSelection({});
}

// ---- drags -------------------------------------------------------------------------------------

void CoveragePageModel::onMovePole(const QUuid& poleID, GeoPoint at, bool done)
{
    const Live<Pole> pole = poleNamed(poleID);
    if (!pole)
        return;
    ModelContext& context = host_.context();
    // Every step of a drag passes the same key, built from the pole's id, so the history can tell
    // the steps of one drag from separate edits.
    history_->checkpoint("Move Pole", uuidKey("move-", pole->id));

    // The corners that lay on the pole where the drag began travel with it; corners it passes
    // on the way stay where they are.
    if (draggedPole_ != pole->id) {
        // This has to run before the pole is modified below, while its stored position is still
        // the one where the drag began. The drop resets draggedPole_, so the next drag of the same
        // pole collects its corners afresh.
        draggedPole_ = pole->id;
        carried_.clear();
        if (auto runs = wireRunsOf(context, site_->id))
            for (const auto& run : *runs) {
                const std::vector<GeoPoint> path = wireRunPath(*run);
                for (std::size_t i = 0; i < path.size(); ++i)
                    if (distanceMeters(path[i].lat, path[i].lon, pole->lat, pole->lon) < kCarryMeters)
                        carried_.push_back({run->id, i});
            }
    }
    if (!carried_.empty())
        if (auto runs = wireRunsOf(context, site_->id))
            for (const auto& run : *runs) {
                std::vector<GeoPoint> path = wireRunPath(*run);
                bool moved = false;
                // Carried corners are remembered by run and index, so the size is checked again in
                // case a run became shorter during the drag. A corner lands exactly on the pole,
                // whatever small offset it had before, and a run with no changed corner is not
                // written.
                for (const CarriedCorner& corner : carried_)
                    if (corner.run == run->id && corner.index < path.size() && !(path[corner.index] == at)) {
                        path[corner.index] = at;
                        moved = true;
                    }
                if (moved)
                    setWireRunPath(context, run, path);
            }
    context.modify(pole, [&](Pole& p) {
        p.lat = at.lat;
        p.lon = at.lon;
        p.placedFromPhone = false;
    });
    // The intermediate steps change the store's objects but are not saved; the drop saves the
    // final position once.
    if (done) {
        draggedPole_.reset();
        carried_.clear();
        host_.save();
    }
    dragging_ = !done;
    recomputeForDrag(done);
    if (done)
        emit changed();
    else
        emit dragMoved();
}

void CoveragePageModel::onMoveHeadEnd(GeoPoint at)
{
    ModelContext& context = host_.context();
    history_->checkpoint("Move Head-End");
    // Runs are handled before the site is modified, because the distance is measured from the old
    // head-end. Only a run's first corner is tested, as runs are drawn outwards from the head-end;
    // a site without one has no corners to take along.
    if (auto head = siteHeadEnd(*site_))
        if (auto runs = wireRunsOf(context, site_->id))
            for (const auto& run : *runs) {
                std::vector<GeoPoint> path = wireRunPath(*run);
                if (!path.empty() && distanceMeters(path[0].lat, path[0].lon, head->lat, head->lon) < kCarryMeters) {
                    path[0] = at;
                    setWireRunPath(context, run, path);
                }
            }
    context.modify(site_, [&](Site& s) {
        s.headEndLat = at.lat;
        s.headEndLon = at.lon;
    });
    saveAndRecompute();
    emit changed();
}

namespace {

// Gives null when the query fails as well as when the site has no run with this id.
Live<WireRun> runNamed(ModelContext& context, const QUuid& siteID, const QUuid& runID)
{
    if (auto runs = wireRunsOf(context, siteID))
        for (const auto& run : *runs)
            if (run->id == runID)
                return run;
    return nullptr;
}

} // namespace

void CoveragePageModel::onMoveVertex(const QUuid& runID, int index, GeoPoint at)
{
    ModelContext& context = host_.context();
    const Live<WireRun> run = runNamed(context, site_->id, runID);
    if (!run)
        return;
    std::vector<GeoPoint> path = wireRunPath(*run);
    // Checked before the checkpoint, so an index that no longer fits the path leaves no undo step
    // behind.
    if (index < 0 || std::size_t(index) >= path.size())
        return;
    history_->checkpoint("Move Corner");
    path[std::size_t(index)] = at;
    setWireRunPath(context, run, path);
    saveAndRecompute();
    emit changed();
}

void CoveragePageModel::onInsertVertex(const QUuid& runID, int index, GeoPoint at)
{
    ModelContext& context = host_.context();
    const Live<WireRun> run = runNamed(context, site_->id, runID);
    if (!run)
        return;
    std::vector<GeoPoint> path = wireRunPath(*run);
    if (index < 0 || std::size_t(index) + 1 > path.size())
        return;
    history_->checkpoint("Add Corner");
    // The index names the corner before the new one. In a path of three corners, index 0 puts the
    // new corner at position 1, between the old first and second.
    path.insert(path.begin() + index + 1, at);
    setWireRunPath(context, run, path);
    saveAndRecompute();
    emit changed();
}

void CoveragePageModel::onAim(const QUuid& hornID, double bearingDeg, bool done)
{
    ModelContext& context = host_.context();
    auto horns = hornsOfPoles(context, poles());
    if (!horns)
        return;
    auto found = std::ranges::find_if(*horns, [&](const Live<Horn>& h) { return h->id == hornID; });
    if (found == horns->end() || !(*found)->pole)
        return;
    const Live<Horn> horn = *found;
    const Live<Pole> pole = poleOf(context, *horn);
    if (!pole)
        return;
    // Grabbing an aim also selects its horn, so the turn keys then act on the horn just dragged.
    if (selection_.horn != horn->id)
        setSelection({selection_.pole, horn->id});
    history_->checkpoint("Aim Horn", uuidKey("aim-", horn->id));
    // Streets are considered only at the drop and only with the setting on; until then the horn
    // follows the pointer in rounded degrees, without jumping from street to street.
    const double aim = done && snapAim() ? snapAimToStreet(site_->streets, pole->lat, pole->lon, bearingDeg)
                                         : roundHalfAway(bearingDeg);
    context.modify(horn, [&](Horn& h) { h.aimDeg = aim; });
    if (done)
        host_.save();
    dragging_ = !done;
    recomputeForDrag(done);
    if (done)
        emit changed();
    else
        emit dragMoved();
}

// ---- hover -------------------------------------------------------------------------------------

void CoveragePageModel::onHover(std::optional<GeoPoint> at, std::optional<QPointF> viewPoint)
{
    const bool drawing = tool_ == MapTool::wire || tool_ == MapTool::measure;
    // Other tools leave cursor_ as it is, since only an unfinished line uses it.
    if (drawing)
        cursor_ = at;
    hoverPoint_ = viewPoint;
    if (drawing && !draft_.empty() && !measured_) {
        // The line to the pointer and the placing bar's length follow the pointer.
        hover_ = at ? std::optional(groupedNumberText(draftLengthFeet()) + QStringLiteral(" ft")) : std::nullopt;
        emit changed();
        return;
    }
    hover_.reset();
    // Off the map, or where the session has no sample, the hover text stays empty; the signal
    // still goes out so that an old text disappears.
    if (at)
        if (auto sample = session_->levelAt(at->lat, at->lon)) {
            QString text;
            if (sample->isBuilding)
                text = QStringLiteral("Inside building");
            else
                text =
                    QString::fromStdString(fmt::format("{:.0f} dB  ({:+.0f} vs crowd)", roundHalfAway(sample->levelDB),
                                                       roundHalfAway(sample->aboveAmbientDB)));
            if (sample->hornLabel)
                text += QStringLiteral("  · mostly ") + QString::fromStdString(*sample->hornLabel);
            if (sample->isStreet)
                text += QStringLiteral("  · street");
            hover_ = text;
        }
    emit hoverChanged();
}

// ---- wire runs, measuring ----------------------------------------------------------------------

void CoveragePageModel::finishWireRunFromDraft()
{
    Live<Pole> endPole;
    // Used when a run is finished by a double click, the enter key or the placing bar, where no
    // pole was named. The first pole in list order that is close enough is taken, not the nearest.
    if (!draft_.empty())
        for (const auto& pole : poles())
            if (distanceMeters(pole->lat, pole->lon, draft_.back().lat, draft_.back().lon) <= kEndPoleMeters) {
                endPole = pole;
                break;
            }
    finishWireRun(endPole);
}

void CoveragePageModel::finishWireRun(Live<Pole> endPole)
{
    // One point makes no run. Leaving before the checkpoint keeps an empty step out of the undo
    // history.
    if (draft_.size() < 2) {
        draft_.clear();
        setTool(MapTool::select);
        emit changed();
        return;
    }
    ModelContext& context = host_.context();
    auto runs = wireRunsOf(context, site_->id);
    // Counted before the insert, so on a site with two runs the fallback name is "Wire run 3".
    const std::size_t n = runs ? runs->size() : 0;
    history_->checkpoint("Add Wire Run");
    std::optional<std::string> zone;
    // The run takes the zone of the first horn on its end pole. Without an end pole, or with one
    // that has no horns, the numbered name below is used.
    if (endPole)
        if (auto horns = hornsOf(context, endPole->id); horns && !horns->empty())
            zone = horns->front()->zoneLabel;
    if (!zone)
        zone = "Wire run " + std::to_string(n + 1);
    WireRun run = makeWireRun(QUuid::createUuid(), zone, draft_, 14, 25);
    // A run is marked future only when it ends at a pole marked so.
    run.isFuture = endPole && endPole->isFuture;
    const Live<WireRun> live = context.insert(std::move(run));
    context.modify(live, [&](WireRun& r) { r.site = site_->id; });
    saveAndRecompute();
    draft_.clear();
    setTool(MapTool::select);
    emit changed();
}

void CoveragePageModel::cancelDrawing()
{
    draft_.clear();
    measured_ = false;
    setTool(MapTool::select);
    emit changed();
}

void CoveragePageModel::finishPlacing()
{
    if (tool_ == MapTool::measure) {
        // With fewer than two points there is nothing to measure yet, so the measurement stays
        // open.
        measured_ = draft_.size() > 1;
        emit changed();
        return;
    }
    finishWireRunFromDraft();
}

void CoveragePageModel::cancelPlacing()
{
    cancelDrawing();
}

// ---- keys, duplicate, delete -------------------------------------------------------------------

bool CoveragePageModel::onKey(MapKey key)
{
    // The result says whether the planner used the key. Enter, for example, gives false unless a
    // wire run or measurement has at least two points.
    switch (key.kind) {
    case MapKey::Kind::deleteKey:
        return deleteSelected();
    case MapKey::Kind::enter:
        if ((tool_ == MapTool::wire || tool_ == MapTool::measure) && draft_.size() >= 2) {
            if (tool_ == MapTool::wire)
                finishWireRunFromDraft();
            else {
                measured_ = true;
                emit changed();
            }
            return true;
        }
        return false;
    case MapKey::Kind::measure:
        if (tool_ != MapTool::select && tool_ != MapTool::measure)
            return false;
        setTool(MapTool::measure);
        // setTool does nothing when measuring is already the tool, so the draft is cleared here to
        // let a second press start over.
        draft_.clear();
        measured_ = false;
        emit changed();
        return true;
    case MapKey::Kind::escape:
        switch (tool_) {
        case MapTool::wire: {
            // Escape takes back one corner at a time. With a head-end the draft's first point was
            // added by wireClick, so head-end, A, B becomes head-end, A, and the next press
            // cancels instead of leaving a line of the head-end alone. Without one, the last
            // remaining point cancels.
            const std::size_t keep = siteHeadEnd(*site_) ? 2 : 1;
            if (draft_.size() > keep) {
                draft_.pop_back();
                emit changed();
            } else
                cancelDrawing();
            return true;
        }
        case MapTool::measure:
            // A finished measurement is dropped as a whole; an open one loses its last point until
            // one is left, and the next press returns to the select tool.
            if (!measured_ && draft_.size() > 1) {
                draft_.pop_back();
                emit changed();
            } else
                cancelDrawing();
            return true;
        case MapTool::pole:
        case MapTool::pole2:
        case MapTool::headEnd:
            cancelDrawing();
            return true;
        case MapTool::select:
            // With nothing selected the key is reported as unused.
            if (!selection_.pole)
                return false;
            setSelection({});
            return true;
        }
        return false;
    case MapKey::Kind::turn: {
        if (!selection_.horn)
            return false;
        auto horns = hornsOfPoles(host_.context(), poles());
        if (!horns)
            return false;
        auto found = std::ranges::find_if(*horns, [&](const Live<Horn>& h) { return h->id == selection_.horn; });
        if (found == horns->end())
            return false;
        const Live<Horn> horn = *found;
        history_->checkpoint("Aim Horn", uuidKey("aim-", horn->id));
        // The added 360 keeps the sum positive, since fmod keeps the sign of its first argument: 5
        // turned by -15 gives fmod(350, 360) = 350, and 350 turned by 15 gives fmod(725, 360) = 5.
        host_.context().modify(horn, [&](Horn& h) { h.aimDeg = std::fmod(h.aimDeg + key.degrees + 360, 360); });
        saveAndRecompute();
        emit changed();
        return true;
    }
    }
    return false;
}

void CoveragePageModel::duplicate()
{
    const Live<Pole> pole = selectedPole();
    if (!pole)
        return;
    history_->checkpoint("Duplicate Pole");
    const Live<Pole> copy = duplicatePole(host_.context(), site_, pole);
    saveAndRecompute();
    if (copy) {
        const LiveList<Horn> horns = hornsInLabelOrder(host_.context(), copy->id);
        setSelection({copy->id, horns.empty() ? std::nullopt : std::optional(horns.front()->id)});
    }
    emit changed();
}

bool CoveragePageModel::deleteSelected()
{
    const Live<Pole> pole = selectedPole();
    if (!pole)
        return false;
    ModelContext& context = host_.context();
    Live<Horn> horn;
    // The selected horn goes first. If it is not found on the pole, or none is selected, the pole
    // itself is deleted below.
    if (selection_.horn)
        if (auto horns = hornsOf(context, pole->id))
            for (const auto& h : *horns)
                if (h->id == *selection_.horn)
                    horn = h;
    if (horn) {
        history_->checkpoint("Delete Horn");
        std::optional<QUuid> selected = selection_.horn;
        deleteHorn(context, horn, selected);
        selection_.horn = selected;
        saveAndRecompute();
        emit changed();
        return true;
    }
    // The selection is cleared before the pole goes, so listeners are not left with a selection
    // that names a deleted pole.
    setSelection({});
    history_->checkpoint("Delete Pole");
    (void)deletePole(context, pole);
    saveAndRecompute();
    emit changed();
    return true;
}

// ---- growing the map ---------------------------------------------------------------------------

void CoveragePageModel::growToFit()
{
    switch (fitToLayout(host_.context(), site_)) {
    case FitOutcome::nothingToFit:
        return;
    case FitOutcome::tooLarge:
        host_.showToast(QStringLiteral("Can't grow the map to fit: some points are too far away. Move or delete the "
                                       "far-off poles or runs first."));
        return;
    case FitOutcome::fitted:
        break;
    }
    // A second grow may start before the first fetch is back; the count keeps fitting() true until
    // the last one returns.
    ++growsRunning_;
    growStep_.reset();
    session_->reload();
    emit changed();

    const GeoFrame frame = siteGeoFrame(*site_);
    // The page owns its running fetchers through pointers, so this reference stays valid when a
    // second grow makes the vector reallocate.
    auto& fetcher = *fetchers_.emplace_back(std::make_unique<OSMImport::Fetcher>(
        host_.mapData(), host_.executor(), host_.runner(), host_.mapDataEndpoint()));
    OSMImport::Fetcher* running = &fetcher;
    fetcher.fetch(
        frame,
        [this](const OSMImport::Progress& report) {
            growStep_ = MapBuildProgress::from(report);
            emit changed();
        },
        [this, frame, running](std::expected<OSMImport::Result, OSMImport::FetchFailure> outcome) {
            // The data belongs to the frame it was fetched for: a map grown or moved meanwhile
            // keeps what it has.
            if (outcome && siteGeoFrame(*site_) == frame)
                host_.context().modify(site_, [&](Site& s) {
                    s.buildings = outcome->buildings;
                    s.streets = outcome->streets;
                    s.mapFetchedAt = host_.clock().now();
                });
            // Reached after a failed fetch too: the old buildings and streets stay, and the count
            // still goes down so that the button does not remain busy.
            host_.save();
            session_->reload();
            --growsRunning_;
            growStep_.reset();
            emit changed();
            // The fetcher is still on the stack; let it go afterwards.
            host_.executor().post([this, alive = std::weak_ptr<bool>(alive_), running] {
                if (alive.lock())
                    std::erase_if(fetchers_, [&](const auto& f) { return f.get() == running; });
            });
        });
}

} // namespace orvane

#include "Orvane/coverage/engine/CoverageSession.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <fmt/format.h>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {
namespace {

// A coarse estimate works out every this many rows.
constexpr int kCoarseRowStep = 3;

// Estimates of a session made without a runner for them: at once, where asked.
BackgroundRunner& inlineEstimates()
{
    static InlineRunner runner;
    return runner;
}

LiveList<Pole> polesInOrder(ModelContext& context, const Site& site)
{
    auto poles = sortedPoles(context, site);
    return poles ? std::move(*poles) : LiveList<Pole>{};
}

} // namespace

std::string poleEngineKey(const Pole& pole)
{
    return fmt::format("{}|{}|{}|{}", json::uuidText(pole.id), pole.lat, pole.lon, pole.heightFt);
}

CoverageSession::CoverageSession(ModelContext& context, Live<Site> site, BackgroundRunner& shadowTasks, QObject* parent)
    : CoverageSession(context, std::move(site), shadowTasks, inlineEstimates(), parent)
{
}

CoverageSession::CoverageSession(ModelContext& context, Live<Site> site, BackgroundRunner& shadowTasks,
                                 BackgroundRunner& estimates, QObject* parent)
    : QObject(parent),
      context_(context),
      site_(std::move(site)),
      shadowTasks_(shadowTasks),
      estimates_(estimates),
      outlines_(std::make_shared<const std::vector<Outline>>())
{
    frame_ = siteGeoFrame(*site_);
    reload();
}

CoverageSession::~CoverageSession() = default;

void CoverageSession::reload()
{
    ++generation_;
    frame_ = siteGeoFrame(*site_);
    shadows_.clear();
    engine_.reset();
    engineKey_.clear();
    shown_.reset();
    auto grid = coverageGridOf(frame_);
    if (!grid) {
        gridProblem_ = grid.error();
        grid_ = CoverageGrid{0, 0, frame_.cellMeters};
        outlines_ = std::make_shared<const std::vector<Outline>>();
        buildingMask_.clear();
        streetMask_.clear();
    } else {
        gridProblem_.clear();
        grid_ = *grid;
        outlines_ = std::make_shared<const std::vector<Outline>>(GeoJSON::buildingOutlines(site_->buildings, frame_));
        buildingMask_ = rasterizePolygons(*outlines_, grid_.width, grid_.height, grid_.cellMeters);
        streetMask_ = GeoJSON::rasterizeStreets(site_->streets, frame_);
    }
    recompute();
}

LiveList<Pole> CoverageSession::scheduleShadows()
{
    LiveList<Pole> poles = polesInOrder(context_, *site_);
    scheduleShadows(poles);
    return poles;
}

void CoverageSession::scheduleShadows(const LiveList<Pole>& poles)
{
    for (const Live<Pole>& pole : poles) {
        const auto it = shadows_.find(pole->id);
        if ((it != shadows_.end() && it->second.first == ShadowKey{pole->lat, pole->lon}) ||
            pendingShadows_.contains(pole->id))
            continue;
        pendingShadows_.insert(pole->id);
        emit pendingShadowsChanged();
        const FramePoint position = frame_.point(pole->lat, pole->lon);
        QPointer<CoverageSession> weak(this);
        shadowTasks_.start([weak, outlines = outlines_, grid = grid_, position, id = pole->id, lat = pole->lat,
                            lon = pole->lon, generation = generation_]() -> MainContinuation {
            CellMask mask = buildingShadowMask(*outlines, grid.width, grid.height, position, grid.cellMeters);
            return [weak, id, lat, lon, generation, mask = std::move(mask)]() mutable {
                if (CoverageSession* session = weak.data())
                    session->storeShadow(id, std::move(mask), lat, lon, generation);
            };
        });
    }
}

CoverageSession::EstimateJob CoverageSession::prepareEstimate(Detail detail, std::vector<Live<Horn>>& horns)
{
    const LiveList<Pole> poles = scheduleShadows();
    EstimateJob job;
    job.sequence = nextSequence_++;
    job.generation = generation_;
    job.detail = detail;
    job.grid = grid_;

    // Only poles whose shadow for their current position is known take part.
    LiveList<Pole> ready;
    for (const Live<Pole>& pole : poles) {
        const auto it = shadows_.find(pole->id);
        if (it != shadows_.end() && it->second.first == ShadowKey{pole->lat, pole->lon}) {
            ready.push_back(pole);
            job.key.push_back(poleEngineKey(*pole));
        }
    }
    if (engine_ && job.key == engineKey_) {
        job.engine = engine_;
    } else {
        for (const Live<Pole>& pole : ready) {
            const FramePoint p = frame_.point(pole->lat, pole->lon);
            job.poles.push_back(CoveragePole{p.x, p.y, pole->heightFt * 0.3048});
            job.shadows.push_back(shadows_.at(pole->id).second);
        }
        std::vector<GeoPoint> positions;
        for (const Live<Pole>& pole : poles)
            positions.push_back(GeoPoint{pole->lat, pole->lon});
        job.buildingMask = buildingMask_;
        job.streetsNear = streetsNearLayout(streetMask_, frame_, positions);
    }

    std::map<QUuid, int> index;
    for (std::size_t i = 0; i < ready.size(); ++i)
        index.emplace(ready[i]->id, int(i));
    horns.clear();
    if (auto all = coverageHorns(context_, *site_)) {
        for (auto& [horn, coverage] : *all) {
            if (!horn->pole)
                continue;
            const auto found = index.find(*horn->pole);
            if (found == index.end())
                continue;
            coverage.pole = found->second;
            job.horns.push_back(coverage);
            horns.push_back(horn);
        }
    }
    job.inputs = siteEngineInputs(*site_);
    job.ambientDB = site_->ambientDB;
    return job;
}

CoverageSession::EstimateOutcome CoverageSession::runEstimate(const EstimateJob& job, const CoverageEngine* reuse)
{
    EstimateOutcome out;
    out.engine = job.engine;
    if (!out.engine)
        out.engine = std::make_shared<CoverageEngine>(job.grid, job.poles, job.buildingMask, job.streetsNear,
                                                      job.shadows, reuse);
    const EngineInputs& in = job.inputs;
    out.result = out.engine->estimate(job.horns, in.ambientDB, in.buildingLossDB, in.sensitivityOffsetDB,
                                      in.listenerHeightMeters, job.detail == Detail::coarse ? kCoarseRowStep : 1,
                                      job.abandoned.get());
    if (job.abandoned->load())
        return out; // dropped unseen: no heat map for it
    out.heatmap = heatmapImage(out.result.levels, job.grid.width, job.grid.height, out.engine->buildingMask(),
                               out.result.loadW, job.grid.cellMeters, job.ambientDB);
    return out;
}

CoverageSession::ShownInputs CoverageSession::inputsOf(const EstimateJob& job)
{
    return ShownInputs{job.generation, job.detail, job.key, job.horns, job.inputs, job.ambientDB};
}

void CoverageSession::adopt(const EstimateJob& job, EstimateOutcome outcome, std::vector<Live<Horn>> horns)
{
    engine_ = std::move(outcome.engine);
    engineKey_ = job.key;
    horns_ = std::move(horns);
    shownSequence_ = job.sequence;
    shown_ = inputsOf(job);
    publish(std::move(outcome.result), std::move(outcome.heatmap));
}

void CoverageSession::recompute()
{
    if (!gridProblem_.empty()) {
        horns_.clear();
        shown_.reset();
        shownSequence_ = nextSequence_++;
        publish(std::nullopt, std::nullopt);
        return;
    }
    std::vector<Live<Horn>> horns;
    const EstimateJob job = prepareEstimate(Detail::full, horns);
    adopt(job, runEstimate(job, engine_.get()), std::move(horns));
}

void CoverageSession::recomputeInBackground(Detail detail)
{
    requestEstimate({detail, /*coarseWhileShadowsPending=*/true});
}

void CoverageSession::requestEstimate(Request request)
{
    if (!gridProblem_.empty()) {
        recompute();
        return;
    }
    if (estimateRunning_) {
        // Asked for again when the running one is back; the shadows meanwhile at once.
        estimateWaiting_ = request;
        scheduleShadows();
        // A coarse picture still being worked out is no longer worth waiting for once the full
        // one can start: with a new shadow, or with none on its way.
        const bool fullNext =
            request.detail == Detail::full && (!request.coarseWhileShadowsPending || pendingShadows_.empty());
        if (fullNext && runningDetail_ == Detail::coarse && runningAbandoned_)
            runningAbandoned_->store(true);
        return;
    }
    startEstimate(request);
    if (estimateRunning_)
        emit estimatingChanged();
}

void CoverageSession::startEstimate(Request request)
{
    auto horns = std::make_shared<std::vector<Live<Horn>>>();
    EstimateJob prepared = prepareEstimate(request.detail, *horns);
    if (request.coarseWhileShadowsPending && !pendingShadows_.empty())
        prepared.detail = Detail::coarse;
    auto job = std::make_shared<const EstimateJob>(std::move(prepared));
    // The result shown answers this already (a full one answers a coarse request as well).
    if (shown_) {
        ShownInputs asked = inputsOf(*job);
        if (asked == *shown_)
            return;
        asked.detail = Detail::full;
        if (job->detail == Detail::coarse && asked == *shown_)
            return;
    }
    estimateRunning_ = true;
    runningDetail_ = job->detail;
    runningAbandoned_ = job->abandoned;
    QPointer<CoverageSession> weak(this);
    // The horns stay on the main thread: the store's objects are let go only there.
    estimates_.start([weak, job, reuse = engine_, horns]() -> MainContinuation {
        auto outcome = std::make_shared<EstimateOutcome>(runEstimate(*job, reuse.get()));
        return [weak, job, outcome, horns] {
            CoverageSession* session = weak.data();
            if (!session)
                return;
            session->estimateRunning_ = false;
            session->runningAbandoned_.reset();
            // Not when it was stopped, an estimate asked for later is shown already, or the map
            // data was read again meanwhile.
            if (!job->abandoned->load() && job->generation == session->generation_ &&
                job->sequence > session->shownSequence_)
                session->adopt(*job, std::move(*outcome), std::move(*horns));
            if (auto waiting = std::exchange(session->estimateWaiting_, std::nullopt))
                session->startEstimate(*waiting);
            if (!session->estimateRunning_)
                emit session->estimatingChanged();
        };
    });
}

void CoverageSession::publish(std::optional<CoverageResult> result, std::optional<HeatmapImage> heatmap)
{
    result_ = std::move(result);
    emit resultChanged();
    heatmap_ = std::move(heatmap);
    emit heatmapChanged();
}

void CoverageSession::storeShadow(const QUuid& poleID, CellMask mask, double lat, double lon, std::uint64_t generation)
{
    if (!context_.contains(site_.get()))
        return;
    if (pendingShadows_.erase(poleID) > 0)
        emit pendingShadowsChanged();
    // A mask made before the last reload, or for a grid of another size, never reaches the engine.
    const bool fits = generation == generation_ && mask.size() == cellsOf(grid_);
    const LiveList<Pole> poles = polesInOrder(context_, *site_);
    bool stored = false;
    if (fits) {
        for (const Live<Pole>& pole : poles) {
            if (pole->id == poleID && pole->lat == lat && pole->lon == lon) {
                shadows_[poleID] = {ShadowKey{lat, lon}, std::make_shared<const CellMask>(std::move(mask))};
                stored = true;
                break;
            }
        }
    }
    // A dropped mask changes no estimate: the pole only needs a shadow for where it is now. Once
    // none is on its way any more, the full picture is due (an estimate made meanwhile was coarse).
    if (stored) {
        requestEstimate({Detail::full, /*coarseWhileShadowsPending=*/false});
        return;
    }
    scheduleShadows(poles);
    if (pendingShadows_.empty())
        requestEstimate({Detail::full, /*coarseWhileShadowsPending=*/false});
}

std::optional<CoverageSession::Reading> CoverageSession::levelAt(double lat, double lon) const
{
    if (!result_)
        return std::nullopt;
    const FramePoint p = frame_.point(lat, lon);
    const double col = std::trunc(p.x / grid_.cellMeters);
    const double row = std::trunc(p.y / grid_.cellMeters);
    if (!(col >= 0 && row >= 0 && col < grid_.width && row < grid_.height))
        return std::nullopt;
    const std::size_t i = std::size_t(row) * std::size_t(grid_.width) + std::size_t(col);
    if (i >= result_->levels.size())
        return std::nullopt;
    Reading reading;
    reading.levelDB = result_->levels[i];
    reading.aboveAmbientDB = reading.levelDB - site_->ambientDB;
    const int d = i < result_->dominant.size() ? result_->dominant[i] : -1;
    if (d >= 0 && std::size_t(d) < horns_.size())
        reading.hornLabel = horns_[std::size_t(d)]->label;
    reading.isStreet = i < streetMask_.size() && streetMask_[i] != 0;
    reading.isBuilding = i < buildingMask_.size() && buildingMask_[i] != 0;
    return reading;
}

int CoverageSession::outsideCount() const
{
    int count = 0;
    auto outside = [&](double lat, double lon) {
        const FramePoint p = frame_.point(lat, lon);
        return !frame_.contains(p.x, p.y);
    };
    if (auto poles = polesOf(context_, site_->id)) {
        for (const Live<Pole>& pole : *poles)
            count += outside(pole->lat, pole->lon) ? 1 : 0;
    }
    if (const auto headEnd = siteHeadEnd(*site_); headEnd && outside(headEnd->lat, headEnd->lon))
        ++count;
    if (auto runs = wireRunsOf(context_, site_->id)) {
        for (const Live<WireRun>& run : *runs) {
            const auto path = wireRunPath(*run);
            if (std::any_of(path.begin(), path.end(), [&](const GeoPoint& p) { return outside(p.lat, p.lon); }))
                ++count;
        }
    }
    return count;
}

std::optional<HeatmapImage> CoverageSession::heatmapImage(const std::vector<float>& levels, int width, int height,
                                                          const CellMask& buildingMask, double loadW, double cellMeters,
                                                          double ambientDB)
{
    if (!(loadW > 0) || width <= 0 || height <= 0)
        return std::nullopt;
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    if (levels.size() != cells)
        return std::nullopt;
    const bool buildings = buildingMask.size() == cells;
    HeatmapImage image{width, height, std::vector<std::uint8_t>(cells * 4, 0)};
    const auto& colors = coverageBandColors();
    const double fadeCells = std::max(30.0 / cellMeters, 1.0);
    for (std::size_t i = 0; i < cells; ++i) {
        if (buildings && buildingMask[i] != 0)
            continue;
        const BandColor c = colors[std::size_t(classifyCoverage(levels[i], ambientDB))];
        const int col = int(i % std::size_t(width));
        const int row = int(i / std::size_t(width));
        const int e = std::min({col, width - 1 - col, row, height - 1 - row});
        const double fade = std::min((e + 0.5) / fadeCells, 1.0);
        const int a = int(std::round(c.a * fade));
        std::uint8_t* px = image.rgba.data() + i * 4;
        px[0] = std::uint8_t(c.r * a / 255);
        px[1] = std::uint8_t(c.g * a / 255);
        px[2] = std::uint8_t(c.b * a / 255);
        px[3] = std::uint8_t(a);
    }
    return image;
}

} // namespace orvane

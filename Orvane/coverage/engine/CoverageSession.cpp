#include "Orvane/coverage/engine/CoverageSession.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/CoverageDerived.h"

#include <fmt/format.h>

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

std::size_t cellsOf(const CoverageGrid& grid)
{
    if (grid.width <= 0 || grid.height <= 0)
        return 0;
    return std::size_t(grid.width) * std::size_t(grid.height);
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
    : QObject(parent),
      context_(context),
      site_(std::move(site)),
      shadowTasks_(shadowTasks),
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

void CoverageSession::recompute()
{
    if (!gridProblem_.empty()) {
        horns_.clear();
        publish(std::nullopt, std::nullopt);
        return;
    }
    const LiveList<Pole> poles = polesInOrder(context_, *site_);
    const std::size_t cells = cellsOf(grid_);

    auto current = [&](const Pole& pole) {
        const auto it = shadows_.find(pole.id);
        return it != shadows_.end() && it->second.first == ShadowKey{pole.lat, pole.lon};
    };

    // Shadows still missing for the poles' current positions.
    for (const Live<Pole>& pole : poles) {
        if (current(*pole) || pendingShadows_.contains(pole->id))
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

    LiveList<Pole> ready;
    std::vector<std::string> key;
    for (const Live<Pole>& pole : poles) {
        if (current(*pole)) {
            ready.push_back(pole);
            key.push_back(poleEngineKey(*pole));
        }
    }

    if (!engine_ || key != engineKey_) {
        std::vector<CoveragePole> enginePoles;
        std::vector<SharedMask> shadows;
        for (const Live<Pole>& pole : ready) {
            const FramePoint p = frame_.point(pole->lat, pole->lon);
            enginePoles.push_back(CoveragePole{p.x, p.y, pole->heightFt * 0.3048});
            shadows.push_back(shadows_.at(pole->id).second);
        }
        std::vector<GeoPoint> positions;
        for (const Live<Pole>& pole : poles)
            positions.push_back(GeoPoint{pole->lat, pole->lon});
        const CellMask near = streetsNearLayout(streetMask_, frame_, positions);
        engine_ = std::make_unique<CoverageEngine>(grid_, std::move(enginePoles), buildingMask_, near,
                                                   std::move(shadows), engine_.get());
        engineKey_ = std::move(key);
    }

    std::map<QUuid, int> index;
    for (std::size_t i = 0; i < ready.size(); ++i)
        index.emplace(ready[i]->id, int(i));
    std::vector<CoverageHorn> kept;
    horns_.clear();
    auto all = coverageHorns(context_, *site_);
    if (all) {
        for (auto& [horn, coverage] : *all) {
            if (!horn->pole)
                continue;
            const auto found = index.find(*horn->pole);
            if (found == index.end())
                continue;
            coverage.pole = found->second;
            kept.push_back(coverage);
            horns_.push_back(horn);
        }
    }

    const EngineInputs inputs = siteEngineInputs(*site_);
    CoverageResult result = engine_->estimate(kept, inputs.ambientDB, inputs.buildingLossDB, inputs.sensitivityOffsetDB,
                                              inputs.listenerHeightMeters);
    auto heat = heatmapImage(result.levels, grid_.width, grid_.height, buildingMask_, result.loadW, grid_.cellMeters,
                             site_->ambientDB);
    (void)cells;
    publish(std::move(result), std::move(heat));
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
    if (fits) {
        for (const Live<Pole>& pole : polesInOrder(context_, *site_)) {
            if (pole->id == poleID && pole->lat == lat && pole->lon == lon) {
                shadows_[poleID] = {ShadowKey{lat, lon}, std::make_shared<const CellMask>(std::move(mask))};
                break;
            }
        }
    }
    recompute();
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

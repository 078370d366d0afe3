#pragma once
// The live coverage of the site open in the planner: its frame and masks, a cache of building
// shadows per pole (worked out in the background), the engine, and the published result and
// heat map. Everything runs on the main thread except the shadow tasks, whose masks come back
// through a weak reference and are dropped when they belong to an earlier load of the map data
// or no longer to the pole's position.

#include "Orvane/base/Async.h"
#include "Orvane/coverage/engine/BuildingMasks.h"
#include "Orvane/coverage/engine/CoverageEngine.h"
#include "Orvane/coverage/engine/CoverageHorns.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {

// Red, green, blue, alpha bytes per pixel, alpha premultiplied, rows from the north edge.
struct HeatmapImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    bool operator==(const HeatmapImage&) const = default;
};

class CoverageSession final : public QObject {
    Q_OBJECT
public:
    struct ShadowKey {
        double lat = 0;
        double lon = 0;
        bool operator==(const ShadowKey&) const = default;
    };
    struct Reading {
        double levelDB = 0;
        double aboveAmbientDB = 0;
        std::optional<std::string> hornLabel;
        bool isStreet = false;
        bool isBuilding = false;
        bool operator==(const Reading&) const = default;
    };

    // Loads the site's map data and starts the first estimate (and the shadow tasks).
    CoverageSession(ModelContext& context, Live<Site> site, BackgroundRunner& shadowTasks, QObject* parent = nullptr);
    ~CoverageSession() override;

    // After the map data or the map's centre or extent changed: re-reads it, empties the shadow
    // cache, drops the engine, recomputes. Shadows still being worked out deliver to nobody.
    void reload();
    // After any edit of the layout or the site's coverage settings.
    void recompute();

    std::optional<Reading> levelAt(double lat, double lon) const;
    // Poles, the head-end and wire runs (each run once) lying outside the frame.
    int outsideCount() const;

    static std::optional<HeatmapImage> heatmapImage(const std::vector<float>& levels, int width, int height,
                                                    const CellMask& buildingMask, double loadW, double cellMeters,
                                                    double ambientDB);

    const std::optional<CoverageResult>& result() const { return result_; }
    const std::optional<HeatmapImage>& heatmap() const { return heatmap_; }
    const std::set<QUuid>& pendingShadows() const { return pendingShadows_; }
    // Empty, or why this map gets no estimate (a frame too large for the grid).
    const std::string& gridProblem() const { return gridProblem_; }

    const GeoFrame& frame() const { return frame_; }
    const CoverageGrid& grid() const { return grid_; }
    const std::vector<Outline>& outlines() const { return *outlines_; }
    const CellMask& buildingMask() const { return buildingMask_; }
    const CellMask& streetMask() const { return streetMask_; }
    const std::vector<Live<Horn>>& horns() const { return horns_; }
    const CoverageEngine* engine() const { return engine_.get(); }
    bool hasShadow(const QUuid& poleID) const { return shadows_.contains(poleID); }

signals:
    void resultChanged();
    void heatmapChanged();
    void pendingShadowsChanged();

private:
    void storeShadow(const QUuid& poleID, CellMask mask, double lat, double lon, std::uint64_t generation);
    void publish(std::optional<CoverageResult> result, std::optional<HeatmapImage> heatmap);

    ModelContext& context_;
    Live<Site> site_;
    BackgroundRunner& shadowTasks_;
    GeoFrame frame_;
    CoverageGrid grid_;
    std::string gridProblem_;
    std::shared_ptr<const std::vector<Outline>> outlines_;
    CellMask buildingMask_;
    CellMask streetMask_;
    std::optional<CoverageResult> result_;
    std::optional<HeatmapImage> heatmap_;
    std::set<QUuid> pendingShadows_;
    std::vector<Live<Horn>> horns_;
    std::map<QUuid, std::pair<ShadowKey, SharedMask>> shadows_;
    std::unique_ptr<CoverageEngine> engine_;
    std::vector<std::string> engineKey_;
    std::uint64_t generation_ = 0;
};

// The text that tells poles apart for the engine: id, position and height.
std::string poleEngineKey(const Pole& pole);

} // namespace orvane

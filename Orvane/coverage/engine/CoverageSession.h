#pragma once
// The live coverage of the site open in the planner: its frame and masks, a cache of building
// shadows per pole (worked out in the background), the engine, and the published result and
// heat map. Everything runs on the main thread except the shadow tasks and the estimates asked
// for in the background, whose answers come back through a weak reference and are dropped when
// they belong to an earlier load of the map data, no longer to the pole's position, or to an
// estimate older than the one already shown.

#include "Orvane/base/Async.h"
#include "Orvane/coverage/engine/BuildingMasks.h"
#include "Orvane/coverage/engine/CoverageEngine.h"
#include "Orvane/coverage/engine/CoverageHorns.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <QObject>
#include <QUuid>

#include <atomic>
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

    // Loads the site's map data and starts the first estimate (and the shadow tasks). The
    // estimates asked for in the background run on `estimates`; without it, at once on the
    // calling thread.
    CoverageSession(ModelContext& context, Live<Site> site, BackgroundRunner& shadowTasks, QObject* parent = nullptr);
    CoverageSession(ModelContext& context, Live<Site> site, BackgroundRunner& shadowTasks, BackgroundRunner& estimates,
                    QObject* parent = nullptr);
    ~CoverageSession() override;

    // After the map data or the map's centre or extent changed: re-reads it, empties the shadow
    // cache, drops the engine, recomputes. Shadows still being worked out deliver to nobody.
    void reload();
    // After any edit of the layout or the site's coverage settings; the result is published
    // before this returns.
    void recompute();
    // The same with the estimate worked out off the main thread (the building shadows are asked
    // for at once). One estimate runs at a time: a request made meanwhile waits, the newest
    // replacing an older one that waits, and takes the layout as it is when it starts. A coarse
    // estimate works out every third row of cells and repeats it in the two below, for a third
    // of the time, while the hand moves; the full one follows when it rests. While building
    // shadows are on their way these estimates are coarse: each shadow that arrives asks for the
    // full one. An estimate whose inputs equal those of the result shown is not run again. A
    // coarse estimate still running when a shadow arrives, or when the full one is asked for
    // with every shadow known, is stopped and dropped: the full one starts at once.
    enum class Detail { full, coarse };
    void recomputeInBackground(Detail detail = Detail::full);
    // True while a background estimate runs (a request waiting behind it waits for it);
    // estimatingChanged() tells when an estimate starts and when the last one has come back.
    bool estimating() const { return estimateRunning_; }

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
    void estimatingChanged();

private:
    // Everything an estimate needs, copied from the site on the main thread.
    struct EstimateJob {
        std::uint64_t sequence = 0;
        std::uint64_t generation = 0;
        Detail detail = Detail::full;
        CoverageGrid grid;
        std::vector<std::string> key;
        std::shared_ptr<CoverageEngine> engine; // the engine for `key`, when there is one
        // For a new engine: its poles and shadows, the masks and every pole's position.
        std::vector<CoveragePole> poles;
        std::vector<SharedMask> shadows;
        CellMask buildingMask;
        CellMask streetsNear;
        std::vector<CoverageHorn> horns;
        EngineInputs inputs;
        double ambientDB = 0;
        // Set when a newer estimate makes this one pointless (a coarse one before the full).
        std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
        bool operator==(const EstimateJob&) const = delete;
    };
    // What the result shown was worked out from (horns, site values, poles, detail).
    struct ShownInputs {
        std::uint64_t generation = 0;
        Detail detail = Detail::full;
        std::vector<std::string> key;
        std::vector<CoverageHorn> horns;
        EngineInputs inputs;
        double ambientDB = 0;
        bool operator==(const ShownInputs&) const = default;
    };
    struct EstimateOutcome {
        std::shared_ptr<CoverageEngine> engine;
        CoverageResult result;
        std::optional<HeatmapImage> heatmap;
    };
    // Asks for the shadows the poles lack at their current positions; the poles in order.
    LiveList<Pole> scheduleShadows();
    void scheduleShadows(const LiveList<Pole>& poles);
    EstimateJob prepareEstimate(Detail detail, std::vector<Live<Horn>>& horns);
    static ShownInputs inputsOf(const EstimateJob& job);
    // Pure: any thread.
    static EstimateOutcome runEstimate(const EstimateJob& job, const CoverageEngine* reuse);
    void adopt(const EstimateJob& job, EstimateOutcome outcome, std::vector<Live<Horn>> horns);
    struct Request {
        Detail detail = Detail::full;
        bool coarseWhileShadowsPending = false;
    };
    void requestEstimate(Request request);
    void startEstimate(Request request);
    void storeShadow(const QUuid& poleID, CellMask mask, double lat, double lon, std::uint64_t generation);
    void publish(std::optional<CoverageResult> result, std::optional<HeatmapImage> heatmap);

    ModelContext& context_;
    Live<Site> site_;
    BackgroundRunner& shadowTasks_;
    BackgroundRunner& estimates_;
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
    std::shared_ptr<CoverageEngine> engine_;
    std::vector<std::string> engineKey_;
    std::uint64_t generation_ = 0;
    // Estimates are numbered as they are asked for; the one shown is `shownSequence_`.
    std::uint64_t nextSequence_ = 1;
    std::uint64_t shownSequence_ = 0;
    std::optional<ShownInputs> shown_;
    bool estimateRunning_ = false;
    // The running estimate's detail and the flag that stops it.
    Detail runningDetail_ = Detail::full;
    std::shared_ptr<std::atomic<bool>> runningAbandoned_;
    std::optional<Request> estimateWaiting_;
};

// The text that tells poles apart for the engine: id, position and height.
std::string poleEngineKey(const Pole& pole);

} // namespace orvane

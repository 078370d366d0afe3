#pragma once
// The planner page of one venue map: its coverage session and undo history, the tool, the
// points being drawn, the selection, the hover text, the notices, growing the map to fit the
// layout, and every edit the map makes (placing, moving, aiming, drawing, measuring, keys,
// duplicate and delete). Each layout edit is one commit: undo checkpoint, change, save,
// recompute. Main thread.

#include "Orvane/coverage/engine/CoverageHistory.h"
#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/engine/MapDataFetch.h"
#include "Orvane/coverage/model/GeoPoint.h"
#include "Orvane/coverage/ui/CoverageHost.h"
#include "Orvane/coverage/ui/CoverageSelection.h"
#include "Orvane/coverage/ui/MapBuildProgress.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class UndoManager;

// The undoable-edit runner handed to the inspector, the pole card and the settings panel.
using CoverageEdit = std::function<void(const std::string& name, const std::optional<std::string>& key,
                                        const std::function<void()>& change)>;

inline constexpr const char* kSnapAimKey = "coverageSnapAim";
inline constexpr const char* kShowPanelKey = "coverageShowPanel";

class CoveragePageModel final : public QObject {
    Q_OBJECT
public:
    CoveragePageModel(CoverageHost& host, Live<Site> site, QObject* parent = nullptr);
    ~CoveragePageModel() override;

    // ---- lifecycle -----------------------------------------------------------------------------
    // Publishes the file actions and hands the history the window's undo manager.
    void appear(UndoManager* undoManager);
    void disappear();
    void setUndoManager(UndoManager* undoManager);
    // What the five file actions run (the transfers); empty ones do nothing.
    void setFileOperations(CoverageFileActions operations) { fileOperations_ = std::move(operations); }
    CoverageFileActions fileActions();

    // ---- the commit ----------------------------------------------------------------------------
    void commit(const std::string& name, const std::optional<std::string>& key, const std::function<void()>& change);
    CoverageEdit edit();

    // ---- state ---------------------------------------------------------------------------------
    CoverageHost& host() { return host_; }
    const Live<Site>& site() const { return site_; }
    CoverageSession& session() { return *session_; }
    CoverageHistory& history() { return *history_; }
    MapTool tool() const { return tool_; }
    void setTool(MapTool tool);
    const CoverageSelection& selection() const { return selection_; }
    void setSelection(const CoverageSelection& selection);
    Live<Pole> selectedPole();
    const std::vector<GeoPoint>& draft() const { return draft_; }
    const std::optional<GeoPoint>& cursor() const { return cursor_; }
    bool measured() const { return measured_; }
    bool snapAim() const;
    void setSnapAim(bool on);
    bool showInspector() const;
    void setShowInspector(bool on);
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool on);
    bool fitting() const { return growsRunning_ > 0; }
    const std::optional<MapBuildProgress>& growStep() const { return growStep_; }
    const std::optional<QString>& hover() const { return hover_; }
    const std::optional<QPointF>& hoverPoint() const { return hoverPoint_; }
    const std::optional<QUuid>& lastPole() const { return lastPole_; }
    // True between the first step of a pole move or an aim and its drop.
    bool dragging() const { return dragging_; }
    // True while the work order is being drawn and written.
    bool exportingWorkOrder() const { return exportingWorkOrder_; }
    void setExportingWorkOrder(bool on);

    // ---- texts ---------------------------------------------------------------------------------
    double draftLengthFeet() const;
    // "1,234 ft" while a finished measurement is shown.
    std::optional<QString> measureLabel() const;
    // The nothing-to-colour notice, when shown.
    std::optional<QString> nothingToColourNotice();
    // The outside-the-map notice and its button, when shown.
    std::optional<QString> outsideNotice();
    QString outsideButton() const;

    // ---- map handlers --------------------------------------------------------------------------
    void onClickMap(GeoPoint at, bool doubleClick);
    void onSelectPole(const QUuid& poleID);
    void onDeselect();
    void onMovePole(const QUuid& poleID, GeoPoint at, bool done);
    void onMoveHeadEnd(GeoPoint at);
    void onMoveVertex(const QUuid& runID, int index, GeoPoint at);
    void onInsertVertex(const QUuid& runID, int index, GeoPoint at);
    void onAim(const QUuid& hornID, double bearingDeg, bool done);
    void onHover(std::optional<GeoPoint> at, std::optional<QPointF> viewPoint);
    bool onKey(MapKey key);
    void duplicate();
    bool deleteSelected();
    // The placing bar.
    void finishPlacing();
    void cancelPlacing();

    // Re-centres and resizes the map around the layout, then fetches its map data.
    void growToFit();

    // How long the hand rests in a drag before the full estimate follows the coarse ones.
    static constexpr Milliseconds kDragRest{100};

signals:
    // Anything of the page may have changed.
    void changed();
    // A drag moved a pole or turned a horn: the map's drawing changed, the rest follows at the
    // drop.
    void dragMoved();
    // Only the hover text or where it shows.
    void hoverChanged();

private:
    Live<Pole> poleNamed(const QUuid& id);
    LiveList<Pole> poles();
    void measuringClick(GeoPoint at, bool doubleClick);
    void wireClick(GeoPoint at);
    void finishWireRun(Live<Pole> endPole);
    void finishWireRunFromDraft();
    void cancelDrawing();
    void saveAndRecompute();
    // The estimate of a drag step: coarse at once, full when the hand rests or drops.
    void recomputeForDrag(bool done);

    CoverageHost& host_;
    Live<Site> site_;
    std::unique_ptr<CoverageSession> session_;
    std::shared_ptr<CoverageHistory> history_;
    CoverageFileActions fileOperations_;
    bool published_ = false;

    CoverageSelection selection_;
    MapTool tool_ = MapTool::select;
    std::vector<GeoPoint> draft_;
    std::optional<GeoPoint> cursor_;
    bool measured_ = false;
    bool showSettings_ = false;
    int growsRunning_ = 0; // fetches of grown maps not yet back (a second grow may overlap)
    bool exportingWorkOrder_ = false;
    bool dragging_ = false;
    std::optional<MapBuildProgress> growStep_;
    std::optional<QString> hover_;
    std::optional<QPointF> hoverPoint_;
    std::optional<QUuid> lastPole_;

    // The run corners a pole drag carries, chosen where the drag began.
    struct CarriedCorner {
        QUuid run;
        std::size_t index = 0;
    };
    std::optional<QUuid> draggedPole_;
    std::optional<TaskId> dragRest_;
    std::vector<CarriedCorner> carried_;

    std::vector<std::unique_ptr<OSMImport::Fetcher>> fetchers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane

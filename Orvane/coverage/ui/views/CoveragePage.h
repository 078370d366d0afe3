#pragma once
// The planner page of one venue map: the window toolbar's "Venue Maps" menu, the statistics
// strip, the venue map with the tool strip, notices and legend over its top-leading corner, the
// placing bar at the bottom centre, the hover tip, the attribution and the pole card at the
// bottom-trailing corner, and the inspector panel at the side. The map is drawn from the site's
// stored buildings and streets unless a factory makes another. Main thread.

#include "Orvane/coverage/ui/CoveragePageModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace orvane {

class CanvasToolbarView;
class CoverageLegendView;
class CoverageStatsBar;
class HoverTipView;
class InspectorPanel;
class MapNoticeView;
class PlacingBarView;
class PoleCard;
class SettingsPanel;

class CoveragePage final : public QWidget {
    Q_OBJECT
public:
    using MapFactory = std::function<QWidget*(CoveragePageModel&, QWidget* parent)>;
    struct Parts {
        LiveList<Site> sites;
        std::function<void()> onNew;
        std::function<void(const QUuid&)> onPick;
        UndoManager* undoManager = nullptr;
        MapFactory makeMap;
        // Wires the page's file transfers; none leaves them doing nothing.
        std::function<void(CoveragePageModel&)> setUpFiles;
    };
    CoveragePage(CoverageHost& host, Live<Site> site, Parts parts, QWidget* parent = nullptr);
    ~CoveragePage() override;

    CoveragePageModel& model() { return *model_; }
    QWidget* map() const { return map_; }
    InspectorPanel* inspector() const { return inspector_; }
    PoleCard* poleCard() const { return poleCard_; }
    QToolButton* venueMapsButton() const { return venueMaps_; }
    CanvasToolbarView* toolbar() const { return toolbar_; }
    CoverageStatsBar* stats() const { return stats_; }
    PlacingBarView* placingBar() const { return placingBar_; }
    HoverTipView* hoverTip() const { return hoverTip_; }
    SettingsPanel* settingsPanel() const { return settingsPanel_; }
    // "No poles yet…" / "No horns are on…", shown while the estimate has nothing to colour.
    MapNoticeView* colourNotice() const { return colourNotice_; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOverlays();

    void refreshStats();
    // The nothing-to-colour notice follows each published estimate, not only the page's edits.
    void refreshColourNotice();

    CoveragePageModel* model_;
    Parts parts_;
    QToolButton* venueMaps_;
    CoverageStatsBar* stats_;
    QWidget* mapArea_;
    QWidget* map_ = nullptr;
    QWidget* notices_;
    CanvasToolbarView* toolbar_;
    MapNoticeView* colourNotice_;
    MapNoticeView* exportNotice_;
    MapNoticeView* outsideNotice_;
    CoverageLegendView* legend_;
    QLabel* attribution_;
    PlacingBarView* placingBar_;
    HoverTipView* hoverTip_;
    PoleCard* poleCard_ = nullptr;
    InspectorPanel* inspector_ = nullptr;
    SettingsPanel* settingsPanel_ = nullptr;
};

} // namespace orvane

#pragma once
// The planner page of one venue map: the toolbar ("Venue Maps", tools, undo, settings,
// inspector), the venue map with the notices over it, the pole card at the bottom-trailing
// corner and the inspector panel at the side. The map is drawn from the site's stored buildings
// and streets unless a factory makes another. Main thread.

#include "Orvane/coverage/ui/CoveragePageModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class InspectorPanel;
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
    QToolButton* settingsButton() const { return settings_; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placeOverlays();

    CoveragePageModel* model_;
    Parts parts_;
    QWidget* mapArea_;
    QWidget* map_ = nullptr;
    QWidget* notices_;
    QLabel* colourNotice_;
    QLabel* exportNotice_;
    QWidget* outsideNotice_;
    QLabel* outsideText_;
    QPushButton* outsideButton_;
    QLabel* attribution_;
    QWidget* placingBar_;
    QLabel* placingText_;
    QPushButton* placingFinish_;
    QPushButton* placingCancel_;
    QToolButton* duplicate_;
    QToolButton* delete_;
    PoleCard* poleCard_ = nullptr;
    InspectorPanel* inspector_ = nullptr;
    QToolButton* venueMaps_;
    QToolButton* settings_;
    QToolButton* panel_;
    SettingsPanel* settingsPanel_ = nullptr;
};

} // namespace orvane

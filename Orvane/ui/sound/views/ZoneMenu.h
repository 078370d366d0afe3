#pragma once
// A drop-down choosing the zones something plays in: "All Zones", then one toggle per zone. It
// edits its caller's list of zone ids (empty: all zones); choosing every zone means all. Its
// title names the chosen zones. Main thread.

#include "Orvane/ui/kit/Binding.h"

#include <QToolButton>
#include <QUuid>

#include <vector>

class QMenu;

namespace orvane {

class AppModel;

class ZoneMenu : public QToolButton {
    Q_OBJECT
public:
    ZoneMenu(AppModel& app, Binding<std::vector<QUuid>> ids, QWidget* parent = nullptr);
    // The ids changed elsewhere: show them.
    void refresh();
    // The entries as the menu offers them now (the divider left out).
    QMenu* entries();

private:
    void fill();
    AppModel& app_;
    Binding<std::vector<QUuid>> ids_;
    QMenu* menu_;
};

} // namespace orvane

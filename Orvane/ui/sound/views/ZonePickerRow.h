#pragma once
// The "Plays in" row of a schedule or a Quick Board button: a zone menu whose every change is
// stored at once as the item's zone target, and the compact wiring diagram with the chosen
// zones lit. Shows nothing with one area. Main thread.

#include "Orvane/model/zones/ZoneTarget.h"
#include "Orvane/ui/sound/ZonePickerModel.h"

#include <QWidget>

namespace orvane {

class AppModel;
class LiveZoneDiagram;
class ZoneMenu;

class ZonePickerRow : public QWidget {
    Q_OBJECT
public:
    ZonePickerRow(AppModel& app, ZoneTargetKind kind, std::string key, QWidget* parent = nullptr);
    // Another item: its choice is loaded.
    void setKey(std::string key);
    ZonePickerModel& model() { return model_; }
    ZoneMenu* menu() const { return menu_; }
    LiveZoneDiagram* diagram() const { return diagram_; }

private:
    void refresh();
    AppModel& app_;
    ZonePickerModel model_;
    ZoneMenu* menu_ = nullptr;
    LiveZoneDiagram* diagram_ = nullptr;
};

} // namespace orvane

#pragma once
// The site and horn settings popover: seven labelled sliders, "Snap aim to street" and Reset
// Settings. Every value is read back from the model. Main thread.

#include "Orvane/coverage/ui/SettingsPanelModel.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QSlider;

namespace orvane {

class SettingsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(CoveragePageModel& page, QWidget* parent = nullptr);
    void refresh();

private:
    struct Row {
        SettingsPanelModel::Setting setting;
        QLabel* value;
        QSlider* slider;
    };
    SettingsPanelModel model_;
    std::vector<Row> rows_;
    QCheckBox* snap_;
};

} // namespace orvane

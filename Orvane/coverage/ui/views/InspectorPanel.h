#pragma once
// The planner's trailing side panel, 340 points wide: horn cards, venue, map data, work order
// and files, checks, wire runs and Clear Layout. Main thread.

#include "Orvane/coverage/ui/InspectorModel.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace orvane {

class RebuildingBox;

class InspectorPanel final : public QScrollArea {
    Q_OBJECT
public:
    explicit InspectorPanel(CoveragePageModel& page, QWidget* parent = nullptr);
    InspectorModel& model() { return model_; }
    void refresh();
    // Asks before clearing; answered by the dialog.
    void confirmClearLayout();

private:
    InspectorModel model_;
    std::optional<QUuid> scrolledTo_;
    RebuildingBox* horns_;
    RebuildingBox* checks_;
    QLineEdit* name_;
    QComboBox* amp_;
    QLabel* mapData_;
    QPushButton* refresh_;
    QProgressBar* progress_;
    QLabel* stepText_;
    QLabel* fetchError_;
    QLineEdit* woTitle_;
    QCheckBox* aerial_;
    QPlainTextEdit* scope_;
};

} // namespace orvane

#pragma once
// The card of the selected pole over the map's bottom-trailing corner: its horn rows, Add Horn,
// Duplicate, the name, zone, height and future flag, Delete Pole. Main thread.

#include "Orvane/coverage/ui/PoleEditorModel.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvane {

class RebuildingBox;

class PoleCard final : public QFrame {
    Q_OBJECT
public:
    PoleCard(CoveragePageModel& page, Live<Pole> pole, std::function<void()> duplicate, std::function<void()> close,
             QWidget* parent = nullptr);
    const Live<Pole>& pole() const { return editor_.pole(); }
    // Follows the model (undo, the map, the inspector).
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CoveragePageModel& page_;
    PoleEditorModel editor_;
    QLabel* title_;
    RebuildingBox* rows_;
    QLineEdit* name_;
    QLineEdit* zone_;
    QSpinBox* height_;
    QCheckBox* future_;
};

} // namespace orvane

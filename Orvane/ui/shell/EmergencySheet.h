#pragma once
// The Emergency PIN sheet over EmergencySheetModel: the orange question with the warning
// symbol, the headline, the whole warning in an orange outline, the PIN field and "Play on PA"
// (or, without a PIN, the way to the settings), the refusal line and Cancel. Closing it by
// any way ends the request. Main thread.

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class EmergencySheetModel;

class EmergencySheet : public QDialog {
    Q_OBJECT
public:
    EmergencySheet(std::unique_ptr<EmergencySheetModel> model, QWidget* parent = nullptr);
    ~EmergencySheet() override;

    EmergencySheetModel& model() { return *model_; }
    QLineEdit* pinField() const { return pin_; }
    QPushButton* playButton() const { return play_; }

private:
    void refresh();

    std::unique_ptr<EmergencySheetModel> model_;
    QLineEdit* pin_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* settings_ = nullptr;
    QLabel* problem_ = nullptr;
};

} // namespace orvane

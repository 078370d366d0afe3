#pragma once
// The New Venue Map sheet, 520 points wide: name, place, size, the progress of the making, the
// problem, Cancel and Create (Return). Main thread.

#include "Orvane/coverage/ui/NewSiteSheetModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace orvane {

class NewSiteSheet final : public QDialog {
    Q_OBJECT
public:
    NewSiteSheet(NewSiteSheetModel& model, QWidget* parent = nullptr);
    void refresh();
    QLineEdit* placeField() const { return place_; }
    QPushButton* createButton() const { return create_; }
    // Escape and closing the window cancel like the Cancel button.
    void reject() override;

private:
    NewSiteSheetModel& model_;
    QLineEdit* name_;
    QLineEdit* place_;
    QSpinBox* width_;
    QSpinBox* height_;
    QWidget* progressBox_;
    QProgressBar* progress_;
    QLabel* stepText_;
    QLabel* problem_;
    QPushButton* cancel_;
    QPushButton* create_;
};

} // namespace orvane

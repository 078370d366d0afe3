#pragma once
// The import sheet (560 × 520) over ImportSheetModel: title, counts line, the toggles, the
// first day of the event with the shift text, Cancel and Import; while importing a progress bar
// and Cancel, which stops the import after the announcement in hand (the sheet stays open until
// it has stopped); after the import the summary and Done. Closing it (Cancel, Escape, Done)
// ends the pending import. Main thread.

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orvane {

class ImportSheetModel;

class ImportSheet : public QDialog {
    Q_OBJECT

public:
    ImportSheet(ImportSheetModel& model, QWidget* parent = nullptr);

    QCheckBox* schedulesToggle() const { return cues_; }
    QCheckBox* boardToggle() const { return board_; }
    QCheckBox* profileToggle() const { return profile_; }
    QDateEdit* firstDay() const { return date_; }
    QLabel* shiftLabel() const { return shift_; }
    QLabel* resultLabel() const { return result_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return progressText_; }

    // While importing: asks the import to stop instead of closing.
    void reject() override;
    QPushButton* doneButton() const { return done_; }
    QWidget* dateRows() const { return dateRows_; }

private:
    void refresh();

    ImportSheetModel& model_;
    QLabel* counts_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* failures_ = nullptr;
    QCheckBox* cues_ = nullptr;
    QWidget* dateRows_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLabel* shift_ = nullptr;
    QCheckBox* board_ = nullptr;
    QCheckBox* profile_ = nullptr;
    QWidget* choosing_ = nullptr;
    QWidget* finished_ = nullptr;
    QLabel* result_ = nullptr;
    QWidget* working_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
    bool updating_ = false;
};

} // namespace orvane

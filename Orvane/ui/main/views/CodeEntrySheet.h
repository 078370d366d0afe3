#pragma once
// The four-digit setup-code sheet over CodeEntryModel: a secure field that tries the code on
// its fourth digit or Return, the refusal line, and Cancel (also Escape). It closes itself when
// the model says so: accepted after a right code, rejected on Cancel. Main thread.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

class CodeEntryModel;
class VolunteerLock;

class CodeEntrySheet : public QDialog {
    Q_OBJECT
public:
    // `onUnlock` runs once after a right code, before the sheet closes.
    CodeEntrySheet(VolunteerLock& lock, std::function<void()> onUnlock, QWidget* parent = nullptr);
    ~CodeEntrySheet() override;

    CodeEntryModel& model() { return *model_; }
    QLineEdit* field() const { return field_; }
    QLabel* refusal() const { return wrong_; }
    QPushButton* cancelButton() const { return cancel_; }

    void reject() override;

private:
    void refresh();

    CodeEntryModel* model_;
    QLineEdit* field_;
    QLabel* wrong_;
    QPushButton* cancel_;
};

} // namespace orvane

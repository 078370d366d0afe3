#pragma once
// The first-run setup sheet: header with the step and help anchor, the step's content, and
// Back / Try the Demo First… / Skip Setup / Continue. Reads FirstRunModel; not dismissible (no
// Escape): only Skip Setup and Finish end it. Main thread.

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class FirstRunModel;

class FirstRunView : public QDialog {
    Q_OBJECT

public:
    explicit FirstRunView(FirstRunModel& model, QWidget* parent = nullptr);

    QPushButton* continueButton() const { return continue_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* demoButton() const { return demo_; }
    QToolButton* helpButton() const { return help_; }
    QLabel* stepLabel() const { return stepLabel_; }

signals:
    // The help button: open the help book at this anchor.
    void helpRequested(const QString& anchor);
    void demoRequested();

protected:
    void reject() override { } // Escape does not close the sheet
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QWidget* stepContent();

    FirstRunModel& model_;
    QLabel* stepLabel_;
    QToolButton* help_;
    QVBoxLayout* content_;
    QWidget* current_ = nullptr;
    QPushButton* back_;
    QPushButton* demo_;
    QPushButton* skip_;
    QPushButton* continue_;
};

} // namespace orvane

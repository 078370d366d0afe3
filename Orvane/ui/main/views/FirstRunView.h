#pragma once
// The first-run setup sheet: header with the step and help anchor, the step's content, and
// Back / Try the Demo First… / Skip Setup / Continue. Reads FirstRunModel; not dismissible (no
// Escape): only Skip Setup and Finish end it. Main thread.

#include "Orvane/ui/main/views/DeviceHintsNotListed.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class FirstRunModel;
class HelpButton;

class FirstRunView : public QDialog {
    Q_OBJECT

public:
    // What the steps place beside the model's texts, each made afresh when its step is shown;
    // an empty factory leaves it out.
    struct Parts {
        // Under the device rows: the Bluetooth speaker row and the keep-awake row.
        std::function<QWidget*()> bluetoothRows;
        // Under those: the silent output row.
        std::function<QWidget*()> silentOutputRow;
        // The tone step's "Play tone (20 s)", "Stop" and meter.
        std::function<QWidget*()> toneControls;
        // "Open Sound Settings" and "Open Energy Settings".
        OpenSystemSettings openSettings;
    };

    explicit FirstRunView(FirstRunModel& model, QWidget* parent = nullptr);
    FirstRunView(FirstRunModel& model, Parts parts, QWidget* parent = nullptr);

    QPushButton* continueButton() const { return continue_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* demoButton() const { return demo_; }
    HelpButton* helpButton() const { return help_; }
    QLabel* stepLabel() const { return stepLabel_; }

signals:
    // The help button was pressed (the shared help book opens at this anchor).
    void helpRequested(const QString& anchor);
    void demoRequested();

protected:
    void reject() override { } // Escape does not close the sheet
    void keyPressEvent(QKeyEvent* event) override;
    // Neither the window's close nor the desktop's closes the sheet, except while the
    // application quits (it closes every window first and stops if one refuses).
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* stepContent();

    FirstRunModel& model_;
    Parts parts_;
    QLabel* stepLabel_;
    HelpButton* help_;
    QVBoxLayout* content_;
    QWidget* current_ = nullptr;
    QPushButton* back_;
    QPushButton* demo_;
    QPushButton* skip_;
    QPushButton* continue_;
    bool quitting_ = false;
};

} // namespace orvane

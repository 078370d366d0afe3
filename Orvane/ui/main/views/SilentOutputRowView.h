#pragma once
// The silent output's settings row as the Speakers page and the first-run sheet show it: the
// status line with the action button and the help button, "Go to Standby first." while Live,
// and the installer's last failure under a warning sign. Removing asks first in a message box.
// Everything is drawn afresh from SilentOutputRow::display() on each change. Main thread.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QPushButton;

namespace orvane {

class AudioDeviceMonitor;
class HelpButton;
class IsolationController;
class SilentOutputInstaller;
class SilentOutputRow;

class SilentOutputRowView : public QWidget {
    Q_OBJECT
public:
    // `operatorLog` receives the installer's lines from the moment the row is shown.
    SilentOutputRowView(std::shared_ptr<SilentOutputInstaller> installer, const AudioDeviceMonitor& monitor,
                        IsolationController& isolation, std::function<void(const std::string&)> operatorLog,
                        QWidget* parent = nullptr);
    ~SilentOutputRowView() override;

    SilentOutputRow& row() const { return *row_; }
    QLabel* statusLabel() const { return status_; }
    QPushButton* actionButton() const { return action_; }
    HelpButton* helpButton() const { return help_; }
    QLabel* standbyNote() const { return note_; }
    QLabel* errorLabel() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void pressed();
    void askRemoval();

    std::unique_ptr<SilentOutputRow> row_;
    std::function<void(const std::string&)> operatorLog_;
    QLabel* status_;
    QPushButton* action_;
    HelpButton* help_;
    QLabel* note_;
    QLabel* error_;
};

} // namespace orvane

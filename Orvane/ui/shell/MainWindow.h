#pragma once
// The main window "Orvane" (1440 × 900): for now the notice and the operator log, read-only.
// Closing it hides it; the application keeps running. Main thread.

#include <QMainWindow>

#include <optional>
#include <string>

class QLabel;
class QListWidget;

namespace orvane {

class AppLog;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppLog* log, QWidget* parent = nullptr);

    void setNotice(const std::optional<std::string>& notice);
    void setBanner(const std::optional<std::string>& banner);
    // Shows, raises and activates the window.
    void bringForward();

    QListWidget* logList() const { return log_; }
    QLabel* noticeLabel() const { return notice_; }

private:
    void reloadLog();

    AppLog* appLog_;
    QLabel* banner_ = nullptr;
    QLabel* notice_ = nullptr;
    QListWidget* log_ = nullptr;
};

} // namespace orvane

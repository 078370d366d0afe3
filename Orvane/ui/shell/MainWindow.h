#pragma once
// The main window "Orvane" (1440 × 900): the notice line over its content, which is the
// operator log (read-only) until the root view of the operator pages is set. Closing it hides
// it (closed() tells the shell, which writes what still waits to be saved); the application
// keeps running. Main thread.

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
    // Puts the root view in place of the operator log; the window takes its minimum size.
    void setRoot(QWidget* root);
    QWidget* root() const { return root_; }
    // Shows, raises and activates the window.
    void bringForward();

    QListWidget* logList() const { return log_; }
    QLabel* noticeLabel() const { return notice_; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadLog();

    AppLog* appLog_;
    QLabel* banner_ = nullptr;
    QLabel* notice_ = nullptr;
    QListWidget* log_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* root_ = nullptr;
};

} // namespace orvane

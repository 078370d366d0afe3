#pragma once
// The status header above every page of the main window: a dark panel around the console strip,
// rebuilt once a second from the application object, with the Go Live alerts, the setup-code
// prompt and the "Go to Standby?" confirmation. The logic is StatusHeaderModel's. Main thread.

#include "Orvane/ui/main/StatusHeaderModel.h"
#include "Orvane/ui/main/views/ConsoleStrip.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QShortcut;
class QTimer;

namespace orvane {

class AppModel;
class MonitorController;
class AuditionPlayer;
class Calendar;

class StatusHeaderView : public QWidget {
    Q_OBJECT
public:
    // Optional services the application object does not own yet.
    struct Extras {
        MonitorController* monitor = nullptr;
        AuditionPlayer* audition = nullptr;
        // Asks for the setup code and tries it on the volunteer lock; the default is the setup-code
        // sheet. Calls back with whether the lock opened (false when the operator cancelled).
        std::function<void(QWidget* parent, std::function<void(bool unlocked)> done)> askCode;
    };

    StatusHeaderView(AppModel& app, Extras extras, QWidget* parent = nullptr);
    ~StatusHeaderView() override;

    StatusHeaderModel& model() { return *model_; }
    ConsoleStrip& strip() { return *strip_; }
    // Under the keys, while the monitor is on but cannot play: why (no output to monitor on…).
    QLabel* monitorProblem() const { return monitorProblem_; }
    // Rebuilds the strip now (the one-second tick does this by itself).
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void present();
    HeaderState readState();

    AppModel& app_;
    Extras extras_;
    std::unique_ptr<StatusHeaderModel> model_;
    ConsoleStrip* strip_ = nullptr;
    QLabel* monitorProblem_ = nullptr;
    QTimer* tick_ = nullptr;
    QShortcut* returnKey_ = nullptr;
    bool presenting_ = false;
    std::unique_ptr<Calendar> calendar_;
};

} // namespace orvane

#pragma once
// The status header above every page of the main window: a dark panel around the console strip,
// with the Go Live alerts, the setup-code prompt and the "Go to Standby?" confirmation. The strip
// is filled again when a value it shows is published anew (the engine, the isolation, the
// scheduler, the lock, the monitor, a save of the store), once a second while the LCD's line
// follows the clock, and the program meter follows the engine's level only while it is on screen
// and sound goes to the PA: at rest nothing in it runs or repaints. The logic is StatusHeaderModel's. Main thread.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/main/StatusHeaderModel.h"
#include "Orvane/ui/main/views/ConsoleStrip.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QShortcut;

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
    // Fills the strip now (each change and the one-second tick do this by themselves).
    void refresh();
    // Whether the one-second tick runs now (only while the LCD's line follows the clock).
    bool ticking() const { return tick_ != 0; }
    // Whether the program meter follows the engine's level now.
    bool followingMeter() const { return followingMeter_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void present();
    HeaderState readState();
    // One refresh after the current event, however many changes came in it.
    void refreshSoon();
    void followClock(bool follow);
    void followMeter(bool follow);

    AppModel& app_;
    Extras extras_;
    std::unique_ptr<StatusHeaderModel> model_;
    ConsoleStrip* strip_ = nullptr;
    QLabel* monitorProblem_ = nullptr;
    // The panel as drawn for the header's size: a child that repaints (the LCD, every second
    // while something plays) has it under it again at the cost of a copy.
    QPixmap panel_;
    TaskId tick_ = 0;
    bool followingMeter_ = false;
    bool refreshPosted_ = false;
    std::optional<LastPlay> lastPlay_;
    // The last play's line as formatted for the strip: the clock's tick refreshes the header once
    // a second while something plays, and the line changes only with the play it describes.
    std::optional<std::pair<LastPlay, QString>> lastLine_;
    std::uint64_t saveObserver_ = 0;
    QShortcut* returnKey_ = nullptr;
    bool presenting_ = false;
    std::unique_ptr<Calendar> calendar_;
};

} // namespace orvane

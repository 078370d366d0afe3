#pragma once
// The Schedule page as the main window shows it: the page over the application object, its
// scheduler and volunteer lock, previews through the shell's audition player, redrawn every
// second. Main thread.

#include <QWidget>

#include <memory>

namespace orvane {

class AppModel;
class AuditionPlayer;
class Calendar;
class ScheduleView;

class SchedulePage : public QWidget {
    Q_OBJECT
public:
    // `calendar` and `audition` outlive the page. The application's scheduler must exist.
    SchedulePage(AppModel& app, AuditionPlayer& audition, const Calendar& calendar, QWidget* parent = nullptr);
    ~SchedulePage() override;

    ScheduleView& view() { return *view_; }

private:
    struct Models;
    std::unique_ptr<Models> models_;
    ScheduleView* view_ = nullptr;
};

// The page, or null while the application has no scheduler (the library did not open).
std::unique_ptr<SchedulePage> makeSchedulePage(AppModel& app, AuditionPlayer& audition, const Calendar& calendar,
                                               QWidget* parent = nullptr);

} // namespace orvane

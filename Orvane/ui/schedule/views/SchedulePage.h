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
class PageRegistry;
class ScheduleView;

class SchedulePage : public QWidget {
    Q_OBJECT
public:
    // `calendar` and `audition` outlive the page.
    SchedulePage(AppModel& app, AuditionPlayer& audition, const Calendar& calendar, QWidget* parent = nullptr);
    ~SchedulePage() override;

    ScheduleView& view() { return *view_; }

private:
    struct Models;
    std::unique_ptr<Models> models_;
    ScheduleView* view_ = nullptr;
};

// The page over the application object.
std::unique_ptr<SchedulePage> makeSchedulePage(AppModel& app, AuditionPlayer& audition, const Calendar& calendar,
                                               QWidget* parent = nullptr);

// Registers the Schedule page of the main window: each switch makes it afresh over the
// application object, previewing through its own audition player. `app` and `calendar`
// outlive the registry.
void addSchedulePage(PageRegistry& pages, AppModel& app, const Calendar& calendar);

} // namespace orvane

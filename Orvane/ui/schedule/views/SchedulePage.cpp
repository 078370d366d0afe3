/*
 * Joins the schedule view to the application object. The page owns the models that the view works
 * on, hands the view functions for what must be asked afresh (the lock, the next firing, the zone
 * widgets), and has a timer refresh it each second. The models must outlive the view, which sets
 * the order of destruction. The registry function at the end makes a page on demand.
 */
#include "Orvane/ui/schedule/views/SchedulePage.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Json.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/schedule/AppSchedule.h"
#include "Orvane/ui/schedule/ScheduleDayModel.h"
#include "Orvane/ui/schedule/SchedulePageModel.h"
#include "Orvane/ui/schedule/views/ScheduleView.h"
#include "Orvane/ui/sound/views/ZoneMenu.h"
#include "Orvane/ui/sound/views/ZonePickerRow.h"

#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

// Defined here so that the header needs none of the model types. The application and audition
// adapters and the page model live exactly as long as the page, apart from the early deletion of
// the view.
struct SchedulePage::Models {
    Models(AppModel& app, AuditionPlayer& audition, const Calendar& calendar)
        : scheduleApp(app),
          scheduleAudition(app, audition),
          page(app.store(), app.scheduler(), app.volunteer(), app.defaults(), calendar, app.clock())
    {
    }
    AppScheduleApp scheduleApp;
    AppScheduleAudition scheduleAudition;
    SchedulePageModel page;
};

SchedulePage::SchedulePage(AppModel& app, AuditionPlayer& audition, const Calendar& calendar, QWidget* parent)
    : QWidget(parent), models_(std::make_unique<Models>(app, audition, calendar))
{
    styleIndicators(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A pointer, so that the function below can copy it and ask for the next firing at each call.
    Scheduler* scheduler = &app.scheduler();
    view_ = new ScheduleView(
        ScheduleView::Parts{app.store(), models_->scheduleApp, models_->scheduleAudition, models_->page, calendar,
                            app.clock(), [&app] { return app.volunteer().isLocked(); },
                            [scheduler] { return ScheduleDayModel::nextFireOf(scheduler->nextFire()); },
                            &app.volunteer(),
                            // "Plays in": the schedule's zones, stored at once (nothing shows with one area).
                            [&app](const QUuid& cue) -> QWidget* {
                                return new ZonePickerRow(app, ZoneTargetKind::cue, json::uuidText(cue));
                            },
                            [&app](Binding<std::vector<QUuid>> zoneIDs) -> ZoneMenu* {
                                // Null when there are no active zones, and the new-schedule sheet
                                // then leaves out its row. The zones are looked at each time a
                                // menu is asked for.
                                return app.activeZones().empty() ? nullptr : new ZoneMenu(app, std::move(zoneIDs));
                            }},
        this);
    layout->addWidget(view_);
    // The timer is the page's child and stops with it; its first refresh comes a second after
    // construction.
    auto* timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, view_, &ScheduleView::refresh);
    timer->start();
}

SchedulePage::~SchedulePage()
{
    // Left to Qt, the child would be deleted in the QWidget destructor, which runs after models_
    // is gone. Deleting it here also takes it off the page's list of children, so it isn't deleted
    // twice.
    delete view_; // before the models it draws from
}

std::unique_ptr<SchedulePage> makeSchedulePage(AppModel& app, AuditionPlayer& audition, const Calendar& calendar,
                                               QWidget* parent)
{
    return std::make_unique<SchedulePage>(app, audition, calendar, parent);
}

void addSchedulePage(PageRegistry& pages, AppModel& app, const Calendar& calendar)
{
    pages.add(SidebarItem::schedule, [&app, &calendar](QWidget* parent) -> QWidget* {
        // release() gives up the unique_ptr's ownership, so the page is left to its Qt parent or
        // to the caller. The audition player is fetched when a page is made, not at registration.
        return makeSchedulePage(app, app.audition(), calendar, parent).release();
    });
}

} // namespace orvane

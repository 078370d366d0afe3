// The Schedule page over a real application object (simulated devices, a real library in a
// temporary folder, a fake clock).

#include "app/AppFixture.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/ui/schedule/views/SchedulePage.h"
#include "Orvane/ui/schedule/views/ScheduleWidgets.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(SchedulePageOverApp, ShowsTheStoredSchedulesAndFollowsTheLock)
{
    AppScene scene;
    auto& app = scene.make(false);
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = "Doors open";
    a.createdAt = scene.clock.now();
    app.store().context().insert(std::move(a));
    app.store().context().insert(Cue::make(app.store().allAnnouncements().front()->id,
                                           Recurrence::daily({23, 59}, scene.clock.now() - std::chrono::hours(48)),
                                           std::nullopt, scene.clock.now()));
    app.store().save();

    AuditionPlayer audition(scene.hw, scene.executor, [&scene] {
        return std::make_unique<SimulatedOutputStream>(scene.executor, [](const std::string&) { return true; });
    });
    const Calendar calendar("UTC", "en_US");
    auto page = makeSchedulePage(app, audition, calendar);
    ASSERT_NE(page, nullptr);
    auto& view = page->view();
    ASSERT_EQ(view.day()->list()->count(), 1);

    view.day()->list()->setCurrentRow(0);
    ASSERT_NE(view.inspector(), nullptr);
    EXPECT_TRUE(view.inspector()->deleteButton()->isEnabled());

    page->resize(1000, 560);
    page->show();
    QApplication::processEvents();
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR) + QStringLiteral("/schedule");
    QDir().mkpath(dir);
    EXPECT_TRUE(page->grab().toImage().save(dir + QStringLiteral("/app-page.png")));

    // The application's lock reaches the page: deleting asks for the code.
    ASSERT_TRUE(app.volunteer().setCode("4321"));
    app.volunteer().setArmed(true);
    view.day()->list()->setCurrentRow(-1);
    view.day()->list()->setCurrentRow(0);
    EXPECT_FALSE(view.inspector()->deleteButton()->isEnabled());
}

} // namespace

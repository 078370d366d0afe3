// The Schedule page over a real application object (simulated devices, a real library in a
// temporary folder, a fake clock).

#include "app/AppFixture.h"
#include "ui/Screenshots.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/schedule/Recurrence.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/schedule/AppSchedule.h"
#include "Orvane/ui/schedule/views/CueInspector.h"
#include "Orvane/ui/schedule/views/ScheduleDay.h"
#include "Orvane/ui/schedule/views/SchedulePage.h"
#include "Orvane/ui/schedule/views/ScheduleView.h"
#include "Orvane/ui/sound/views/ZoneMenu.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

using namespace orvane;
using namespace orvane::test;

namespace {

// Checks that the Schedule page is joined to a real application object: its stored schedules show,
// its lock disables deleting, its playback errors come through unchanged and its zones reach the
// new-schedule sheet. The tests that need schedules or announcements on the page store them before
// makeSchedulePage() builds it. Clicks are read back at once, without running the event loop.
// shot() sizes and shows the page and processes events before the picture is saved, so that the
// layout is done by then.
void shot(QWidget& page, const QString& name)
{
    page.resize(1000, 560);
    page.show();
    QApplication::processEvents();
    orvane::viewtest::saveScreenshot(page, QStringLiteral("schedule"), name);
}

TEST(SchedulePageOverApp, ShowsTheStoredSchedulesAndFollowsTheLock)
{
    AppScene scene;
    auto& app = scene.make(false);
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = "Doors open";
    a.createdAt = scene.clock.now();
    app.store().context().insert(std::move(a));
    // The announcement was moved from, so its id is read back from the store. At 23:59 the play is
    // still to come at almost any time the clock may show.
    app.store().context().insert(Cue::make(app.store().allAnnouncements().front()->id,
                                           Recurrence::daily({23, 59}, scene.clock.now() - std::chrono::hours(48)),
                                           std::nullopt, scene.clock.now()));
    app.store().save();

    // The factory lambda holds the scene by reference, so the scene is declared first and outlives
    // the player.
    AuditionPlayer audition(scene.hw, scene.executor, [&scene] {
        return std::make_unique<SimulatedOutputStream>(scene.executor, [](const std::string&) { return true; });
    });
    // A fixed zone and locale keep times and texts independent of the computer the test runs on.
    const Calendar calendar("UTC", "en_US");
    // Made last and so destroyed first, before the player, the calendar and the scene it was
    // given.
    auto page = makeSchedulePage(app, audition, calendar);
    ASSERT_NE(page, nullptr);
    auto& view = page->view();
    ASSERT_EQ(view.day()->list()->items().size(), 1u);

    view.day()->list()->clickRow(view.day()->list()->items()[0], {});
    ASSERT_NE(view.inspector(), nullptr);
    // Enabled while unlocked; without this, the disabled button at the end would prove nothing.
    EXPECT_TRUE(view.inspector()->deleteButton()->isEnabled());

    shot(*page, "app-page");

    // The application's lock reaches the page: deleting asks for the code.
    ASSERT_TRUE(app.volunteer().setCode("4321"));
    app.volunteer().setArmed(true);
    view.day()->list()->clickRow(view.day()->list()->items()[0], Qt::ControlModifier); // off
    // The row was just deselected, so this click opens the inspector anew with the lock armed. The
    // check covers the state it opens in.
    view.day()->list()->clickRow(view.day()->list()->items()[0], {});
    EXPECT_FALSE(view.inspector()->deleteButton()->isEnabled());
}

// The main window's registry makes the page over the application object itself.
TEST(SchedulePageOverApp, TheRegistryMakesThePage)
{
    AppScene scene;
    auto& app = scene.make(false);
    const Calendar calendar("UTC", "en_US");
    PageRegistry pages;
    addSchedulePage(pages, app, calendar);
    ASSERT_TRUE(pages.has(SidebarItem::schedule));
    // Made without a parent, so the unique_ptr is its only owner.
    std::unique_ptr<QWidget> widget(pages.make(SidebarItem::schedule, nullptr));
    auto* page = dynamic_cast<SchedulePage*>(widget.get());
    ASSERT_NE(page, nullptr);

    shot(*page, "registry-page");
}

// Previews and chime texts come from the playback service: its own errors reach the operator.
TEST(SchedulePageOverApp, PreviewsAndChimesGoThroughThePlaybackService)
{
    AppScene scene;
    auto& app = scene.make(false);
    AppScheduleApp scheduleApp(app);
    AppScheduleAudition audition(app, app.audition());

    // Never inserted in the store and given no file, so the preview has to fail.
    Announcement missing;
    missing.id = QUuid::createUuid();
    missing.title = "Doors open";
    const auto preview = audition.announcementPreview(missing);
    ASSERT_FALSE(preview.has_value());
    // The expected text is built by the service's own error type, so rewording the error does not
    // break the test, while a text of the page's own would.
    EXPECT_EQ(preview.error(), PlaybackService::PlayError::fileMissing("Doors open").description());

    PlaySequence empty;
    empty.id = QUuid::createUuid();
    empty.title = "Evening";
    // Step 0 does not exist in a sequence without steps: the answer is an error, not a read past
    // the end.
    const auto item = audition.sequenceItem(empty, 0);
    ASSERT_FALSE(item.has_value());
    EXPECT_EQ(item.error(), PlaybackService::PlayError::emptySequence("Evening").description());

    // An explicit choice of none differs from no choice at all. The first has a fixed text; the
    // second must give whatever the playback service gives when nothing is set.
    EXPECT_EQ(scheduleApp.chimeLabel(ChimeChoice{ChimeChoice::None{}}, QUuid()), "No chime");
    EXPECT_EQ(scheduleApp.chimeLabel(std::nullopt, QUuid()),
              app.playback().chimeLabel(std::nullopt, std::nullopt, std::nullopt));
}

// The new-schedule sheet offers "Plays in" only while the application has zones; the zones chosen
// there go to the sheet's model.
TEST(SchedulePageOverApp, NewScheduleSheetOffersTheApplicationsZones)
{
    // Each pass builds a scene of its own, so nothing stored with the zones can reach the other
    // pass.
    for (const bool zoned : {false, true}) {
        SCOPED_TRACE(zoned ? "two zones" : "one area");
        AppScene scene;
        scene.standardDevices();
        scene.executor.runPending();
        // Seeded before make(), so the application starts with the zones already in its library.
        scene.seed([&](LibraryStore& store) {
            const auto profile = store.currentProfile();
            store.context().modify(profile, [](OutputProfile& p) { p.deviceUID = "usb-pa"; });
            // The flag is part of the condition, so the loop runs either not at all or twice. Both
            // zones share one device: "Hall" has channel 0 and "Bar" channel 1.
            for (int i = 0; zoned && i < 2; ++i) {
                ZoneOutput zone;
                zone.id = QUuid::createUuid();
                zone.profileID = profile->id;
                zone.name = i == 0 ? "Hall" : "Bar";
                zone.deviceUID = "usb-pa";
                zone.deviceName = "USB PA";
                zone.channels = {i};
                zone.order = i;
                store.context().insert(std::move(zone));
            }
        });
        auto& app = scene.make(false);
        scene.executor.runPending();
        ASSERT_EQ(app.activeZones().size(), zoned ? 2u : 0u);
        // Without an announcement the button would bring the empty library's alert instead of the
        // sheet.
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = "Doors open";
        a.createdAt = scene.clock.now();
        app.store().context().insert(std::move(a));
        app.store().save();

        const Calendar calendar("UTC", "en_US");
        auto page = makeSchedulePage(app, app.audition(), calendar);
        auto& view = page->view();
        view.scheduleButton()->click();
        ASSERT_NE(view.newSheet(), nullptr);
        ZoneMenu* menu = view.newSheet()->zoneMenu();
        // Without zones the sheet has no menu at all, not an empty or disabled one.
        if (!zoned) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        shot(*page, "new-sheet-zones");
        QMenu* entries = menu->entries();
        // Two zones and at least one entry before them. "Bar" has the higher order, so it is the
        // last.
        ASSERT_GE(entries->actions().size(), 3);
        entries->actions().back()->trigger(); // "Bar" alone
        EXPECT_EQ(menu->text(), QStringLiteral("Bar"));
    }
}

} // namespace

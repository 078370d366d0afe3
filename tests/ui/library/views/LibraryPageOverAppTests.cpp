// The Library page as the main window's registry makes it, over a real application object
// (simulated devices, a real library in a temporary folder, a fake clock).

#include "app/AppFixture.h"
#include "ui/library/views/LibraryWidgetSupport.h"

#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/library/views/LibraryPage.h"
#include "Orvane/ui/library/views/LibraryView.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"
#include "Orvane/ui/main/views/PageRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

using namespace orvane;
using namespace orvane::test;

namespace {

// An announcement without its audio file, stored and saved; its id.
QUuid addAnnouncement(AppScene& scene, const std::string& title, std::optional<std::string> chime = std::nullopt)
{
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = title;
    a.createdAt = scene.clock.now();
    a.chimeOverrideRaw = std::move(chime);
    const QUuid id = a.id;
    scene.app->store().context().insert(std::move(a));
    scene.app->store().save();
    return id;
}

TEST(LibraryPageOverApp, ListsTheLibraryAndReportsAPreviewThatCannotStart)
{
    orvane::testing::widgetApplication();
    AppScene scene;
    auto& app = scene.make(false);
    const QUuid id = addAnnouncement(scene, "Doors open");
    addAnnouncement(scene, "Raffle");

    PageRegistry pages;
    addLibraryPage(pages, app);
    ASSERT_TRUE(pages.has(SidebarItem::library));
    std::unique_ptr<QWidget> widget(pages.make(SidebarItem::library, nullptr));
    auto* page = dynamic_cast<LibraryPage*>(widget.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->view().countLabel()->text(), "2 announcements");

    page->resize(900, 360);
    page->show();
    QApplication::processEvents();
    const auto folder = std::filesystem::path(ORVANE_SCREENSHOT_DIR) / "library";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(page->grab().save(QString::fromStdString((folder / "app-page.png").string())));

    // The row's preview goes through the playback service; its error shows in the "Library" alert.
    page->view().rows()->doubleClickRow(id.toString(QUuid::WithoutBraces));
    QApplication::processEvents();
    QDialog* alert = page->workspace().openSheet();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->findChild<QLabel*>("heading")->text(), "Library");
    EXPECT_EQ(alert->findChild<QLabel*>("message")->text().toStdString(),
              PlaybackService::PlayError::fileMissing("Doors open").description());
    EXPECT_FALSE(app.audition().playingID().has_value());
}

// An emergency-tone preview waits for the operator; when it runs the page may be gone, and
// its failure still reaches the operator.
TEST(LibraryPageOverApp, AConfirmedEmergencyPreviewOutlivesThePage)
{
    orvane::testing::widgetApplication();
    AppScene scene;
    auto& app = scene.make(false);
    const QUuid id = addAnnouncement(scene, "Evacuate", "builtin:attention3");

    PageRegistry pages;
    addLibraryPage(pages, app);
    {
        std::unique_ptr<QWidget> widget(pages.make(SidebarItem::library, nullptr));
        auto* page = dynamic_cast<LibraryPage*>(widget.get());
        ASSERT_NE(page, nullptr);
        page->view().rows()->doubleClickRow(id.toString(QUuid::WithoutBraces));
        EXPECT_FALSE(app.toast().has_value());
    }
    ASSERT_TRUE(app.emergencyPreview().has_value());
    app.emergencyPreview()->run();
    EXPECT_EQ(app.toast(), PlaybackService::PlayError::fileMissing("Evacuate").description());
}

} // namespace

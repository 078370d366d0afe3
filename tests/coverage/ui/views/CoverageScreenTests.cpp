// The Coverage page as the main window makes it, over a real application object (simulated
// devices, a real store, the fake clock): the chosen map's page, the published file actions,
// and undo through the page's own history when the window gives none.

#include "app/AppFixture.h"
#include "coverage/ui/views/CoverageViewSupport.h"
#include "ui/SymbolGlyphs.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/views/CoverageScreen.h"
#include "Orvane/coverage/ui/views/PlannerOverlayViews.h"
#include "Orvane/model/entities/Horn.h"
#include "Orvane/model/entities/Pole.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(CoverageScreenTest, ShowsTheChosenMapOverTheApplication)
{
    AppScene scene;
    scene.seed([](LibraryStore& store) {
        store.context().insert(makeNewSite(store.currentProfile()->id, "Fairground", "", 40, -75));
    });
    AppModel& app = scene.make();
    {
        CoverageScreen screen(app, nullptr);
        screen.resize(1100, 700);
        CoveragePage* page = screen.view().page();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->model().site()->name, "Fairground");
        EXPECT_TRUE(app.coverageFiles().has_value());

        page->model().setTool(MapTool::pole);
        page->model().onClickMap({40.0001, -75.0001}, false);
        ASSERT_TRUE(page->model().selectedPole());
        QToolButton* undo = page->toolbar()->item(ToolbarItem::Kind::undo);
        ASSERT_TRUE(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        auto poles = polesOf(app.store().context(), page->model().site()->id);
        ASSERT_TRUE(poles);
        EXPECT_TRUE(poles->empty());
        shot(screen, QStringLiteral("coverage"), QStringLiteral("app-page"));
    }
    EXPECT_FALSE(app.coverageFiles().has_value());
}

// The first estimate waits for the poles' building shadows, made off the main thread, and then
// comes from the worker threads too; the nothing-to-colour notice follows the estimate that
// comes once they are in.
TEST(CoverageScreenTest, OpenedWithAHornOnShowsNoNothingToColourNotice)
{
    AppScene scene;
    scene.seed(seedFairgroundWithOneHorn);
    AppModel& app = scene.make();
    CoverageScreen screen(app, nullptr);
    screen.resize(1300, 760);
    CoveragePage* page = screen.view().page();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->colourNotice()->isVisibleTo(page)); // no pole has its shadow yet
    settle(page->model().session());
    ASSERT_TRUE(page->model().session().result());
    EXPECT_GT(page->model().session().result()->loadW, 0);
    EXPECT_FALSE(page->colourNotice()->isVisibleTo(page));
    shot(screen, QStringLiteral("coverage"), QStringLiteral("opened-with-a-horn-on"));
}

// The planner's symbols (the toolbar's keys, the pole card's close key, the checks, the notices)
// are the program's icons, not letters that look as the machine's fonts draw them.
TEST(CoverageScreenTest, SymbolsAreDrawnAsIcons)
{
    AppScene scene;
    scene.seed([](LibraryStore& store) {
        store.context().insert(makeNewSite(store.currentProfile()->id, "Fairground", "", 40, -75));
    });
    AppModel& app = scene.make();
    CoverageScreen screen(app, nullptr);
    CoveragePage* page = screen.view().page();
    ASSERT_TRUE(page);
    page->model().setTool(MapTool::pole);
    page->model().onClickMap({40.0001, -75.0001}, false);
    ASSERT_TRUE(page->model().selectedPole());
    for (const QSize size : {QSize(1300, 760), QSize(1600, 1000)}) {
        screen.resize(size);
        shot(screen, QStringLiteral("coverage"), QStringLiteral("symbols-%1").arg(size.width()));
        EXPECT_EQ(orvane::testing::symbolGlyphsShown(screen), QStringList());
        using K = ToolbarItem::Kind;
        for (const K kind : {K::undo, K::redo, K::duplicate, K::remove}) {
            QToolButton* key = page->toolbar()->item(kind);
            ASSERT_TRUE(key);
            EXPECT_FALSE(key->icon().isNull());
            EXPECT_TRUE(key->text().isEmpty());
        }
        QWidget* card = screen.findChild<QWidget*>(QStringLiteral("Pole card"));
        ASSERT_TRUE(card && card->isVisibleTo(&screen));
        QPushButton* close = nullptr;
        for (auto* button : card->findChildren<QPushButton*>())
            if (button->accessibleName() == QStringLiteral("Close"))
                close = button;
        ASSERT_TRUE(close);
        EXPECT_FALSE(close->icon().isNull());
    }
}

// Switching to another venue map keeps the file actions published: the old page, deleted
// later, does not clear what the new page published.
TEST(CoverageScreenTest, AnotherMapKeepsTheFileActionsPublished)
{
    AppScene scene;
    scene.seed([](LibraryStore& store) {
        store.context().insert(makeNewSite(store.currentProfile()->id, "Fairground", "", 40, -75));
        store.context().insert(makeNewSite(store.currentProfile()->id, "Market", "", 41, -75));
    });
    AppModel& app = scene.make();
    CoverageScreen screen(app, nullptr);
    CoveragePage* page = screen.view().page();
    ASSERT_TRUE(page);
    const std::string other = page->model().site()->name == "Fairground" ? "Market" : "Fairground";
    QAction* pick = nullptr;
    for (QAction* action : page->findChild<QToolButton*>()->menu()->actions())
        if (action->text().toStdString() == other)
            pick = action;
    ASSERT_TRUE(pick);
    pick->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(screen.view().page());
    EXPECT_EQ(screen.view().page()->model().site()->name, other);
    EXPECT_TRUE(app.coverageFiles().has_value());
}

} // namespace

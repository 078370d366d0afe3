// The Coverage page inside the main window over a real application object (simulated devices, a
// real store, the fake clock): the operator leaves it while its shadows and estimate are still
// being worked out on the worker threads, and comes back to a page that finishes them.

#include "app/AppFixture.h"
#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/ui/views/CoverageScreen.h"
#include "Orvane/model/entities/Horn.h"
#include "Orvane/model/entities/Pole.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/RootView.h"

#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

using namespace orvane;
using namespace orvane::test;

namespace {

void clickSidebar(RootView& view, const QString& title)
{
    QListWidget* sidebar = view.sidebar();
    const auto found = sidebar->findItems(title, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << title.toStdString();
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(found.front()).center());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(CoverageInWindow, LeavingThePageWhileItsEstimateRunsAndComingBack)
{
    AppScene scene;
    scene.seed(seedFairgroundWithOneHorn);
    AppModel& app = scene.make();
    PageRegistry pages;
    pages.add(SidebarItem::coverage,
              [&app](QWidget* parent) -> QWidget* { return new CoverageScreen(app, nullptr, {}, parent); });
    RootPageModel root(scene.defaults, app.volunteer(), false);
    RootView view(RootView::Parts{root, pages, false, {}, &app.scheduler(), nullptr, {}});
    view.resize(1300, 760);
    root.appear();
    view.show();
    QApplication::processEvents();

    const auto page = [&] {
        auto* screen = dynamic_cast<CoverageScreen*>(view.page());
        return screen ? screen->view().page() : nullptr;
    };
    // Away and back three times; what the workers still had to answer reaches a page that is gone.
    for (int visit = 0; visit < 3; ++visit) {
        SCOPED_TRACE(visit);
        clickSidebar(view, QStringLiteral("Coverage"));
        ASSERT_NE(page(), nullptr);
        const QPointer<CoverageScreen> left = dynamic_cast<CoverageScreen*>(view.page());
        clickSidebar(view, QStringLiteral("Log"));
        EXPECT_TRUE(left.isNull());
        EXPECT_FALSE(app.coverageFiles().has_value()) << "the page that went took its file actions";
        // The workers answer a page that is gone.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
    }

    clickSidebar(view, QStringLiteral("Coverage"));
    CoveragePage* shown = page();
    ASSERT_NE(shown, nullptr);
    settle(shown->model().session());
    ASSERT_TRUE(shown->model().session().result());
    EXPECT_GT(shown->model().session().result()->loadW, 0);
    EXPECT_TRUE(app.coverageFiles().has_value());
    shot(view, QStringLiteral("coverage"), QStringLiteral("in-window-after-leaving"));
}

} // namespace

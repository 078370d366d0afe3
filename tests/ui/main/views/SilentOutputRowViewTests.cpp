// The silent output row over a real application object (simulated devices and a recording
// privileged installer whose jobs run when the test says), offscreen: each state's status,
// button, Standby note and failure, the removal confirmation and the operator log. PNGs under
// <build>/screenshots/silent-output/.

#include "app/AppFixture.h"
#include "devices/SilentOutputFixture.h"
#include "ui/main/views/ViewTestSupport.h"

#include "Orvane/devices/SilentOutputRow.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/main/views/SilentOutputRowView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace orvane;
using namespace orvane::test;
using namespace orvane::viewtest;

namespace {

// Each test starts with the row on show, Silent Output not installed and the application in
// Standby. A click on the row's button hands a job to the installer, and the job waits in work
// until finishJobs() runs it, so a test can look at the row halfway through an install or a
// removal. Changes from the application and the simulated hardware reach the row through settle().
// The row reports what it did to the application's log, where the tests look for the matching
// lines.
const QString kWant =
    "Want this computer's speakers or headphone jack as the PA? Install Silent Output: while Live, it "
    "takes this computer's own sounds so they stay off the PA.";
const QString kInstalled = "Silent Output is installed: this computer's speakers and headphone jack can be the PA.";

class SilentOutputView : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.standardDevices();
        app = &scene.make();
        settle();
        const std::filesystem::path folder(scene.temp.path().toStdString());
        resource = folder / "app" / "OrvaneSilentOutput.driver";
        // Only the copy under app/ is written. Nothing is put under HAL/, so the row starts out as
        // not installed.
        writeInfoPlist(resource, infoPlist("1"));
        // The last argument decides where jobs run: here they are only queued, which holds the row
        // in its busy state for as long as a test needs.
        installer = SilentOutputInstaller::create(privileged, scene.executor,
                                                  {folder / "HAL" / "OrvaneSilentOutput.driver", resource},
                                                  [this](std::function<void()> w) { work.push_back(std::move(w)); });
        view = std::make_unique<SilentOutputRowView>(installer, app->monitor(), app->isolation(),
                                                     [this](const std::string& line) { app->log().add(line); });
        view->resize(560, view->sizeHint().height());
        darken(*view);
        view->show();
    }
    // Qt's events come last, so that whatever the first two steps posted is handled before a test
    // reads the row.
    void settle()
    {
        scene.runner.runAll();
        scene.executor.runPending();
        QApplication::processEvents();
    }
    void finishJobs()
    {
        // The jobs are moved out before they run, since one that queued another would otherwise
        // grow the vector under the loop. A job queued that way waits for the next call.
        auto pending = std::move(work);
        work.clear();
        for (auto& w : pending)
            w();
        settle();
    }
    void shotOf(const QString& name)
    {
        // heightForWidth() gives -1 when the layout has no height that depends on width; the size
        // hint then serves. The height is worked out for each picture because the texts differ
        // from state to state.
        view->resize(560, view->heightForWidth(560) > 0 ? view->heightForWidth(560) : view->sizeHint().height());
        shot(*view, "silent-output", name);
    }

    // Destruction runs in reverse order: the view goes before the installer, and the installer
    // before the privileged side and the scene it was created with.
    AppScene scene;
    AppModel* app = nullptr;
    SimulatedPrivilegedInstaller privileged;
    std::filesystem::path resource;
    std::shared_ptr<SilentOutputInstaller> installer;
    std::vector<std::function<void()>> work;
    std::unique_ptr<SilentOutputRowView> view;
};

TEST_F(SilentOutputView, InstallsThenAsksBeforeRemoving)
{
    EXPECT_EQ(view->statusLabel()->text(), kWant);
    EXPECT_EQ(view->actionButton()->text(), "Install Silent Output\u2026");
    EXPECT_TRUE(view->actionButton()->isEnabled());
    // isHidden() reads the label's own state, whether or not the window is on screen.
    EXPECT_TRUE(view->standbyNote()->isHidden());
    EXPECT_TRUE(view->errorLabel()->isHidden());
    EXPECT_EQ(view->helpButton()->anchor(), "silent-output");
    shotOf("1-not-installed");

    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(view->statusLabel()->text().startsWith("Installing Silent Output"));
    // Disabled while the job waits, so a second click cannot queue another.
    EXPECT_FALSE(view->actionButton()->isEnabled());
    shotOf("2-installing");
    finishJobs();
    EXPECT_TRUE(scene.logged("Silent Output installed"));
    // Running the job adds no device to the simulated hardware, so the test plugs one in under the
    // Silent Output UID before expecting the installed text.
    scene.hw.plug(simDevice(std::string(AudioDevice::silentOutputUID), "Orvane Silent Output", 2));
    settle();
    EXPECT_EQ(view->statusLabel()->text(), kInstalled);
    EXPECT_EQ(view->actionButton()->text(), "Remove Silent Output\u2026");
    shotOf("3-installed");

    // Cancelling the confirmation changes nothing; its destructive button removes.
    QString asked;
    // The answer has to be set up before the click: by the time mouseClick() returns, the box has
    // been answered and its text stored in asked.
    answerNextBox("Cancel", &asked);
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    EXPECT_EQ(asked, "Remove Silent Output?");
    EXPECT_FALSE(view->row().confirmRemove());
    EXPECT_TRUE(work.empty());
    answerNextBox("Remove Silent Output");
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    EXPECT_FALSE(view->row().confirmRemove());
    EXPECT_TRUE(view->statusLabel()->text().startsWith("Removing Silent Output"));
    finishJobs();
    // The install and the confirmed removal make two requests. The cancelled click made none, so
    // the removal is at index 1.
    ASSERT_EQ(privileged.requests().size(), 2u);
    EXPECT_EQ(privileged.requests()[1].action, PrivilegedRequest::Action::remove);
    EXPECT_TRUE(scene.logged("Silent Output removed"));
}

TEST_F(SilentOutputView, RefusesWhileLiveAndShowsTheLastFailure)
{
    app->selectPADevice("usb-pa");
    settle();
    app->toggleLive("Operator");
    settle();
    ASSERT_TRUE(app->isLiveNow());
    EXPECT_FALSE(view->actionButton()->isEnabled());
    EXPECT_FALSE(view->standbyNote()->isHidden());
    EXPECT_EQ(view->standbyNote()->text(), "Go to Standby first.");
    shotOf("4-live");

    // The same call that went Live now goes back to Standby, and the existing row must open up
    // again without being rebuilt.
    app->toggleLive("Operator");
    settle();
    EXPECT_TRUE(view->actionButton()->isEnabled());
    EXPECT_TRUE(view->standbyNote()->isHidden());

    // Set before the job runs, so the install fails with this text, which must arrive unchanged at
    // the end of the label and in the log line.
    privileged.setOutcome({std::string("pactl not found"), 0, {}});
    QTest::mouseClick(view->actionButton(), Qt::LeftButton);
    finishJobs();
    EXPECT_FALSE(view->errorLabel()->isHidden());
    // The warning symbol, then the error.
    EXPECT_TRUE(view->errorLabel()->text().startsWith("<img src=\"data:image/png"));
    EXPECT_TRUE(view->errorLabel()->text().endsWith("> pactl not found"));
    EXPECT_TRUE(scene.logged("Silent Output install failed: pactl not found"));
    shotOf("5-failed");
}

} // namespace

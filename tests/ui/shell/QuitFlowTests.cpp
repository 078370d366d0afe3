// The quit routine on a real application object over simulated devices, answered through the
// toolkit's alert: Standby quits without asking; Live asks, Cancel keeps the show Live and logs
// nothing, confirming goes to Standby (logged, system state restored) before the exit.

#include "app/AppFixture.h"
#include "ui/shell/ShellWidgetSupport.h"

#include "Orvane/app/AppShellHost.h"
#include "Orvane/app/QuitRoutine.h"
#include "Orvane/ui/shell/ShellPalette.h"
#include "Orvane/ui/shell/WidgetDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using shelltest::saveShot;
using shelltest::widgetApp;

// Runs the quit routine in three situations and checks its answer, whether an alert came up, and
// what the log gained. Each row says whether the show goes Live first and which button is pressed;
// one test body serves them all. It prepares the model, notes the log counts, queues the button
// press and only then asks to quit. Work on the runner and the executor runs only when the test
// drains them, so each step that queues some is followed by both.
struct QuitFlowCase {
    const char* name;
    bool live;
    const char* press; // the alert's button, nullptr when no alert is expected
    QuitRoutine::Answer answer;
    bool liveAfter;
};

class QuitFlow : public ::testing::TestWithParam<QuitFlowCase> { };

TEST_P(QuitFlow, AnswersThroughTheAlert)
{
    const QuitFlowCase& c = GetParam();
    widgetApp();
    AppScene scene;
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    AppModel& model = scene.make();
    model.selectPADevice(std::string("usb-pa"));
    scene.runner.runAll();
    scene.executor.runPending();
    if (c.live) {
        model.toggleLive("Operator");
        scene.runner.runAll();
        scene.executor.runPending();
        // Without an armed model there would be no alert to answer, so the test stops here and
        // prints the log.
        ASSERT_TRUE(model.isolation().isArmed()) << ::testing::PrintToString(scene.logLines());
    }
    // Counted after going Live, so the entries made by arming are not taken for entries made by
    // quitting.
    const std::size_t linesBefore = scene.logLines().size();
    const std::size_t standbyEvents = scene.events("Standby").size();

    AppShellHost host(model, {});
    WidgetDialogs dialogs;
    QuitRoutine quit(dialogs);
    quit.setTarget(&host);
    bool alertSeen = false;
    // Queued before confirmQuit, which does not return while the alert is open; the timer fires
    // inside the alert's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        alertSeen = true;
        EXPECT_EQ(box->text(), "Orvane is Live");
        saveShot(*box, QStringLiteral("quit-alert-") + c.name);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QString::fromUtf8(c.press ? c.press : ""))
                b->click();
    });
    EXPECT_EQ(quit.confirmQuit(), c.answer);
    // Checks both ways: a missing alert fails the Live rows, an unexpected one fails the Standby
    // row.
    EXPECT_EQ(alertSeen, c.press != nullptr);
    scene.runner.runAll();
    scene.executor.runPending();
    EXPECT_EQ(model.isolation().isArmed(), c.liveAfter);
    const auto lines = scene.logLines();
    if (!c.live || c.liveAfter) {
        EXPECT_EQ(lines.size(), linesBefore) << lines.back();
    } else {
        EXPECT_TRUE(scene.logged("Standby; system state restored")) << ::testing::PrintToString(lines);
        const auto events = scene.events("Standby");
        // Stops on a wrong count, because events.back() below needs at least one entry.
        ASSERT_EQ(events.size(), standbyEvents + 1);
        EXPECT_EQ(events.back().source, "Operator");
        EXPECT_EQ(events.back().detail, "System state restored");
    }
}

using R = QuitRoutine::Answer;
INSTANTIATE_TEST_SUITE_P(Shell, QuitFlow,
                         ::testing::Values(QuitFlowCase{"standby", false, nullptr, R::terminateNow, false},
                                           QuitFlowCase{"liveCancel", true, "Cancel", R::cancel, true},
                                           QuitFlowCase{"liveConfirm", true, "Go to Standby and Quit", R::terminateNow,
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::test

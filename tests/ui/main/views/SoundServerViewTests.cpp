// The operator views against the private sound server of the test run (its null sinks
// "orvane_test_pa" and "orvane_test_speakers"): the first-run sheet lists the sinks as PA
// devices, and GO LIVE clicked in the offscreen window moves the default output off the PA sink,
// GO TO STANDBY puts it back. Skipped without the server.

#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/sim/SimulatedHostSleepSettings.h"
#include "Orvane/platform/sim/SimulatedPowerSources.h"
#include "Orvane/platform/sim/SimulatedSystemSettings.h"
#include "Orvane/ui/main/RootPageModel.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/main/views/ConsoleStrip.h"
#include "Orvane/ui/main/views/FirstRunView.h"
#include "Orvane/ui/main/views/PageRegistry.h"
#include "Orvane/ui/main/views/RootView.h"
#include "Orvane/ui/main/views/StatusHeaderView.h"
#include "app/AppOnSoundServer.h"
#include "ui/main/views/ViewTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using viewtest::answerNextBox;
using viewtest::shot;

// Each test opens the application on the sound server with the PA sink as the default, works a
// view with mouse clicks, and checks the outcome in the application's state and, where the default
// output matters, by asking the server through pactl. Results of a click may arrive later, so the
// tests poll for them with waitUntil(). defaultSink() gives an empty string when pactl yields no
// value.
std::string defaultSink()
{
    return pactl({"get-default-sink"}).value_or("");
}

class ViewsOnSoundServer : public ::testing::Test, protected AppOnSoundServer {
protected:
    void SetUp() override
    {
        // GTEST_SKIP() in SetUp() also keeps the test body from running, so the bodies can count
        // on an opened application.
        if (!testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        // A fatal failure inside open() would return from open() alone; the wrapper ends SetUp()
        // too, and the body is then not run.
        ASSERT_NO_FATAL_FAILURE(open({.defaultSink = "orvane_test_pa"}));
    }
};

TEST_F(ViewsOnSoundServer, FirstRunListsTheServersSinksAndPinsTheChosenOne)
{
    // Declared ahead of the sheet, so they outlive it. Power, sleep and system settings are
    // simulated here, while the devices come from the server.
    SimulatedPowerSources power;
    SimulatedHostSleepSettings sleepSettings;
    SimulatedSystemSettings settings;
    FirstRunSheetServices services{{power, sleepSettings, {}}, {}, systemSettingsOpener(*app, settings), {}};
    std::unique_ptr<QDialog> sheet(makeFirstRunSheet(*app, services, {}));
    auto& view = static_cast<FirstRunView&>(*sheet);
    view.show();
    // Finds the row afresh on each call, because choosing a device rebuilds the list and an
    // earlier pointer may no longer be valid. Gives null when no visible row has the name.
    auto rowWith = [&](const QString& name) -> QPushButton* {
        for (auto* row : view.findChildren<QPushButton*>("deviceRow"))
            if (row->isVisibleTo(&view) && row->text().contains(name))
                return row;
        return nullptr;
    };
    ASSERT_NE(rowWith("Test_PA"), nullptr);
    ASSERT_NE(rowWith("Test_Speakers"), nullptr);
    shot(view, "first-run", "sound-server-sinks");

    // The server's default is the PA sink, so a pin on the speakers can only come from this click.
    QTest::mouseClick(rowWith("Test_Speakers"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->engine().pinnedDeviceUID() == "orvane_test_speakers"; }));
    EXPECT_TRUE(view.continueButton()->isEnabled());
    // The rebuilt list marks the new choice, and only it.
    EXPECT_TRUE(waitUntil([&] {
        // Either row may be missing during a rebuild, so each is checked for null first and the
        // wait simply goes on.
        return rowWith("Test_Speakers") && rowWith("Test_Speakers")->isChecked() && rowWith("Test_PA") &&
            !rowWith("Test_PA")->isChecked();
    }));
}

TEST_F(ViewsOnSoundServer, GoLiveInTheWindowMovesTheDefaultOffThePAAndStandbyPutsItBack)
{
    app->selectPADevice(std::string("orvane_test_pa"));
    ASSERT_TRUE(waitUntil([&] { return app->engine().isRunning(); })) << app->lastErrorText().value_or("");
    // Selecting the PA has left the default on it; the last check must find this same state again.
    ASSERT_EQ(defaultSink(), "orvane_test_pa");

    RootPageModel root(defaults, app->volunteer(), false);
    PageRegistry pages;
    RootView window(RootView::Parts{root, pages, false, {}, &app->scheduler(), &app->audition(), {}});
    auto* header = new StatusHeaderView(*app, StatusHeaderView::Extras{&app->paMonitor(), &app->audition()});
    window.setStatusHeader(header);
    window.resize(1300, 760);
    root.appear();
    window.show();

    QAbstractButton* goLive = header->strip().key("GO LIVE");
    ASSERT_NE(goLive, nullptr);
    QTest::mouseClick(goLive, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->isLiveNow(); })) << app->lastErrorText().value_or("");
    const std::string moved = defaultSink();
    EXPECT_NE(moved, "orvane_test_pa");
    // An empty answer would also differ from the PA's name, so the check above is not enough
    // alone.
    EXPECT_FALSE(moved.empty());
    header->refresh();
    shot(window, "main-window", "sound-server-live");

    QAbstractButton* standby = header->strip().key("GO TO STANDBY");
    ASSERT_NE(standby, nullptr);
    // Going to Standby asks for confirmation, so the answer is set up before the click.
    answerNextBox("Go to Standby");
    QTest::mouseClick(standby, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !app->isLiveNow(); }));
    // Read without a wait: the default has to be back by the time isLiveNow() turns false.
    EXPECT_EQ(defaultSink(), "orvane_test_pa");
}

} // namespace
} // namespace orvane::test

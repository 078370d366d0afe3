// The Speakers page's cards that live here: the live microphone card only for a connected PA
// device with an input, and the monitor card (its picker over simulated devices, and over the
// test sound server's null sinks); PNGs under <build>/screenshots/SpeakersPage/.

#include "ui/sound/views/SoundViewSupport.h"

#include "Orvane/engine/MonitorController.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/sim/SimulatedSystemSettings.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/sound/views/LiveMicCard.h"
#include "Orvane/ui/sound/views/MonitorCard.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"
#include "Orvane/ui/sound/views/SpeakersCard.h"
#include "app/AppOnSoundServer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace orvane;
using namespace orvane::soundtest;

namespace {

QStringList pickerEntries(const MonitorCard& card)
{
    QStringList out;
    for (int i = 0; i < card.devicePicker()->count(); ++i)
        out << card.devicePicker()->itemText(i);
    return out;
}

} // namespace

using SpeakersFrame = SoundAppTest;

TEST_F(SpeakersFrame, LiveMicCardOnlyForAConnectedPAWithAnInput)
{
    scene->hw.plug(test::simBox("bt", "Pocket Speaker", 2, audioTransport::bluetooth));
    scene->executor.runPending();
    OutputSettingsView view(*app, OutputSettingsView::Part::paDevice);
    darken(view);
    shot(view, QStringLiteral("SpeakersPage"), QStringLiteral("monitor-and-mic"), {760, 900});
    ASSERT_NE(view.liveMicCard(), nullptr);
    EXPECT_TRUE(view.liveMicCard()->isVisibleTo(&view));

    auto* monitor = view.findChild<MonitorCard*>();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(pickerEntries(*monitor),
              (QStringList{QStringLiteral("This computer's speakers or headphones"),
                           QStringLiteral("Pocket Speaker (Bluetooth, a little behind)")}));
    EXPECT_FALSE(monitor->bluetoothNote()->isVisibleTo(monitor));
    monitor->devicePicker()->setCurrentIndex(1);
    emit monitor->devicePicker()->activated(1);
    EXPECT_EQ(app->paMonitor().deviceUID(), "bt");
    EXPECT_TRUE(monitor->bluetoothNote()->isVisibleTo(monitor));

    // The monitor's box unplugged: still chosen, shown as not connected.
    scene->hw.unplug(scene->hw.idOf("bt"));
    scene->executor.runPending();
    EXPECT_EQ(monitor->devicePicker()->currentText(), QStringLiteral("Not connected"));

    // The PA box gone: no live microphone card.
    scene->hw.unplug(scene->hw.idOf("usb-pa"));
    scene->executor.runPending();
    EXPECT_FALSE(view.liveMicCard()->isVisibleTo(&view));
}

// "Open Sound Settings" beside the not-listed hints of the Speakers card and the monitor card
// opens the desktop's sound settings through the page's opener; a desktop without any tells the
// operator in a toast.
TEST_F(SpeakersFrame, NotListedHintsOpenTheDesktopSoundSettings)
{
    SimulatedSystemSettings desktop;
    OutputSettingsView view(*app, OutputSettingsView::Part::paDevice,
                            {.openSettings = systemSettingsOpener(*app, desktop)});
    auto* speakers = view.findChild<SpeakersCard*>();
    auto* monitor = view.findChild<MonitorCard*>();
    ASSERT_NE(speakers, nullptr);
    ASSERT_NE(monitor, nullptr);
    for (QPushButton* open : {speakers->openSoundSettingsButton(), monitor->openSoundSettingsButton()}) {
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), QStringLiteral("Open Sound Settings"));
    }

    speakers->openSoundSettingsButton()->click();
    monitor->openSoundSettingsButton()->click();
    EXPECT_EQ(desktop.opened, (std::vector{SystemSettings::Pane::sound, SystemSettings::Pane::sound}));
    EXPECT_FALSE(app->toast());

    desktop.unavailable.insert(SystemSettings::Pane::sound);
    monitor->openSoundSettingsButton()->click();
    EXPECT_EQ(desktop.opened.size(), 3U);
    ASSERT_TRUE(app->toast());
    EXPECT_EQ(*app->toast(), SystemSettings::unavailableText(SystemSettings::Pane::sound));
}

namespace {

class MonitorPickerOnPulse : public SoundViewTest, protected test::AppOnSoundServer {
protected:
    void SetUp() override
    {
        SoundViewTest::SetUp();
        if (!test::testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        ASSERT_NO_FATAL_FAILURE(open({.savedDevice = "orvane_test_pa", .demo = false}));
    }
};

} // namespace

TEST_F(MonitorPickerOnPulse, ListsTheServersNullSinksButNotThePA)
{
    test::TestSink headphones("orvane_test_headphones", "Desk_headphones");
    ASSERT_TRUE(headphones.loaded());
    QStringList entries;
    // The new sink reaches the device monitor through the server's events.
    for (int i = 0; i < 500 && !entries.contains(QStringLiteral("Desk_headphones")); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        app->monitor().refresh();
        MonitorCard card(app->paMonitor(), app->monitor());
        entries = pickerEntries(card);
    }
    EXPECT_TRUE(entries.contains(QStringLiteral("Desk_headphones"))) << entries.join(u'|').toStdString();
    EXPECT_EQ(entries.front(), QStringLiteral("This computer's speakers or headphones"));
    EXPECT_EQ(app->engine().pinnedDeviceUID(), "orvane_test_pa");
    for (const QString& e : entries)
        EXPECT_FALSE(e.contains(QStringLiteral("orvane_test_pa"))) << e.toStdString();
}

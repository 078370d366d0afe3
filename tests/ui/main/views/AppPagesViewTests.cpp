// The Pre-Show Check page and the first-run sheet made over a real application object
// (simulated devices, a real store, the fake clock), offscreen: the state read from the
// services, the test tone with its confirmation, the device rows and hints, the Bluetooth rows,
// the silent output row, the host step and the desktop settings. PNGs under
// <build>/screenshots/pre-show/ and <build>/screenshots/first-run/.

#include "app/AppFixture.h"
#include "ui/main/views/ViewTestSupport.h"

#include "Orvane/app/Dialogs.h"
#include "Orvane/platform/sim/SimulatedHostSleepSettings.h"
#include "Orvane/platform/sim/SimulatedPowerSources.h"
#include "Orvane/platform/sim/SimulatedPrivilegedInstaller.h"
#include "Orvane/platform/sim/SimulatedSystemSettings.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/kit/HelpBook.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/main/AppPreShowState.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/FirstRunModel.h"
#include "Orvane/ui/main/views/AppPages.h"
#include "Orvane/ui/main/views/BluetoothKeepAwakeRow.h"
#include "Orvane/ui/main/views/BluetoothPARow.h"
#include "Orvane/ui/main/views/DeviceHintsNotListed.h"
#include "Orvane/ui/main/views/FirstRunView.h"
#include "Orvane/ui/main/views/PreShowCheckView.h"
#include "Orvane/ui/main/views/SilentOutputRowView.h"
#include "Orvane/ui/main/views/TestToneButtons.h"
#include "Orvane/ui/sound/views/OutputSettingsView.h"
#include "Orvane/ui/sound/views/SpeakersCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <deque>

using namespace orvane;
using namespace orvane::test;
using namespace orvane::viewtest;

namespace {

using orvane::viewtest::TextClipboard;

// Stands in for the alert windows: alert gives the queued answers in turn and keeps each question
// for the test to read. An answer is the index of a button, in the order the alert lists them.
struct AnsweringDialogs final : Dialogs {
    int alert(const Alert& a) override
    {
        asked.push_back(a);
        // With no answer queued the result is -1, which is the index of no button, so an
        // unexpected question doesn't press one by accident.
        if (answers.empty())
            return -1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Both file panels behave as if the user had chosen nothing.
    std::optional<std::filesystem::path> open(const OpenPanel&) override { return std::nullopt; }
    std::optional<std::filesystem::path> save(const SavePanel&) override { return std::nullopt; }
    std::deque<int> answers;
    std::vector<Alert> asked;
};

// Finds the first button with this text that would be visible if root were shown, which also works
// while root itself is hidden. The result is null when there is none, so a caller that clicks it
// straight away relies on the button being there.
QPushButton* buttonNamed(QWidget& root, const QString& text)
{
    for (auto* b : root.findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(&root))
            return b;
    return nullptr;
}

class AppPages : public ::testing::Test {
protected:
    // The scene owns the application object; app below is a borrowed pointer into it and is good
    // for as long as the scene lives.
    AppScene scene;
    AppModel* app = nullptr;
    void SetUp() override
    {
        // The devices are plugged in before the application is made, so it finds them at its start
        // and not through a later change.
        scene.standardDevices();
        scene.hw.plug(simBox("bt-boom", "Boom Speaker", 2, audioTransport::bluetooth));
        app = &scene.make();
        settle();
    }
    // Runs everything that is waiting: queued background work first, then what that work handed to
    // the main executor, then Qt's events. Widgets replaced along the way are destroyed here, so a
    // pointer to a child of a rebuilt step must be looked up again afterwards.
    void settle()
    {
        scene.runner.runAll();
        scene.executor.runPending();
        QApplication::processEvents();
        // Steps rebuilt by the sheet leave their old content to deleteLater.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Chooses the PA device and checks that the engine took it. A failed ASSERT leaves this helper
    // but not the test that called it, so the test goes on after the failure is reported.
    void pin(const std::string& uid)
    {
        app->selectPADevice(uid);
        settle();
        ASSERT_EQ(app->engine().pinnedDeviceUID(), uid);
    }
};

} // namespace

TEST_F(AppPages, PreShowStateIsReadFromTheServicesAndFollowsThem)
{
    pin("usb-pa");
    AppPreShowState source(*app);
    // Attached after the device was pinned, so it counts only the changes made from here on.
    QSignalSpy changed(&source, &AppPreShowState::changed);
    PreShowCheck::State s = source.preShowState();
    EXPECT_EQ(s.paName, QString("USB PA"));
    EXPECT_TRUE(s.paRunning);
    EXPECT_FALSE(s.paMissing);
    EXPECT_FALSE(s.paIsBuiltIn);
    EXPECT_FALSE(s.isLive);
    EXPECT_FALSE(s.isHeld);
    EXPECT_FALSE(s.lastProblem);
    EXPECT_TRUE(s.coverage.empty());

    // The computer's own output is the PA only beside the silent output.
    scene.hw.plug(simBox(std::string(AudioDevice::silentOutputUID), "Silent Output", 2, audioTransport::virtualDevice));
    settle();
    pin("speakers");
    EXPECT_TRUE(source.preShowState().paIsBuiltIn);
    EXPECT_TRUE(source.preShowState().silentOutputPresent);
    // Holding the scheduler and setting an error are two separate services. Both must show up in
    // the same state without the source being made again.
    app->scheduler().setHeld(true);
    app->setLastError(std::string("The PA device could not be opened"));
    s = source.preShowState();
    EXPECT_TRUE(s.isHeld);
    EXPECT_EQ(s.lastProblem, QString("The PA device could not be opened"));
    // Pinning, holding and the error each ought to signal. The count is a lower bound, because
    // plugging and pinning a device may signal more than once.
    EXPECT_GE(changed.count(), 3);

    // Unplugged: the line names it as not connected.
    pin("usb-pa");
    scene.hw.unplug(scene.hw.idOf("usb-pa"));
    settle();
    s = source.preShowState();
    // Either reading will do for an unplugged device: missing, or simply no longer running. What
    // is fixed is the first line of the check, which has to fail.
    EXPECT_TRUE(s.paMissing || !s.paRunning);
    EXPECT_EQ(PreShowCheck::items(s).front().status, IsolationCheck::Status::fail);
}

TEST_F(AppPages, PreShowPageOffersTheToneOnlyWhenItCanPlayAndAsksFirst)
{
    // The tone button is enabled only when there is something to play on, so a device is pinned
    // before the page is made.
    pin("usb-pa");
    TextClipboard clipboard;
    AnsweringDialogs dialogs;
    std::unique_ptr<QWidget> page(
        makePreShowPage(*app, {clipboard, &dialogs, Calendar("UTC", "en_US"), "1.0 (?)", "FOH"}));
    darken(*page);
    page->resize(900, 700);
    // The factory returns a plain widget. The cast holds as long as makePreShowPage builds a
    // PreShowCheckView.
    auto& view = static_cast<PreShowCheckView&>(*page);
    EXPECT_EQ(view.helpButton()->anchor(), "pre-show");
    auto* tone = page->findChild<TestToneButtons*>();
    ASSERT_NE(tone, nullptr);
    ASSERT_NE(tone->meter(), nullptr);
    EXPECT_TRUE(tone->playButton()->isEnabled());
    shot(*page, "pre-show", "app-standby");

    // Cancel plays nothing; "Play for 5 s" plays the quick check, and the button waits for it.
    dialogs.answers = {1, 0};
    QTest::mouseClick(tone->playButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(app->engine().isPlaying());
    QTest::mouseClick(tone->playButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].message, TestToneButtons::kConfirmTitle);
    EXPECT_EQ(dialogs.asked[0].buttons, (std::vector<std::string>{"Play for 5 s", "Cancel"}));
    EXPECT_TRUE(app->engine().isPlaying());
    EXPECT_EQ(app->engine().nowPlaying()->title, "Test tone \u00B7 Quick check (1 kHz, \u221230 dBFS, 5 s)");
    // While the tone plays, its button is off, so a second click can't start another one over it.
    EXPECT_FALSE(tone->playButton()->isEnabled());
    shot(*page, "pre-show", "app-tone-playing");

    // The lines follow the services without a new page.
    app->engine().stop();
    app->scheduler().setHeld(true);
    settle();
    // The held line is looked for by its text among all labels, so the test doesn't depend on
    // where the page places it.
    bool heldLine = false;
    for (auto* label : page->findChildren<QLabel*>())
        heldLine |= label->text() == "On hold: due announcements are skipped";
    EXPECT_TRUE(heldLine);
    EXPECT_TRUE(tone->playButton()->isEnabled());
}

TEST_F(AppPages, FirstRunSheetOverTheAppPinsShowsHintsAndTheBluetoothRows)
{
    SimulatedPowerSources power;
    SimulatedHostSleepSettings sleepSettings;
    sleepSettings.values = {{"sleep", "0"}};
    SimulatedSystemSettings settings;
    // Makes this desktop one without energy settings, which the host step near the end needs for
    // its toast.
    settings.unavailable = {SystemSettings::Pane::energy};
    int done = 0;
    int demo = 0;
    std::vector<PairedSpeaker> paired{{"Boom Speaker", "aa:bb:cc:dd:ee:ff", false}};
    // The function that would run the host step's work elsewhere runs it on the spot here, so its
    // result is there as soon as the step is. The other callbacks hold references to the locals
    // above, which are declared before the sheet and so outlive it.
    FirstRunSheetServices services{{power, sleepSettings, [](std::function<void()> work) { work(); }},
                                   [&] { return paired; },
                                   systemSettingsOpener(*app, settings),
                                   [&] { ++demo; }};
    std::unique_ptr<QDialog> sheet(makeFirstRunSheet(*app, services, [&] { ++done; }));
    auto& view = static_cast<FirstRunView&>(*sheet);
    darken(view);
    view.show();

    // Step 1: one row per candidate output (not the computer's own without the silent output),
    // nothing chosen yet; the Bluetooth rows below.
    auto rows = view.findChildren<QPushButton*>("deviceRow");
    ASSERT_EQ(rows.size(), 2);
    // Without a chosen device the sheet can't go on.
    EXPECT_FALSE(view.continueButton()->isEnabled());
    auto* keepAwake = view.findChild<BluetoothKeepAwakeRow*>();
    ASSERT_NE(keepAwake, nullptr);
    // The row exists from the start but stays hidden until a Bluetooth speaker is the PA device.
    EXPECT_FALSE(keepAwake->isVisibleTo(&view));
    QTest::mouseClick(view.findChild<DeviceHints::NotListed*>()->openButton(), Qt::LeftButton);
    EXPECT_EQ(settings.opened, std::vector{SystemSettings::Pane::sound});

    // Choosing the Bluetooth speaker pins it, shows its warning and the keep-awake switch.
    for (auto* row : rows)
        if (row->text().contains("Boom Speaker"))
            QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_EQ(app->engine().pinnedDeviceUID(), std::optional<std::string>("bt-boom"));
    EXPECT_TRUE(view.continueButton()->isEnabled());
    // Looked up again because choosing a device can rebuild the step, and settle destroys the old
    // content; the pointer from before may be dangling.
    keepAwake = view.findChild<BluetoothKeepAwakeRow*>();
    ASSERT_NE(keepAwake, nullptr);
    EXPECT_TRUE(keepAwake->isVisibleTo(&view));
    // The switch has two effects, and both are checked in each direction: the stored setting, and
    // the volume of the engine's keep-awake node, which goes to 0 and back to 1.
    keepAwake->toggle()->click(); // off
    EXPECT_EQ(scene.defaults.boolValue(BluetoothKeepAwakeRow::kKey), false);
    EXPECT_EQ(app->engine().masterNodes().keepAwakeVolume, 0.0f);
    keepAwake->toggle()->click(); // on again, the speaker is there
    EXPECT_EQ(app->engine().masterNodes().keepAwakeVolume, 1.0f);
    shot(view, "first-run", "app-1-bluetooth-chosen");

    // The connect sheet from the Bluetooth row; choosing a speaker closes it and connects.
    auto* bluetooth = view.findChild<BluetoothPARow*>();
    ASSERT_NE(bluetooth, nullptr);
    EXPECT_TRUE(bluetooth->connectButton()->isEnabled());
    // The click returns with the sheet open, so the test can go on pressing buttons inside it;
    // sheet() is null again once it has closed.
    QTest::mouseClick(bluetooth->connectButton(), Qt::LeftButton);
    ASSERT_NE(bluetooth->sheet(), nullptr);
    QTest::mouseClick(buttonNamed(*bluetooth->sheet(), "Open Bluetooth Settings"), Qt::LeftButton);
    EXPECT_EQ(settings.opened.back(), SystemSettings::Pane::bluetooth);
    auto speakers = bluetooth->sheet()->findChildren<QPushButton*>("speakerRow");
    ASSERT_EQ(speakers.size(), 1);
    QTest::mouseClick(speakers[0], Qt::LeftButton);
    // Only Qt's events are run here, not settle. Settle would finish the connection as well, and
    // the Connecting text could no longer be seen.
    QApplication::processEvents();
    EXPECT_EQ(bluetooth->sheet(), nullptr);
    EXPECT_EQ(bluetooth->statusLabel()->text(), "Connecting to Boom Speaker\u2026");
    settle(); // the connection ends (here: it makes the speaker the PA device again)

    // Step 2: the reference tone and Stop follow the engine.
    pin("usb-pa");
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    auto* tone = view.findChild<TestToneButtons*>();
    ASSERT_NE(tone, nullptr);
    // Play and Stop are opposites: in silence only Play is enabled, and once the tone sounds Stop
    // must be.
    EXPECT_TRUE(tone->playButton()->isEnabled());
    EXPECT_FALSE(tone->stopButton()->isEnabled());
    QTest::mouseClick(tone->playButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(app->engine().isPlaying());
    EXPECT_TRUE(tone->stopButton()->isEnabled());
    shot(view, "first-run", "app-2-tone-playing");
    QTest::mouseClick(tone->stopButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(app->engine().isPlaying());

    // Step 3: the picked preset is applied on Continue.
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    settle();
    // Picked by its text and by being visible, so a radio button on a step that isn't showing
    // can't be taken for it.
    QRadioButton* flat = nullptr;
    for (auto* radio : view.findChildren<QRadioButton*>())
        if (radio->text() == "Flat" && radio->isVisibleTo(&view))
            flat = radio;
    ASSERT_NE(flat, nullptr);
    flat->click();
    // Selecting the preset changes nothing yet, so going no further leaves the application as it
    // was; the Continue below applies it.
    EXPECT_NE(app->presetName(), "Flat");
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(app->presetName(), "Flat");

    // Step 5: the host lines, and the energy settings that this desktop lacks give a toast.
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(view.continueButton()->text(), "Finish");
    EXPECT_EQ(view.helpButton()->anchor(), "first-run");
    // Exactly one read shows that the host's sleep settings are not read again each time the sheet
    // changes.
    EXPECT_EQ(sleepSettings.reads, 1);
    auto* energy = view.findChild<QPushButton*>("openEnergySettings");
    ASSERT_NE(energy, nullptr);
    QTest::mouseClick(energy, Qt::LeftButton);
    // The request is recorded even though the pane is unavailable. The failure reaches the user
    // through the toast, whose text comes from the settings layer.
    EXPECT_EQ(settings.opened.back(), SystemSettings::Pane::energy);
    EXPECT_EQ(app->toast(), SystemSettings::unavailableText(SystemSettings::Pane::energy));
    shot(view, "first-run", "app-5-host");

    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    // Finishing calls back once, closes the sheet and logs one event naming the device and the
    // preset. The demo callback stays untouched, since its button was not pressed.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(demo, 0);
    ASSERT_EQ(scene.events("First-run setup finished").size(), 1u);
    EXPECT_EQ(scene.events("First-run setup finished")[0].detail, "PA: USB PA \u00B7 preset Flat");
}

TEST_F(AppPages, LockedBluetoothRowStillShowsItsStatusAndHintsNameTheirDevices)
{
    std::vector<PairedSpeaker> none;
    std::vector<SystemSettings::Pane> opened;
    QWidget panel;
    darken(panel);
    auto* column = new QVBoxLayout(&panel);
    // The second argument locks the row, as it is while Live. The rows are made with plain new;
    // adding them to the layout gives them to the panel, which deletes them.
    auto* row = new BluetoothPARow(
        *app, true, [&] { return none; }, [&](SystemSettings::Pane p) { opened.push_back(p); });
    auto* pa = new DeviceHints::NotListed(false, [&](SystemSettings::Pane p) { opened.push_back(p); });
    // Given an empty function as its opener, so the click further down has nothing to call and
    // must not try.
    auto* monitor = new DeviceHints::NotListed(true, {});
    column->addWidget(row);
    column->addWidget(pa);
    column->addWidget(monitor);
    panel.resize(620, 200);
    panel.show();

    EXPECT_FALSE(row->connectButton()->isEnabled());
    // The status stays hidden until there is something to report.
    EXPECT_FALSE(row->statusLabel()->isVisibleTo(&panel));
    // Starts the connection on the application directly, since the locked row's own button is off.
    // The row must follow it all the same.
    app->connectBluetoothSpeaker(PairedSpeaker{"Boom Speaker", "aa:bb:cc:dd:ee:ff", false});
    EXPECT_TRUE(row->statusLabel()->isVisibleTo(&panel));
    EXPECT_EQ(row->statusLabel()->text(), "Connecting to Boom Speaker\u2026");
    EXPECT_TRUE(pa->hint()->text().startsWith("Bluetooth speaker not listed?"));
    EXPECT_TRUE(monitor->hint()->text().startsWith("Bluetooth headphones not listed?"));
    shot(panel, "first-run", "bluetooth-row-locked-and-hints");

    // A hint without an opener does nothing; the PA hint opens the sound settings.
    QTest::mouseClick(monitor->openButton(), Qt::LeftButton);
    QTest::mouseClick(pa->openButton(), Qt::LeftButton);
    // Two hints were clicked and one entry was recorded, so the one without an opener did nothing.
    EXPECT_EQ(opened, std::vector{SystemSettings::Pane::sound});
    // Lets the connection begun above end while the row that shows it still exists.
    settle();
}

TEST_F(AppPages, SilentOutputRowOnTheDeviceStepAndUnderSpeakerNotListed)
{
    SimulatedPrivilegedInstaller privileged;
    // Makes a new installer at each call. The function passed last drops the work it is given, so
    // no background work runs in this test.
    const SilentOutputSource source = [&] {
        return SilentOutputInstaller::create(privileged, scene.executor, {}, [](std::function<void()>) {});
    };
    std::vector<PairedSpeaker> none;
    const BluetoothConnectSheet::Source paired = [&] { return none; };

    // The Speakers page: the Bluetooth row is locked while Live, the silent output row is not
    // (it says to go to Standby first); its help button opens the book at "zones".
    OutputSettingsView speakers(*app, OutputSettingsView::Part::paDevice,
                                {.notListed = [&] { return makeSpeakerNotListedRows(*app, paired, {}, source); }});
    auto* card = speakers.findChild<SpeakersCard*>();
    ASSERT_NE(card, nullptr);
    auto* silent = card->findChild<SilentOutputRowView*>();
    ASSERT_NE(silent, nullptr);
    auto* bluetooth = card->findChild<BluetoothPARow*>();
    ASSERT_NE(bluetooth, nullptr);
    EXPECT_TRUE(bluetooth->connectButton()->isEnabled());
    pin("usb-pa");
    app->toggleLive("Operator");
    settle();
    ASSERT_TRUE(app->isLiveNow());
    // Going Live replaces the Bluetooth row, so it is counted and looked up anew; a count of two
    // would mean that the old one was left behind. The silent output row is kept, which is why its
    // pointer is used throughout.
    ASSERT_EQ(card->findChildren<BluetoothPARow*>().size(), 1);
    EXPECT_FALSE(card->findChild<BluetoothPARow*>()->connectButton()->isEnabled());
    // The view is never shown in this test, so isVisible would be false in any case; isHidden asks
    // about the note itself.
    EXPECT_FALSE(silent->standbyNote()->isHidden());
    app->toggleLive("Operator");
    settle();
    EXPECT_TRUE(card->findChild<BluetoothPARow*>()->connectButton()->isEnabled());
    EXPECT_TRUE(silent->standbyNote()->isHidden());
    QTest::mouseClick(card->helpButton(), Qt::LeftButton);
    EXPECT_EQ(HelpBook::shared().page(), "zones");
    // The help book is shared by the whole process, so it is closed here and doesn't stay open for
    // later tests.
    HelpBook::shared().hide();

    // The first-run device step, under the Bluetooth rows.
    SimulatedPowerSources power;
    SimulatedHostSleepSettings sleepSettings;
    // The openers for settings and the demo are left empty because nothing here presses them. The
    // installer source at the end is what brings the silent output row into the device step.
    FirstRunSheetServices services{
        {power, sleepSettings, [](std::function<void()> work) { work(); }}, paired, {}, {}, source};
    std::unique_ptr<QDialog> sheet(makeFirstRunSheet(*app, services, {}));
    darken(*sheet);
    sheet->show();
    auto* row = sheet->findChild<SilentOutputRowView*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->actionButton()->text(), "Install Silent Output\u2026");
    shot(*sheet, "first-run", "app-1-silent-output");
}

// The first-run sheet offscreen: each step, Continue disabled without a device, Return as
// Continue, the refused code, and the finish. A PNG of each step under screenshots/first-run/.

#include "ui/Screenshots.h"
#include "ui/main/LogTestSupport.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/main/FirstRunModel.h"
#include "Orvane/ui/main/views/BluetoothConnectSheet.h"
#include "Orvane/ui/main/views/FirstRunView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace orvane;
using namespace orvane::testing;

namespace {

struct SheetApp final : FirstRunApp {
    std::optional<std::string> pinned;
    std::vector<AudioDevice> devices;
    std::vector<std::function<void(HostChecks)>> reads;
    std::optional<std::string> pinnedDeviceUID() const override { return pinned; }
    std::optional<std::string> pinnedDeviceName() const override { return pinned; }
    std::vector<AudioDevice> outputDevices() const override { return devices; }
    void selectPADevice(const std::string& uid) override { pinned = uid; }
    void applyPreset(const std::string&) override { }
    // The callback is kept instead of answered, so the test can look at the step while the checks
    // are still running and then give the result itself.
    void readHostChecks(std::function<void(HostChecks)> done) override { reads.push_back(std::move(done)); }
};

// Shows the widget, fits it to its content and lets Qt lay it out before saving. The widget stays
// visible afterwards, and the later visibility checks count on that.
void shot(QWidget& widget, const QString& name)
{
    widget.show();
    widget.adjustSize();
    QApplication::processEvents();
    orvane::viewtest::saveScreenshot(widget, QStringLiteral("first-run"), name);
}

} // namespace

class FirstRunViewTest : public LogStoreFixture { };

TEST_F(FirstRunViewTest, WalksEveryStep)
{
    SheetApp app;
    AudioDevice usb;
    usb.uid = "usb-1";
    usb.name = "USB Audio CODEC";
    usb.outputChannels = 2;
    usb.nominalSampleRate = 48000;
    // A copy of the USB device with another uid, name and connection, so the two rows differ in
    // nothing else.
    AudioDevice bt = usb;
    bt.uid = "bt-1";
    bt.name = "Boom Speaker";
    bt.connection = AudioDevice::Connection::bluetooth;
    app.devices = {usb, bt};
    Defaults defaults{folder.path() / "defaults.json"};
    FakeExecutor executor{clock};
    VolunteerLock volunteer{defaults, executor};
    FirstRunModel model(app, volunteer, *store);
    FirstRunView view(model);
    view.setPalette(QPalette(QColor(40, 40, 44)));
    QStringList anchors;
    QObject::connect(&view, &FirstRunView::helpRequested, [&](const QString& a) { anchors << a; });

    EXPECT_FALSE(view.continueButton()->isEnabled());
    // The view is not shown yet, so isVisible() would be false for each of its buttons.
    // isVisibleTo() asks whether the button would show once the view does.
    EXPECT_FALSE(view.backButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.demoButton()->isVisibleTo(&view));
    shot(view, "1-device-none-chosen");
    // Escape must not dismiss the setup.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(view.isVisible());
    // Help is clicked on this step and again on the code step. The two anchors recorded,
    // "hardware" and "first-run", show that the help topic follows the step.
    QTest::mouseClick(view.helpButton(), Qt::LeftButton);

    const auto rows = view.findChildren<QPushButton*>("deviceRow");
    ASSERT_EQ(rows.size(), 2);
    // The rows follow the order of the device list, so the second row is the Bluetooth speaker.
    // Choosing it pins the device at once and enables Continue.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(app.pinned, "bt-1");
    EXPECT_TRUE(view.continueButton()->isEnabled());
    shot(view, "1-device-bluetooth");

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.stepLabel()->text(), "Step 2 of 5 \u00B7 Test tone");
    shot(view, "2-tone");
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    shot(view, "3-profile");
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    QTest::mouseClick(view.helpButton(), Qt::LeftButton);
    EXPECT_EQ(anchors, (QStringList{"hardware", "first-run"}));

    auto* field = view.findChild<QLineEdit*>("codeField");
    ASSERT_NE(field, nullptr);
    // Letters are dropped as they are typed, so "12ab" leaves "12". That is two digits short, and
    // Continue must refuse it.
    QTest::keyClicks(field, "12ab");
    EXPECT_EQ(model.code(), "12");
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    ASSERT_NE(view.findChild<QLabel*>("codeError"), nullptr);
    EXPECT_EQ(view.findChild<QLabel*>("codeError")->text(), "Use exactly four digits.");
    shot(view, "4-code-refused");
    // The field is looked up again after the refusal, so the test does not depend on the earlier
    // widget still being the one in use.
    field = view.findChild<QLineEdit*>("codeField");
    // The refused digits are kept: "12" plus "345" would be five, and the field stops at four,
    // giving "1234".
    QTest::keyClicks(field, "345");
    EXPECT_EQ(model.code(), "1234");
    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    EXPECT_TRUE(volunteer.hasCode());
    EXPECT_EQ(view.continueButton()->text(), "Finish");
    shot(view, "5-host-checking");
    // Reaching the last step asks for the host checks exactly once, and nothing has answered yet.
    // The call below delivers the result, so the step goes from checking to its finished lines.
    ASSERT_EQ(app.reads.size(), 1u);
    app.reads[0](HostChecks{false, 10, true});
    shot(view, "5-host-lines");

    QTest::mouseClick(view.continueButton(), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    // Finish writes a single log line that sums up the choices. No preset was picked on the way,
    // so the one named here is the model's own starting choice.
    EXPECT_EQ(events(),
              (std::vector<std::string>{"First-run setup finished | PA: bt-1 \u00B7 preset VOD AUX1 "
                                        "(Kestrelton) \u00B7 volunteer code set | ok | Operator"}));
}

TEST(BluetoothConnectSheetView, EmptyThenFilledAndChoosingCloses)
{
    std::vector<PairedSpeaker> paired;
    std::vector<std::string> connected;
    // The sheet gets its speakers through the first callback and reports a choice through the
    // second, so the test controls both through two local vectors.
    BluetoothConnectSheet sheet([&] { return paired; },
                                [&](const PairedSpeaker& s) { connected.push_back(s.address); });
    shot(sheet, "connect-sheet-empty");
    ASSERT_NE(sheet.findChild<QLabel*>("noSpeakers"), nullptr);
    EXPECT_TRUE(sheet.findChild<QLabel*>("noSpeakers")->isVisible());

    // Changing the vector does not alter the sheet by itself; the list is read again when Refresh
    // is clicked.
    paired = {{"Boom Speaker", "aa:bb:cc:dd:ee:ff", true}, {"Party Box", "11:22:33:44:55:66", false}};
    QPushButton* refresh = nullptr;
    for (auto* b : sheet.findChildren<QPushButton*>())
        if (b->text() == "Refresh")
            refresh = b;
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QApplication::processEvents();
    auto rows = sheet.findChildren<QPushButton*>("speakerRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->text().endsWith("Connected"));
    EXPECT_TRUE(rows[1]->text().endsWith("Not connected"));
    shot(sheet, "connect-sheet-filled");
    // The speaker chosen is the one not connected. Its address must reach the callback exactly
    // once, and the sheet closes itself.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(connected, (std::vector<std::string>{"11:22:33:44:55:66"}));
    EXPECT_FALSE(sheet.isVisible());
}

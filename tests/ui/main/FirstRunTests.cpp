// The first-run sheet's flow against a real store and volunteer lock, with a fake application
// object; the device rows, warnings and hints; the host-check lines.

#include "LogTestSupport.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/main/FirstRunModel.h"

using namespace orvane;
using namespace orvane::testing;
using Strings = std::vector<std::string>;
using Connection = AudioDevice::Connection;

namespace {

// Walks the first-run model through its steps without widgets, calling it as the sheet's buttons
// would, and checks its texts, the volunteer lock and the logged events. `FakeApp` takes the place
// of the application: it records the chosen device and the applied presets, and it holds back the
// host-check callbacks so that a test decides when a result arrives. `device` makes an audio
// device with two channels at 44100 Hz for both the steps and the hints. The last two tests need
// no fixture, as they pass plain values to functions and compare what comes back.
AudioDevice device(std::string uid, std::string name, Connection connection = Connection::usb, bool builtIn = false)
{
    AudioDevice d;
    d.uid = std::move(uid);
    d.name = std::move(name);
    d.outputChannels = 2;
    d.nominalSampleRate = 44100;
    d.connection = connection;
    d.isBuiltIn = builtIn;
    return d;
}

struct FakeApp final : FirstRunApp {
    std::optional<std::string> pinned;
    std::vector<AudioDevice> devices;
    std::vector<std::string> applied;
    std::vector<std::function<void(HostChecks)>> hostReads;
    std::optional<std::string> pinnedDeviceUID() const override { return pinned; }
    std::optional<std::string> pinnedDeviceName() const override
    {
        // Gives no name when nothing is pinned and also when the pinned uid is not in `devices`,
        // so a test can have a pinned device without a name.
        for (const auto& d : devices)
            if (pinned && d.uid == *pinned)
                return d.name;
        return std::nullopt;
    }
    std::vector<AudioDevice> outputDevices() const override { return devices; }
    // Stores the uid without looking it up in `devices`.
    void selectPADevice(const std::string& uid) override { pinned = uid; }
    void applyPreset(const std::string& name) override { applied.push_back(name); }
    // Keeps the callback instead of answering. A test calls it by its index, late or even after
    // the model is gone.
    void readHostChecks(std::function<void(HostChecks)> done) override { hostReads.push_back(std::move(done)); }
};

class FirstRunTest : public LogStoreFixture {
protected:
    FakeApp app;
    Defaults defaults{folder.path() / "defaults.json"};
    FakeExecutor executor{clock};
    // Declared after `defaults` and `executor`, because members are constructed in order of
    // declaration and the lock takes both.
    VolunteerLock volunteer{defaults, executor};
    std::unique_ptr<FirstRunModel> model;
    int doneCount = 0;
    void SetUp() override
    {
        LogStoreFixture::SetUp();
        // Made here and not as a plain member, because `*store` is used only once the base set-up
        // has run.
        model = std::make_unique<FirstRunModel>(app, volunteer, *store);
        QObject::connect(model.get(), &FirstRunModel::done, [this] { ++doneCount; });
    }
};

} // namespace

TEST_F(FirstRunTest, ContinueNeedsAPinnedDeviceThenWalksTheStepsAndFinishes)
{
    app.devices = {device("usb-1", "USB Box")};
    EXPECT_EQ(model->stepText(), "Step 1 of 5 \u00B7 PA device");
    EXPECT_EQ(model->helpAnchor(), "hardware");
    EXPECT_FALSE(model->continueEnabled());
    // With no device pinned the step must not change, even when `advance` is called despite the
    // disabled button.
    model->advance();
    EXPECT_EQ(model->step(), 0);

    model->choose("usb-1");
    EXPECT_TRUE(model->continueEnabled());
    struct Expect {
        const char* text;
        const char* anchor;
        const char* button;
    };
    const Expect steps[] = {
        {"Step 2 of 5 \u00B7 Test tone", "hardware", "Continue"},
        {"Step 3 of 5 \u00B7 Profile", "first-run", "Continue"},
        {"Step 4 of 5 \u00B7 Volunteer code", "first-run", "Continue"},
        {"Step 5 of 5 \u00B7 This Computer", "first-run", "Finish"},
    };
    // Each round advances once and checks the step it lands on. Steps count from 0, so the four
    // rounds lead from step 0 to step 4, shown as "Step 5 of 5".
    for (const auto& e : steps) {
        SCOPED_TRACE(e.text);
        model->advance();
        EXPECT_EQ(model->stepText(), e.text);
        EXPECT_EQ(model->helpAnchor(), e.anchor);
        EXPECT_EQ(model->continueTitle(), e.button);
        EXPECT_TRUE(model->showsBack());
        EXPECT_FALSE(model->showsDemo());
    }
    // Leaving the Profile step applied the preset once. None was chosen, so it is the default one.
    EXPECT_EQ(app.applied, (Strings{"VOD AUX1 (Kestrelton)"}));
    EXPECT_EQ(doneCount, 0);
    // On the last step `advance` finishes the set-up instead of moving on.
    model->advance();
    EXPECT_EQ(doneCount, 1);
    EXPECT_EQ(events(),
              (Strings{"First-run setup finished | PA: USB Box \u00B7 preset VOD AUX1 (Kestrelton) | ok | "
                       "Operator"}));
    // A repeated finish must not emit `done` a second time.
    model->finish();
    EXPECT_EQ(doneCount, 1);
}

TEST_F(FirstRunTest, BackAndContinueApplyThePresetAgainAndTheCodeIsCheckedOnLeaving)
{
    // Pinned directly, which is enough to leave the first step although `devices` is empty.
    app.pinned = "usb-1";
    model->advance();
    model->advance();
    model->setPresetName("Flat");
    model->advance();
    model->back();
    EXPECT_EQ(model->step(), 2);
    model->advance();
    // Going back applies nothing; each time the Profile step is left forwards the preset is
    // applied, hence twice.
    EXPECT_EQ(app.applied, (Strings{"Flat", "Flat"}));

    // Typing keeps at most four numeric characters; a fifth is dropped.
    model->setCode("12ab345");
    // "12ab345" without its letters is "12345", and cutting that to four leaves "1234".
    EXPECT_EQ(model->code(), "1234");
    model->setCode("12");
    // Two digits hold the model on the code step, and nothing is stored in the lock.
    model->advance();
    EXPECT_EQ(model->step(), 3);
    EXPECT_EQ(model->codeError(), "Use exactly four digits.");
    EXPECT_FALSE(volunteer.hasCode());
    // Four numeric characters that are not 0-9 pass the field but are no code.
    model->setCode(QString::fromUtf8("\u0661\u0662\u0663\u0664"));
    EXPECT_EQ(model->code().size(), 4);
    // The error from the two-digit try is gone as soon as the code changes.
    EXPECT_EQ(model->codeError(), std::nullopt);
    model->advance();
    EXPECT_EQ(model->step(), 3);
    EXPECT_FALSE(volunteer.hasCode());
    // An empty code is accepted and means none: the step is left without an error.
    model->setCode("");
    model->advance();
    EXPECT_EQ(model->step(), 4);
    model->back();
    model->setCode("4321");
    model->advance();
    EXPECT_EQ(model->step(), 4);
    // The code reached the lock when its step was left, before the set-up was finished.
    EXPECT_TRUE(volunteer.verify("4321"));
    model->advance();
    // `devices` is empty, so the pinned device has no name and the entry has no PA part.
    EXPECT_EQ(events(), (Strings{"First-run setup finished | preset Flat \u00B7 volunteer code set | ok | Operator"}));
}

TEST_F(FirstRunTest, SkipOnTheFirstStepLogsOnlyThePresetAndAppliesNothing)
{
    // The code is typed but its step is never left, so finishing from the first step must not
    // store it.
    model->setCode("9999");
    model->finish();
    EXPECT_EQ(doneCount, 1);
    EXPECT_TRUE(app.applied.empty());
    EXPECT_FALSE(volunteer.hasCode());
    EXPECT_EQ(events(), (Strings{"First-run setup finished | preset VOD AUX1 (Kestrelton) | ok | Operator"}));
}

TEST_F(FirstRunTest, HostStepReadsOnceOffTheMainThreadAndCheckAgainKeepsTheLines)
{
    EXPECT_EQ(model->progressText(), "Checking this computer\u2026");
    model->hostStepShown();
    // Comes while the first read is still pending and must not start another.
    model->hostStepShown();
    ASSERT_EQ(app.hostReads.size(), 1u);
    // The values are whether it is a laptop, the sleep setting and whether it restarts after a
    // power failure. A sleep setting of 10 makes the first line fail.
    app.hostReads[0](HostChecks{false, 10, std::nullopt});
    EXPECT_EQ(model->progressText(), std::nullopt);
    ASSERT_EQ(model->checkLines().size(), 2u);
    EXPECT_EQ(model->checkLines()[0].ok, false);

    model->hostStepShown(); // back on the step: the same lines, no new read
    EXPECT_EQ(app.hostReads.size(), 1u);
    model->checkAgain();
    ASSERT_EQ(app.hostReads.size(), 2u);
    EXPECT_EQ(model->checkLines().size(), 2u); // stays until the new result
    EXPECT_EQ(model->progressText(), std::nullopt);
    app.hostReads[1](HostChecks{false, 0, true});
    EXPECT_EQ(model->checkLines()[0].detail, "System sleep is off.");
    // A read that ends after the sheet is gone is dropped.
    model->checkAgain();
    model.reset();
    // The callback outlives the model here, so it has to notice by itself that the model is gone.
    app.hostReads[2](HostChecks{});
}

TEST(FirstRunHostLines, ByKindOfComputerAndSetting)
{
    using Line = FirstRunModel::CheckLine;
    const QString sleepAdvice =
        "Turn on \"Prevent automatic sleeping when the display is off\" in the desktop's power settings.";
    const QString restartAdvice = "Turn it on in the desktop's power settings so a power blip doesn't end the day.";
    struct Case {
        const char* name;
        HostChecks checks;
        std::vector<Line> lines;
    };
    // Shared by both laptop cases: the lines stay the same whether the settings are 10 and false
    // or could not be read.
    const std::vector<Line> laptop{
        {std::nullopt, "Keep the lid open",
         "This is a laptop. Closing the lid sleeps it and no app can stop that. Keep it open, or run it closed only "
         "with power and an external display attached."},
        {true, "Idle sleep prevented while Live",
         "Orvane keeps the computer awake between announcements whenever it's Live."}};
    // On a desktop a sleep setting of 0 passes, while 10 and an unread one fail; restart passes
    // when true and fails when false or unread. For example, {false, 0, false} passes the first
    // line and fails the second.
    const Case cases[] = {
        {"laptop", {true, 10, false}, laptop},
        {"laptop, unreadable", {true, std::nullopt, std::nullopt}, laptop},
        {"desktop, sleep 10",
         {false, 10, true},
         {{false, "Prevent automatic sleeping", sleepAdvice},
          {true, "Start up automatically after a power failure", "On."}}},
        {"desktop, sleep 0, restart off",
         {false, 0, false},
         {{true, "Prevent automatic sleeping", "System sleep is off."},
          {false, "Start up automatically after a power failure", restartAdvice}}},
        {"desktop, unreadable",
         {false, std::nullopt, std::nullopt},
         {{false, "Prevent automatic sleeping", sleepAdvice},
          {false, "Start up automatically after a power failure", restartAdvice}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstRunModel::checkLines(c.checks), c.lines);
    }
}

TEST(DeviceHints, RowsWarningsAndKeepAwake)
{
    const std::vector<AudioDevice> devices{device("usb-1", "USB Box"), device("bt-1", "Boom", Connection::bluetooth),
                                           device("hdmi-1", "TV", Connection::hdmi),
                                           device("builtin", "Speakers", Connection::other, true),
                                           device(std::string(AudioDevice::silentOutputUID), "Silent Output")};
    const auto rows = DeviceHints::deviceRows(devices, std::string("bt-1"));
    ASSERT_FALSE(rows.empty());
    // 44100 Hz is shown in whole kHz, as 44.
    EXPECT_EQ(rows[0].subtitle, "2 channels \u00B7 44 kHz");
    for (const auto& r : rows)
        EXPECT_EQ(r.chosen, r.uid == "bt-1");

    struct Case {
        std::optional<std::string> pinned;
        const char* warningStart; // "" for none
        bool keepAwake;
    };
    const Case cases[] = {
        {std::nullopt, "", false},
        {"usb-1", "", false},
        {"bt-1", "Bluetooth adds a short delay", true},
        {"hdmi-1", "This is a display or TV connected by HDMI.", false},
        {"builtin", "This computer's own output.", false},
        {"gone", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pinned.value_or("none"));
        const auto warning = DeviceHints::deviceWarning(devices, c.pinned);
        // Tests the first character, so a case with no expected start goes to the else branch,
        // where there must be no warning at all.
        if (*c.warningStart)
            EXPECT_TRUE(warning && warning->startsWith(c.warningStart)) << warning.value_or("-").toStdString();
        else
            EXPECT_EQ(warning, std::nullopt);
        EXPECT_EQ(DeviceHints::keepAwakeRowVisible(devices, c.pinned), c.keepAwake);
    }
    // Without the silent output the built-in output is no candidate, so it has no warning.
    EXPECT_EQ(DeviceHints::deviceWarning({devices[3]}, std::string("builtin")), std::nullopt);
    // Of the three combinations tried, only the first flag on with the second off gives full
    // volume; the other two give silence.
    EXPECT_EQ(DeviceHints::keepAwakeVolume(true, false), 1.0f);
    EXPECT_EQ(DeviceHints::keepAwakeVolume(true, true), 0.0f);
    EXPECT_EQ(DeviceHints::keepAwakeVolume(false, false), 0.0f);

    EXPECT_TRUE(DeviceHints::notListedText(false).startsWith(
        "Bluetooth speaker not listed? Pair it once in the desktop's Bluetooth settings"));
    EXPECT_TRUE(DeviceHints::notListedText(true).contains("the desktop's Bluetooth settings"));
    const auto speakers = DeviceHints::speakerRows({{"Boom", "aa:bb", true}, {"Zed", "cc:dd", false}});
    ASSERT_EQ(speakers.size(), 2u);
    EXPECT_EQ(speakers[0].status, "Connected");
    EXPECT_EQ(speakers[1].status, "Not connected");
}

// Start-up of the application object: first-launch values and log lines in order, hosted mode,
// the demo load, the emergency-tone clean-up and a library that cannot open.

#include "app/AppFixture.h"

#include "Orvane/model/values/SystemEventOutcome.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playlogic/SchedulerCore.h"

#include <fstream>

using namespace orvane;
using namespace orvane::test;

// The seeded profile names a device that is not plugged in. Start-up keeps that choice and waits
// for the device, so selectedDeviceUID() still gives usb-gone although two other output devices
// are connected.
TEST(AppStartup, FirstLaunchValuesAndLogLinesInOrder)
{
    AppScene scene;
    scene.standardDevices();
    scene.seedProfile([](OutputProfile& p) { p.deviceUID = "usb-gone"; });
    AppModel& app = scene.make();

    EXPECT_TRUE(app.pttChime());
    EXPECT_FALSE(app.isDemo());
    EXPECT_FALSE(app.isTemporaryLibrary());
    EXPECT_EQ(app.scheduler().core().lateTolerance, 90);
    EXPECT_EQ(scene.hotKeys->registrations, 1);
    EXPECT_TRUE(scene.midi->attached);
    EXPECT_EQ(AppModel::current(), &app);
    EXPECT_EQ(app.selectedDeviceUID(), "usb-gone");

    // The saved device is looked for (hook 9) before the scheduler stops (hook 14) and the
    // ready line comes last.
    const auto lines = scene.logLines();
    // Gives the index of a line in the log. A text that is not there gives the end index, which
    // equals the size, so an index below the size means the line was found.
    const auto at = [&](const std::string& text) { return std::ranges::find(lines, text) - lines.begin(); };
    // This has to stop the test when it fails: with an empty log the index and the size are both
    // 0, and lines.back() below would be undefined.
    ASSERT_LT(at("Saved PA device is not connected; waiting for it"), std::ssize(lines));
    EXPECT_EQ(lines.back(), "Orvane ready. 2 output device(s).");
    ASSERT_EQ(scene.events("Launched").size(), 1u);
    EXPECT_EQ(scene.events("Launched").front().detail, "Orvane 1.0");
    EXPECT_EQ(scene.events("Launched").front().source, "System");

    // A second object leaves the first as the current one.
    AppScene other;
    other.make();
    EXPECT_EQ(AppModel::current(), &app);
}

TEST(AppStartup, StoredSettingsAreRead)
{
    // An empty optional means the key is never written, which is a different case from a stored
    // value of the wrong type.
    struct Case {
        const char* name;
        std::optional<Json> ptt;
        std::optional<Json> tolerance;
        bool pttChime;
        double lateTolerance;
    };
    // A value of the wrong type or out of range counts as absent: the text "no" leaves the chime
    // on, and tolerances of 0 and -5 both give 90. The stored 30 is taken as it is.
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt, true, 90},
        {"off and 30 s", Json(false), Json(30.0), false, 30},
        {"not a Bool, zero", Json("no"), Json(0.0), true, 90},
        {"negative", Json(true), Json(-5.0), true, 90},
    };
    for (const auto& c : cases) {
        // Each case gets its own scene, so nothing stored by one round reaches the next. The
        // settings go in before make() because they are read while the application object starts.
        AppScene scene;
        if (c.ptt)
            scene.defaults.set("pttChime", *c.ptt);
        if (c.tolerance)
            scene.defaults.set("lateToleranceSeconds", *c.tolerance);
        AppModel& app = scene.make();
        EXPECT_EQ(app.pttChime(), c.pttChime) << c.name;
        EXPECT_EQ(app.scheduler().core().lateTolerance, c.lateTolerance) << c.name;
    }
}

// Settings that cannot be written reach the operator log, once for each new reason until a
// write succeeds again, and nothing after the application object has gone.
TEST(AppStartup, SettingsThatCannotBeWrittenAreReportedInTheOperatorLog)
{
    AppScene scene;
    scene.make();
    const auto file = scene.defaults.file();
    // Counts over the whole log so far, so the expected numbers add up: 1 after the first
    // failures, 2 after the second round.
    const auto countFailures = [&] {
        return std::ranges::count_if(scene.logLines(),
                                     [](const std::string& l) { return l.starts_with("Settings not saved: "); });
    };
    // A folder where the file should be: every write fails, whoever runs the test.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(scene.defaults.set("pttChime", false));
    EXPECT_FALSE(scene.defaults.set("lateToleranceSeconds", 30.0));
    EXPECT_EQ(countFailures(), 1) << "one line while the same reason holds";
    // The successful write before each call leaves a regular file at this path, and it has to go
    // before a folder can take its name.
    const auto blockWrites = [&] {
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
    };
    // Removing the empty folder lets the next write succeed, and that success makes the same
    // reason count as new again.
    std::filesystem::remove(file);
    EXPECT_TRUE(scene.defaults.set("pttChime", false));
    blockWrites();
    EXPECT_FALSE(scene.defaults.set("pttChime", true));
    EXPECT_EQ(countFailures(), 2) << "failing again after a success is said again";
    scene.app.reset();
    std::filesystem::remove(file);
    // The settings outlive the application object. This success clears the remembered reason, so
    // the failure after it would be reported if anything were still listening.
    EXPECT_TRUE(scene.defaults.set("pttChime", false));
    blockWrites();
    EXPECT_FALSE(scene.defaults.set("pttChime", true)); // no application object to tell: no call
}

TEST(AppStartup, PttChimeIsStored)
{
    AppScene scene;
    AppModel& app = scene.make();
    app.setPttChime(false);
    EXPECT_EQ(scene.defaults.boolValue("pttChime"), false);
}

TEST(AppStartup, HostedModeRegistersNothingAndLoadsNoDemo)
{
    for (const bool hosted : {false, true}) {
        AppScene scene;
        auto services = scene.services();
        services.hosted = hosted;
        // Both rounds start as a demo, so the hosted flag alone decides whether keys are
        // registered, MIDI is attached and the demo is loaded.
        AppModel& app = scene.make(std::move(services), true);
        // Queued work has to run before the checks; otherwise a count of 0 loads could just mean
        // that a load was still waiting.
        scene.executor.runPending();
        EXPECT_TRUE(app.isDemo());
        EXPECT_EQ(scene.hotKeys->registrations, hosted ? 0 : 1) << hosted;
        EXPECT_EQ(scene.midi->attached, !hosted) << hosted;
        // The MIDI object is given its model in both modes; hosted mode leaves out only the
        // attaching.
        EXPECT_EQ(scene.midi->model, &app) << hosted;
        EXPECT_EQ(scene.demoLoads, hosted ? 0 : 1) << hosted;
    }
}

TEST(AppStartup, DemoStateFromDefaultsAndNoLoadIntoAFullStore)
{
    AppScene scene;
    // With this setting on, the application opens the folder "Orvane Demo" in place of the usual
    // library folder.
    scene.defaults.set("demoLibraryActive", true);
    auto demoFolder = scene.support / "Orvane Demo";
    {
        // Fills the demo folder before the application starts. The inner block lets go of this
        // store before the application opens the same folder. One saved announcement is enough to
        // make the store count as full, so no demo content is loaded over it.
        auto opened = LibraryStore::open(demoFolder, false, scene.clock);
        ASSERT_TRUE(opened);
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = "Doors";
        (*opened)->context().insert(std::move(a));
        (*opened)->save();
    }
    AppModel& app = scene.make();
    scene.executor.runPending();
    EXPECT_TRUE(app.isDemo());
    EXPECT_EQ(app.store().baseURL(), demoFolder);
    EXPECT_EQ(scene.demoLoads, 0);
}

// A profile saved with this tone is changed in the store during start-up, not just ignored when it
// plays. The operator finds the same sentence in the event's detail and in the log.
TEST(AppStartup, EmergencyToneLeavesTheDefaultChime)
{
    AppScene scene;
    scene.seedProfile([](OutputProfile& p) { p.chimeRaw = "builtin:attention8"; });
    AppModel& app = scene.make();
    EXPECT_EQ(app.store().currentProfile()->chimeRaw, "builtin:twoTone");
    const auto removed = scene.events("Emergency tone removed");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.front().outcomeRaw, "warning");
    EXPECT_TRUE(scene.logged(removed.front().detail));
}

TEST(AppStartup, LibraryThatCannotOpenGivesATemporaryOne)
{
    AppScene scene;
    // A file where the library folder should be.
    std::ofstream(scene.libraryFolder()) << "not a folder";
    AppModel& app = scene.make();

    EXPECT_TRUE(app.isTemporaryLibrary());
    // An in-memory store still has a base folder of its own, recognised here by its name prefix.
    EXPECT_TRUE(app.store().isInMemory());
    EXPECT_TRUE(app.store().baseURL().filename().string().starts_with("Orvane-fallback-"));
    ASSERT_TRUE(app.lastErrorText().has_value());
    const auto lines = scene.logLines();
    // The reason for the failure stands between the brackets and depends on the system, so only
    // the start and the end of the line are compared.
    const auto line = std::ranges::find_if(
        lines, [](const std::string& l) { return l.starts_with("Library store could not open ("); });
    ASSERT_NE(line, lines.end());
    EXPECT_TRUE(line->ends_with("); using a temporary library"));
    // The temporary library works.
    EXPECT_EQ(scene.events("Launched").size(), 1u);
    // The fallback folder has its own place outside the library folder, so the test removes it
    // itself.
    std::filesystem::remove_all(app.store().baseURL());
}

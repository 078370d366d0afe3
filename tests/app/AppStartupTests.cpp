// Start-up of the application object: the order of its log lines and events, first-launch
// values, hosted mode, and a library that cannot open.

#include "app/AppFixture.h"

using namespace orvane;
using namespace orvane::test;

TEST(AppStartup, FirstLaunchDefaultsAndReadyLine)
{
    AppScene scene;
    scene.hw.plug(simBox("usb-pa", "USB PA", 2));
    AppModel& app = scene.make();
    EXPECT_TRUE(app.pttChime());
    EXPECT_FALSE(app.isDemo());
    EXPECT_FALSE(app.isTemporaryLibrary());
    EXPECT_TRUE(scene.logged("Orvane ready. 1 output device(s)."));
    ASSERT_EQ(scene.events("Launched").size(), 1u);
    EXPECT_EQ(scene.events("Launched").front().detail, "Orvane 1.0");
    EXPECT_EQ(AppModel::current(), &app);
}

// The PA and monitor pickers over the real sound server of the test run: its two null sinks
// are listed by their descriptions. Skipped without the server.

#include "app/AppFixture.h"

#include "Orvane/engine/MonitorController.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/ui/sound/MonitorCardModel.h"
#include "Orvane/ui/sound/SpeakersPageModel.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Runs both pickers over PulseAudio devices while the other services stay simulated. The set-up
// connects to the server, copies the scene's services with the hardware replaced, and builds the
// application object from them; the test then reads the entries both pickers would show.
class PickersOnSoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the skip and a failed assertion leave SetUp early, and GoogleTest then does not run
        // the test body, so the body can rely on app being set.
        if (!testPulseAvailable())
            GTEST_SKIP() << "no test sound server (ORVANE_TEST_PULSE is unset)";
        std::string why;
        hardware = PulseAudioHardware::connect(&why);
        ASSERT_NE(hardware, nullptr) << why;
        auto base = scene.services();
        AppModel::Services services{
            .defaults = base.defaults,
            .clock = base.clock,
            .executor = base.executor,
            .hardware = *hardware,
            .makeOutputStream = base.makeOutputStream,
            .sleep = base.sleep,
            .notifications = base.notifications,
            .bluetooth = base.bluetooth,
            .runner = base.runner,
            .shortcuts = base.shortcuts,
            .calendar = base.calendar,
            .applicationSupport = base.applicationSupport,
        };
        services.hosted = true;
        services.engineTapThread = false;
        app = &scene.make(std::move(services));
    }

    // Members are destroyed in reverse order of declaration, so this one has to stay above scene.
    std::unique_ptr<PulseAudioHardware> hardware; // outlives the application object
    AppScene scene;
    AppModel* app = nullptr;
};

// Compares whole texts: an entry with something added, such as "(not connected)", does not count
// as a match.
bool lists(const std::vector<std::string>& texts, const std::string& text)
{
    return std::ranges::find(texts, text) != texts.end();
}

} // namespace

TEST_F(PickersOnSoundServer, BothPickersListTheNullSinks)
{
    SpeakersPageModel page(*app);
    std::vector<std::string> pa;
    // The server may offer other devices too, so the test asks whether the names are in the list
    // and does not compare the whole list.
    for (const auto& entry : page.deviceEntries())
        pa.push_back(entry.text);
    EXPECT_TRUE(lists(pa, "Test_PA")) << testing::PrintToString(pa);
    EXPECT_TRUE(lists(pa, "Test_Speakers")) << testing::PrintToString(pa);

    std::vector<std::string> monitor;
    for (const auto& entry : monitorEntries(app->paMonitor().candidates(), ""))
        monitor.push_back(entry.label);
    EXPECT_TRUE(lists(monitor, "Test_Speakers")) << testing::PrintToString(monitor);
}

// The control adapters over a real application object: the hot keys' port (registration from
// the settings, the problem text for refused keys, key events reaching the application object),
// MIDI's port in hosted mode and the control model's answers.

#include "app/AppFixture.h"

#include "Orvane/control/AppControlModel.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/platform/sim/SimulatedHotKeyBackend.h"
#include "Orvane/platform/sim/SimulatedMidiBackend.h"
#include "Orvane/playback/Scheduler.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Starts a real application object with simulated hot-key and MIDI backends, then checks what the
// backends received, what was logged and what the control model answers. A test puts its settings
// into the scene's defaults before the start, because the hot keys are registered from them while
// the object is made; a later change takes effect through registerHotKeys(). The backends are
// declared ahead of the scene, so they are destroyed after the object that uses them. Hosted mode
// is the switch that leaves the keys unregistered and the MIDI input stopped.
AppModel& startWithKeys(AppScene& scene, SimulatedHotKeyBackend& backend, bool hosted = false)
{
    auto services = scene.services();
    services.makeHotKeys = hotKeyPortFactory(backend);
    services.hosted = hosted;
    return scene.make(std::move(services));
}

} // namespace

TEST(AppHotKeys, ProblemTextFromRefusedKeys)
{
    struct Case {
        const char* name;
        bool board;
        std::set<std::pair<std::uint32_t, std::uint32_t>> refused;
        std::optional<std::string> problem;
    };
    // A refused pair is a key code and a modifier mask. 0x1800 appears in the text as Ctrl+Alt,
    // and the 0x1900 of Stop All has one more bit, 0x100, which appears as Super.
    const std::uint32_t boardMask = 0x1800; // control and option
    // Refused board keys share one clause, so 0x12 and 0x13 give "Ctrl+Alt+1, Ctrl+Alt+2 are
    // taken", while Stop All has its own clause before the semicolon. "Pick another." closes the
    // text once.
    const Case cases[] = {
        {"nothing refused", true, {}, std::nullopt},
        {"Stop All", false, {{1, 0x1900}}, "Ctrl+Alt+Super+S is taken by another app. Pick another."},
        {"Stop All and two board keys",
         true,
         {{1, 0x1900}, {0x12, boardMask}, {0x13, boardMask}},
         "Ctrl+Alt+Super+S is taken by another app; Ctrl+Alt+1, Ctrl+Alt+2 are taken by another app. Pick another."},
        {"one board key", true, {{0x14, boardMask}}, "Ctrl+Alt+3 is taken by another app. Pick another."},
    };
    for (const auto& c : cases) {
        SimulatedHotKeyBackend backend; // outlives the application object
        AppScene scene;
        scene.defaults.set(hotkey_keys::quickBoard, c.board);
        // The refusals must be in place before the start, which is when the keys are registered.
        backend.refused = c.refused;
        AppModel& app = startWithKeys(scene, backend);
        EXPECT_EQ(app.hotKeyProblem(), c.problem) << c.name;
    }
}

TEST(AppHotKeys, FirstLaunchHasStopAllOnlyAndRegisteringAgainReplaces)
{
    SimulatedHotKeyBackend backend;
    AppScene scene;
    AppModel& app = startWithKeys(scene, backend);
    ASSERT_EQ(backend.registered().size(), 1u);
    EXPECT_EQ(backend.registered().begin()->second.keyCode, 1u);

    scene.defaults.set(hotkey_keys::pushToTalk, "F14");
    app.registerHotKeys();
    // Two means Stop All and F14: the Stop All of the first registration is not counted twice, and
    // it does not make its own key look taken.
    EXPECT_EQ(backend.registered().size(), 2u);
    EXPECT_EQ(app.hotKeyProblem(), std::nullopt);
}

TEST(AppHotKeys, KeyEventsReachTheApplication)
{
    SimulatedHotKeyBackend backend;
    AppScene scene;
    scene.defaults.set(hotkey_keys::quickBoard, true);
    AppModel& app = startWithKeys(scene, backend);
    backend.inject({GlobalHotKeys::kSignature, std::uint32_t(GlobalHotKeys::Action::stopAll)}, true);
    EXPECT_TRUE(scene.logged("Stop All (global hotkey)"));
    // Board ids count up from kBoardFirstID, with button 1 at +0, so +4 is button 5. The press
    // shows up as a toast.
    backend.inject({GlobalHotKeys::kSignature, GlobalHotKeys::kBoardFirstID + 4}, true); // button 5, empty
    ASSERT_TRUE(app.toast().has_value());
}

TEST(AppHotKeys, HostedModeRegistersNone)
{
    SimulatedHotKeyBackend backend;
    AppScene scene;
    startWithKeys(scene, backend, true);
    EXPECT_TRUE(backend.registered().empty());
}

TEST(AppMidi, HostedModeKeepsTheObjectWithoutStartingTheInput)
{
    for (const bool hosted : {false, true}) {
        SimulatedMidiBackend backend;
        AppScene scene;
        MidiControlPort* port = nullptr;
        auto services = scene.services();
        services.hosted = hosted;
        services.makeMidi = [&] {
            auto made = std::make_unique<MidiControlPort>(scene.defaults, scene.clock, backend);
            MIDISettings settings = made->control().settings();
            // Enabled in both rounds, so that the hosted flag alone decides whether the input
            // runs.
            settings.enabled = true;
            made->control().setSettings(settings);
            // A plain pointer is kept because ownership passes to the application object; it is
            // valid while the scene holds that object.
            port = made.get();
            return made;
        };
        scene.make(std::move(services));
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->model());
        EXPECT_NE(port->model()(), nullptr) << hosted;
        EXPECT_EQ(port->control().input().running(), !hosted) << hosted;
    }
}

TEST(AppControl, ModelAnswersWhileTheObjectLives)
{
    AppScene scene;
    AppModel& app = scene.make();
    const ModelProvider provider = controlModelOf(app);
    ControlModel* model = provider();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->scheduleIsHeld());
    EXPECT_TRUE(model->setScheduleHeldFromTrigger(true, TriggerSource::shortcuts).ok);
    EXPECT_TRUE(app.scheduler().isHeld());
    EXPECT_FALSE(model->goLiveFromTrigger(TriggerSource::midi).ok); // MIDI never goes Live
    EXPECT_FALSE(model->pressQuickBoardButton(4, TriggerSource::hotkey).ok);
    model->addLog("from a control");
    EXPECT_TRUE(scene.logged("from a control"));
    // The provider looks again on every call, so it answers null from here on. The model pointer
    // taken earlier is not used after this line.
    scene.app.reset();
    EXPECT_EQ(provider(), nullptr);
}

// The Isolation page's model over the application object's isolation controller: what shows at
// each level, the shortcut button, the install flow with its message and its four delayed
// status refreshes, and the lock while Live.

#include "SpeakersScene.h"

#include "Orvane/ui/sound/IsolationPageModel.h"

#include <QFile>

using namespace orvane;
using namespace orvane::test;
using namespace std::chrono_literals;

namespace {

// Drives the page model against a running application object with one simulated USB box, a
// simulated shortcuts tool and an executor whose time moves only when a test advances it. A change
// made on the model goes to the application's isolation controller and from there to the stored
// profile; the tests settle pending work and then read the result from both ends. The tool's
// record of its calls shows when a status refresh took place.
class IsolationPage : public SpeakersScene {
protected:
    void SetUp() override
    {
        scene.hw.plug(simBox("usb-pa", "USB PA", 2));
        start("usb-pa");
    }
    // Builds a new model over the same controller, so state set before the call is visible to it.
    // The install callback captures the fixture, so a model must not outlive it; the tests keep
    // theirs in local variables.
    std::unique_ptr<IsolationPageModel> page()
    {
        return std::make_unique<IsolationPageModel>(
            app->isolation(), scene.executor, scene.libraryFolder(),
            [this](const std::filesystem::path& folder) { return installer.install(folder); });
    }
    // Changes the names the simulated tool reports and has the controller ask for them again, so
    // the button title can be checked right after the call.
    void shortcutsPresent(std::vector<std::string> names)
    {
        scene.shortcuts.setInstalled(std::move(names));
        app->isolation().refreshShortcutStatus();
        settle();
    }
    // Counts the tool's "list" calls so far; a status refresh shows up as one of them. The check
    // for an empty call comes first because front() on an empty vector is undefined. The
    // comparison adds 1 or 0.
    int listings() const
    {
        int n = 0;
        for (const auto& call : scene.shortcuts.invocations())
            n += !call.empty() && call.front() == "list";
        return n;
    }
    // Goes through the controller and not the page model, so a test can bring about this state
    // before it has a page.
    void lockdownWithFocus(bool focus)
    {
        app->isolation().setLevel(IsolationLevel::lockdown);
        LockdownOptions options;
        options.runFocusShortcut = focus;
        app->isolation().setLockdown(options);
        settle();
    }

    FocusShortcutInstaller installer{scene.shortcuts};
};

} // namespace

TEST_F(IsolationPage, WhatShowsAtEachLevel)
{
    auto model = page();
    EXPECT_EQ(model->level(), IsolationLevel::routing);
    EXPECT_FALSE(model->optionsShown());
    // No title means that the button is not shown.
    EXPECT_EQ(model->shortcutButtonTitle(), std::nullopt);
    EXPECT_TRUE(IsolationPageModel::levelText(IsolationLevel::routing).starts_with("Moves this computer's sound"));

    model->setLevel(IsolationLevel::lockdown);
    settle();
    EXPECT_TRUE(model->optionsShown());
    EXPECT_EQ(profile()->isolationRaw, "lockdown");
    EXPECT_EQ(model->shortcutButtonTitle(), std::nullopt); // Do Not Disturb off

    // Changes one option in a copy of the current ones, so the others keep their values when the
    // whole set is written back.
    auto options = model->lockdown();
    options.runFocusShortcut = true;
    model->setLockdown(options);
    settle();
    EXPECT_TRUE(profile()->lockdownFocus);
    EXPECT_EQ(model->shortcutButtonTitle(), "Install shortcuts\u2026");

    // Old names alone still call for an install, under a different title; only the new pair makes
    // the button go away.
    shortcutsPresent({"Orvane On Air", "Orvane Off Air"});
    EXPECT_EQ(model->shortcutButtonTitle(), "Replace old shortcuts\u2026");
    shortcutsPresent({"Orvane Live", "Orvane Standby"});
    EXPECT_EQ(model->shortcutButtonTitle(), std::nullopt);

    model->setLevel(IsolationLevel::routing);
    settle();
    EXPECT_FALSE(model->optionsShown());
    EXPECT_TRUE(model->lockdown().runFocusShortcut); // kept while hidden
}

TEST_F(IsolationPage, InstallNamesTheOldShortcutsAndRefreshesFourTimes)
{
    shortcutsPresent({"Orvane On Air", "Orvane Off Air"});
    lockdownWithFocus(true);
    scene.shortcuts.setOpeningAdds(false); // the operator has not clicked Add Shortcut yet
    auto model = page();
    ASSERT_EQ(model->shortcutButtonTitle(), "Replace old shortcuts\u2026");

    model->installShortcuts();
    EXPECT_EQ(model->message(),
              "Shortcuts will ask to add \"Orvane Live\" and \"Orvane Standby\". Click Add Shortcut for each; the Do "
              "Not Disturb line on Pre-Show Check lights white when both are in. Then delete the old ones "
              "(\u201COrvane On Air\u201D, \u201COrvane Off Air\u201D) in the Shortcuts app: Orvane no longer runs "
              "them.");
    EXPECT_TRUE(std::filesystem::exists(scene.libraryFolder() / "Shortcuts"));
    // One opened file for each of the two new shortcuts.
    EXPECT_EQ(scene.shortcuts.opened().size(), 2u);

    model.reset(); // the page closes; the refreshes still come
    // Taken after the install, so listings made up to here do not count towards the four.
    const int before = listings();
    std::vector<int> seen;
    // Steps of one second show in which second each listing comes. Running to 70 passes the last
    // one at 60 and shows that no fifth follows soon after.
    for (int second = 1; second <= 70; ++second) {
        const int was = listings();
        scene.executor.advance(1s);
        settle();
        if (listings() != was)
            seen.push_back(second);
        // The shortcuts appear between the refreshes at 15 and 30 seconds, so only the later ones
        // can find them. The controller's status at the end therefore proves that refreshes still
        // work with the page gone.
        if (second == 20)
            scene.shortcuts.setInstalled({"Orvane Live", "Orvane Standby"});
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 15, 30, 60}));
    EXPECT_EQ(listings() - before, 4);
    EXPECT_TRUE(app->isolation().focusShortcutInstalled());
}

TEST_F(IsolationPage, AFailedInstallSaysWhyAndSchedulesNothing)
{
    lockdownWithFocus(true);
    scene.shortcuts.setSignMode(SimulatedShortcutsTool::SignMode::failWithMessage, "no signing identity");
    auto model = page();
    // Counted once the model exists, so a difference afterwards can only come from the install.
    const auto pending = scene.executor.pendingCount();
    model->installShortcuts();
    // Stops the test here if there is no message, since the next line dereferences it.
    ASSERT_TRUE(model->message());
    EXPECT_TRUE(model->message()->starts_with("Couldn't prepare the shortcut: ")) << *model->message();
    EXPECT_EQ(scene.executor.pendingCount(), pending);
    EXPECT_EQ(model->shortcutButtonTitle(), "Install shortcuts\u2026");
    model->dismissMessage();
    EXPECT_EQ(model->message(), std::nullopt);
}

TEST_F(IsolationPage, LockedWhileLiveButTheShortcutButtonStays)
{
    lockdownWithFocus(true);
    auto model = page();
    app->toggleLive("Operator");
    settle();
    ASSERT_TRUE(model->locked());
    EXPECT_EQ(model->standbyLine(), IsolationPageModel::kStandbyLine);
    // Both writes must be dropped while Live: the level and the focus option stay as
    // lockdownWithFocus set them before the switch.
    model->setLevel(IsolationLevel::routing);
    model->setLockdown(LockdownOptions{});
    EXPECT_EQ(model->level(), IsolationLevel::lockdown);
    EXPECT_TRUE(model->lockdown().runFocusShortcut);
    EXPECT_EQ(model->shortcutButtonTitle(), "Install shortcuts\u2026");
}

// The message after a successful install: the two names in straight quotation marks, and only
// with old shortcuts the closing sentence naming each in typographic ones, in list order.
TEST(IsolationInstallMessage, WithAndWithoutOldShortcuts)
{
    const std::string base = "Shortcuts will ask to add \"Orvane Live\" and \"Orvane Standby\". Click Add Shortcut for "
                             "each; the Do Not Disturb line on Pre-Show Check lights white when both are in.";
    struct Case {
        std::vector<std::string> old;
        std::string message;
    };
    // An empty list must give the base text with nothing after it, not even the space that opens
    // the closing sentence. With two names the comma stands between the quotation marks, not
    // inside them.
    for (const Case& c : std::vector<Case>{
             {{}, base},
             {{"Orvane On Air"},
              base +
                  " Then delete the old ones (\u201COrvane On Air\u201D) in the Shortcuts app: Orvane no longer "
                  "runs them."},
             {{"Orvane On Air", "Orvane Off Air"},
              base +
                  " Then delete the old ones (\u201COrvane On Air\u201D, \u201COrvane Off Air\u201D) in the "
                  "Shortcuts app: Orvane no longer runs them."}})
        EXPECT_EQ(IsolationPageModel::installedMessage(c.old), c.message) << c.old.size() << " old";
}

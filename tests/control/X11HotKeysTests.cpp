// The X11 hot-key backend under a private Xvfb: grabs another client holds are refused, keys
// sent with XTest reach the handlers (a held key once), and replacing a key releases its grab.

#include "ControlTestSupport.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/control/GlobalHotKeys.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/platform/HotKeyBackendChoice.h"
#include "Orvane/platform/linux/X11HotKeyBackend.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that gtest uses as names.
#include "XvfbServer.h"

namespace orvane {
namespace {

using Action = GlobalHotKeys::Action;
using testing::kF13;
const HotKeyCombo kF14{107, 0, "F14"};

class X11HotKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::coreApplication();
        ASSERT_FALSE(xvfb.display().empty()) << "Xvfb did not start (scripts/setup installs xvfb)";
        backend = X11HotKeyBackend::open(xvfb.display());
        ASSERT_TRUE(backend);
        other = std::make_unique<testing::OtherClient>(xvfb.display());
        ASSERT_TRUE(other->connected());
        // Standard Linux layouts give the F13 and F14 keys these symbols; the backend finds them.
        f13 = other->keycode(XK_F13) ? XK_F13 : XF86XK_Tools;
        f14 = other->keycode(XK_F14) ? XK_F14 : XF86XK_Launch5;
        ASSERT_NE(other->keycode(f13), 0u) << "the server's keymap has no F13 key";
        keys = std::make_unique<GlobalHotKeys>(*backend);
        installHotKeyHandlers(*keys, [this] { return &model; });
    }
    void TearDown() override
    {
        keys.reset();
        backend.reset();
    }

    testing::XvfbServer xvfb;
    std::unique_ptr<X11HotKeyBackend> backend;
    std::unique_ptr<testing::OtherClient> other;
    std::unique_ptr<GlobalHotKeys> keys;
    testing::RecordingModel model;
    KeySym f13 = 0;
    KeySym f14 = 0;
};

TEST_F(X11HotKeys, ACombinationAnotherClientHoldsIsReportedTaken)
{
    ASSERT_TRUE(other->grab(f13, 0));
    ASSERT_TRUE(other->grab(f14, LockMask)); // only with Caps Lock on: still ours to refuse
    testing::TempFolder folder;
    Defaults defaults(folder.path() / "d.json");
    defaults.set("hotKeyStopAll", "F13");
    defaults.set("hotKeyPushToTalk", "F14");
    EXPECT_EQ(registerHotKeys(defaults, *keys),
              "F13 is taken by another app; F14 is taken by another app. Pick another.");
    EXPECT_FALSE(keys->hasKey(Action::stopAll));
    EXPECT_FALSE(keys->hasKey(Action::pushToTalk));

    defaults.set("hotKeysQuickBoard", true);
    defaults.set("hotKeyStopAll", "⌃⌥⌘S");
    defaults.remove("hotKeyPushToTalk");
    EXPECT_EQ(registerHotKeys(defaults, *keys), std::nullopt);
    EXPECT_TRUE(keys->hasKey(Action::stopAll));
    EXPECT_EQ(keys->boardButtons().size(), 9u);
    // Our grabs now keep the other client out, with and without the locks.
    EXPECT_FALSE(other->grab(XK_1, ControlMask | Mod1Mask));
    EXPECT_FALSE(other->grab(XK_1, ControlMask | Mod1Mask | LockMask));
}

TEST_F(X11HotKeys, AKeySentWithXTestReachesTheHandlers)
{
    ASSERT_TRUE(keys->registerKey(kF13, Action::stopAll));
    other->key(f13, true);
    other->key(f13, false);
    ASSERT_TRUE(testing::spinUntil([&] { return !model.log.empty(); }));
    EXPECT_EQ(model.log, (std::vector<std::string>{"Stop All (global hotkey)"}));
    EXPECT_EQ(model.calls, (std::vector<std::string>{"engineStop"}));
}

TEST_F(X11HotKeys, AHeldTalkKeyGivesOnePressAndOneRelease)
{
    ASSERT_TRUE(keys->registerKey(HotKeyCombo{49, 0x0800, "⌥Space"}, Action::pushToTalk));
    other->key(XK_Alt_L, true);
    other->key(XK_space, true);
    other->key(XK_space, true); // a repeat while held
    other->key(XK_space, true);
    other->key(XK_Alt_L, false); // the modifier first
    other->key(XK_space, false);
    ASSERT_TRUE(testing::spinUntil([&] { return model.calls.size() >= 2; }));
    testing::spinUntil([] { return false; }, 200); // anything further would arrive now
    EXPECT_EQ(model.calls, (std::vector<std::string>{"talk down", "endTalk"}));
}

TEST_F(X11HotKeys, ReplacingAKeyReleasesTheOldGrab)
{
    ASSERT_TRUE(keys->registerKey(kF13, Action::stopAll));
    EXPECT_FALSE(other->grab(f13, 0));
    ASSERT_TRUE(keys->registerKey(kF14, Action::stopAll));
    EXPECT_TRUE(other->grab(f13, 0)) << "the old grab was released";
    EXPECT_FALSE(other->grab(f14, 0));
    ASSERT_TRUE(keys->registerKey(std::nullopt, Action::stopAll));
    EXPECT_TRUE(other->grab(f14, 0));
}

TEST_F(X11HotKeys, TheApplicationTakesX11KeysWhenADisplayOpensAndRefusesEveryKeyWithout)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb.display()));
    const auto real = chooseHotKeyBackend();
    EXPECT_TRUE(real.isReal);
    EXPECT_EQ(real.logLine, "Global hot keys: X11 key grabs");
    qunsetenv("DISPLAY");
    auto none = chooseHotKeyBackend();
    EXPECT_FALSE(none.isReal);
    EXPECT_EQ(none.logLine, "Global hot keys: no X display; hot keys are not available");
    GlobalHotKeys keys(*none.backend);
    testing::TempFolder folder;
    Defaults defaults(folder.path() / "d.json");
    EXPECT_EQ(registerHotKeys(defaults, keys), "Ctrl+Alt+Super+S is taken by another app. Pick another.");
    if (!saved.isNull())
        qputenv("DISPLAY", saved);
}

} // namespace
} // namespace orvane

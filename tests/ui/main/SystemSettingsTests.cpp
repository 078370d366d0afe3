// The desktop settings layer: the first installed settings program of a pane is started in a
// session of its own (an argv, never a shell), a program that fails to start gives way to the
// next, and a desktop with none says so.

#include "Orvane/platform/linux/DesktopSystemSettings.h"
#include "Orvane/platform/sim/SimulatedProcessRunner.h"

#include <gtest/gtest.h>

#include <set>

namespace orvane {
namespace {

using Pane = SystemSettings::Pane;
using Argv = std::vector<std::string>;

// A desktop made of a set of program names and a scripted runner. The settings object is declared
// last because it is built from the runner and looks names up in the set. Only setsid is there at
// the start, since nothing is launched without it.
struct Desktop {
    std::set<std::string> installed{"setsid"};
    SimulatedProcessRunner runner;
    // The lookup reads the set at each call, so a test can add or drop programs after the desktop
    // is built.
    DesktopSystemSettings settings{runner, [this](const std::string& name) -> std::optional<std::filesystem::path> {
                                       if (!installed.contains(name))
                                           return std::nullopt;
                                       return std::filesystem::path("/usr/bin") / name;
                                   }};
    // Scripts the exit code of one program started through setsid; others exit with 0. An empty
    // name matches no program, so every start then succeeds.
    void answer(const std::string& program, int exitCode)
    {
        runner.script("/usr/bin/setsid", [this, program, exitCode](const Argv& argv) {
            ProcessResult r;
            r.end = ProcessResult::End::finished;
            // The command is setsid, its -f flag and then the program, which puts the program's
            // path at index 2.
            r.exitCode = argv.at(2) == "/usr/bin/" + program ? exitCode : 0;
            return r;
        });
    }
};

TEST(DesktopSystemSettings, StartsTheFirstInstalledProgramOfThePane)
{
    struct Case {
        Pane pane;
        std::set<std::string> installed;
        Argv expected;
    };
    // Each pane has its own order of preference. In the Bluetooth row systemsettings wins although
    // blueman-manager sorts first in the set, so the order can't come from what is installed. The
    // expected arguments differ too: some programs take the pane's name, others none.
    const Case cases[] = {
        {Pane::sound, {"gnome-control-center", "pavucontrol"}, {"/usr/bin/gnome-control-center", "sound"}},
        {Pane::sound, {"pavucontrol"}, {"/usr/bin/pavucontrol"}},
        {Pane::bluetooth, {"blueman-manager", "systemsettings"}, {"/usr/bin/systemsettings", "kcm_bluetooth"}},
        {Pane::energy, {"gnome-control-center"}, {"/usr/bin/gnome-control-center", "power"}},
        {Pane::energy, {"xfce4-power-manager-settings"}, {"/usr/bin/xfce4-power-manager-settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(SystemSettings::paneName(c.pane)) + " " + c.expected.front());
        Desktop desktop;
        desktop.installed.insert(c.installed.begin(), c.installed.end());
        desktop.answer("", 0);
        EXPECT_TRUE(desktop.settings.open(c.pane));
        Argv expected{"/usr/bin/setsid", "-f"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        // Exactly one call is expected: after a start that succeeds, the remaining programs are
        // not tried.
        EXPECT_EQ(desktop.runner.calls(), std::vector<Argv>{expected});
    }
}

TEST(DesktopSystemSettings, AFailedStartGivesWayAndNoneInstalledIsReported)
{
    Desktop desktop;
    desktop.installed.insert({"gnome-control-center", "pavucontrol"});
    // The first choice for sound exits with 1, so a second call must follow with the next
    // installed program.
    desktop.answer("gnome-control-center", 1);
    EXPECT_TRUE(desktop.settings.open(Pane::sound));
    ASSERT_EQ(desktop.runner.calls().size(), 2u);
    EXPECT_EQ(desktop.runner.calls()[1].back(), "/usr/bin/pavucontrol");

    // Has setsid but no settings program, so open reports false without running anything.
    Desktop bare;
    EXPECT_FALSE(bare.settings.open(Pane::bluetooth));
    EXPECT_TRUE(bare.runner.calls().empty());
    EXPECT_NE(SystemSettings::unavailableText(Pane::bluetooth).find("Bluetooth"), std::string::npos);

    // Without setsid a settings window would be ended with the runner's wait: nothing starts.
    Desktop noSetsid;
    // Assigning replaces the whole set and so drops setsid, where the other cases insert beside
    // it.
    noSetsid.installed = {"pavucontrol"};
    EXPECT_FALSE(noSetsid.settings.open(Pane::sound));
    EXPECT_TRUE(noSetsid.runner.calls().empty());
}

} // namespace
} // namespace orvane

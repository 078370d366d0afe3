/*
 * Scripts a simulated pactl and checks what the installer makes of it: which loaded modules count
 * as its sink's, which commands it issues and in what order, and which outcome a failing command
 * leaves. No sound server is involved, since each answer comes from the scripted function and the
 * runner records every argument list.
 */
#include "Orvane/platform/linux/PulseSilentOutputInstaller.h"
#include "Orvane/platform/sim/SimulatedProcessRunner.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Argv = std::vector<std::string>;

ProcessResult finished(int code, std::string out = {}, std::string err = {})
{
    return {ProcessResult::End::finished, code, std::move(out), std::move(err), {}};
}

TEST(PulseSilentOutputInstaller, FindsTheModulesOfItsSink)
{
    // Only 7 and 12 qualify. The others each fail one condition: another module type, a longer
    // name that merely begins with "silent", or a line without fields. Entry 12 has a quoted value
    // containing a blank ahead of sink_name, so the name must be found wherever it stands among
    // the arguments.
    const std::string listing = "0\tmodule-native-protocol-unix\t\t\n"
                                "7\tmodule-null-sink\tsink_name=silent sink_properties=x\t\n"
                                "8\tmodule-null-sink\tsink_name=silent2\t\n"
                                "9\tmodule-remap-sink\tsink_name=silent master=a\t\n"
                                "12\tmodule-null-sink\tsink_properties='a b' sink_name=silent\t\n"
                                "garbage\n";
    EXPECT_EQ(PulseSilentOutputInstaller::modulesOfSink(listing, "silent"), (std::vector<std::string>{"7", "12"}));
    EXPECT_TRUE(PulseSilentOutputInstaller::modulesOfSink(listing, "other").empty());
}

TEST(PulseSilentOutputInstaller, InstallReplacesALeftoverAndRemoveUnloadsIt)
{
    SimulatedProcessRunner runner;
    // The script keeps no state: module 3 stays listed even after it is unloaded and the load has
    // answered 4. Removal therefore unloads 3, which shows that it lists the modules again instead
    // of remembering the loaded index.
    runner.script("pactl", [](const Argv& argv) {
        if (argv[1] == "list")
            return finished(0, "3\tmodule-null-sink\tsink_name=silent\t\n");
        return finished(0, "4\n");
    });
    PulseSilentOutputInstaller installer(runner, "silent", "Orvane \"Silent\" Output");
    EXPECT_EQ(installer.run({PrivilegedRequest::Action::install, "ignored", "ignored"}), PrivilegedOutcome{});
    // The double quotes inside the description are dropped, because the value is itself wrapped in
    // double quotes within single quotes.
    EXPECT_EQ(runner.calls(),
              (std::vector<Argv>{
                  {"pactl", "list", "short", "modules"},
                  {"pactl", "unload-module", "3"},
                  {"pactl", "load-module", "module-null-sink", "sink_name=silent",
                   "sink_properties='device.description=\"Orvane Silent Output\"'"},
              }));
    EXPECT_EQ(installer.run({PrivilegedRequest::Action::remove, {}, {}}), PrivilegedOutcome{});
    // Three calls from the install plus a listing and an unload from the removal.
    EXPECT_EQ(runner.calls().size(), 5u);
    EXPECT_EQ(runner.calls().back(), (Argv{"pactl", "unload-module", "3"}));
}

TEST(PulseSilentOutputInstaller, FailuresComeBackAsTheRunnersOutcome)
{
    struct Case {
        const char* what;
        SimulatedProcessRunner::Script pactl; // none: pactl does not start
        PrivilegedOutcome expected;
    };
    const std::vector<Case> cases{
        {"pactl missing", {}, {std::string("No such file or directory"), 0, {}}},
        {"no server",
         [](const Argv&) { return finished(1, {}, "Connection failure: Connection refused\n"); },
         {std::nullopt, 1, "Connection failure: Connection refused\n"}},
        {"load refused",
         [](const Argv& argv) {
             // The listing succeeds with empty output here, so there is nothing to unload and the
             // load is the first command to fail.
             return argv[1] == "load-module" ? finished(1, {}, "Failure: Module initialization failed\n") : finished(0);
         },
         {std::nullopt, 1, "Failure: Module initialization failed\n"}},
        {"timed out",
         [](const Argv& argv) {
             return argv[1] == "load-module" ? ProcessResult{ProcessResult::End::timedOut, -1, {}, {}, "timed out"}
                                             : finished(0);
         },
         {std::nullopt, -1, "pactl timed out"}},
    };
    for (const auto& c : cases) {
        SimulatedProcessRunner runner;
        if (c.pactl)
            runner.script("pactl", c.pactl);
        PulseSilentOutputInstaller installer(runner, "silent", "Silent");
        EXPECT_EQ(installer.run({PrivilegedRequest::Action::install, {}, {}}), c.expected) << c.what;
    }
}

} // namespace
} // namespace orvane

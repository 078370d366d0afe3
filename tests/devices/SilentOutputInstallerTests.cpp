/*
 * Tests the installer of the silent output driver, from its text helpers up to whole jobs. The
 * first tests call plain functions for quoting, commands, scripts and error texts. The later ones
 * write bundles into the fixture's folder and start jobs, which stay unfinished until finishJobs
 * is called; after that they look at the job, the last error, the log and the request that reached
 * the privileged step.
 */
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "devices/SilentOutputFixture.h"

#include <QSignalSpy>

namespace orvane {
namespace {

using Job = SilentOutputInstaller::Job;
using test::infoPlist;
using test::writeInfoPlist;

TEST(ShellQuote, EveryTextReachesTheShellAsOneWord)
{
    // A single quote cannot stand inside single quotes, so the quoted text is closed, an escaped
    // quote added and the quoting opened again: it's becomes 'it'\''s'. Everything else, line
    // breaks included, stays as it is between the quotes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "'plain'"},
        {"it's", "'it'\\''s'"},
        {"'", "''\\'''"},
        {"", "''"},
        {"a b", "'a b'"},
        {"$HOME `id` \"q\" back\\slash *", "'$HOME `id` \"q\" back\\slash *'"},
        {"two\nlines", "'two\nlines'"},
    };
    QtProcessRunner runner;
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(shellQuote(text), quoted) << text;
        // A real shell reads the quoted text back. printf repeats its format for each argument, so
        // a text that fell apart into two words would show: a b would print a|b| instead of a b|.
        const auto printed = runner.run({"/bin/sh", "-c", "printf '%s|' " + quoted}, std::chrono::seconds(30));
        ASSERT_TRUE(printed.succeeded()) << printed.errorText;
        EXPECT_EQ(printed.standardOutput, text + "|") << text;
    }
}

TEST(SilentOutputInstallerCommands, InstallAndRemoveTexts)
{
    // The order matters. The old bundle is removed before the copy because ditto merges into an
    // existing folder and would keep stale files. The owner is set once the files are there, and
    // coreaudiod is killed last so that it comes back with the new driver in place. With && a
    // failed step ends the chain, so a failed copy does not interrupt the sound.
    EXPECT_EQ(SilentOutputInstaller::installCommand("/Apps/It's Orvane/OrvaneSilentOutput.driver",
                                                    "/Library/Audio/Plug-Ins/HAL/OrvaneSilentOutput.driver"),
              "/bin/mkdir -p '/Library/Audio/Plug-Ins/HAL' && "
              "/bin/rm -rf '/Library/Audio/Plug-Ins/HAL/OrvaneSilentOutput.driver' && "
              "/usr/bin/ditto '/Apps/It'\\''s Orvane/OrvaneSilentOutput.driver' "
              "'/Library/Audio/Plug-Ins/HAL/OrvaneSilentOutput.driver' && "
              "/usr/sbin/chown -R root:wheel '/Library/Audio/Plug-Ins/HAL/OrvaneSilentOutput.driver' && "
              "/usr/bin/killall coreaudiod");
    FakeClock clock;
    FakeExecutor executor(clock);
    SimulatedPrivilegedInstaller privileged;
    // Empty locations leave the install path at its default, which the expected command shows.
    auto installer = SilentOutputInstaller::create(privileged, executor, {});
    EXPECT_EQ(installer->removeCommand(),
              "/bin/rm -rf '/Library/Audio/Plug-Ins/HAL/OrvaneSilentOutput.driver' && /usr/bin/killall coreaudiod");
    EXPECT_FALSE(installer->job());
    EXPECT_FALSE(installer->lastError());
}

TEST(SilentOutputInstallerCommands, ScriptEscapesBackslashesThenQuotes)
{
    EXPECT_EQ(SilentOutputInstaller::administratorScript(R"(echo "a\b" 'c')"),
              R"(do shell script "echo \"a\\b\" 'c'" with administrator privileges)");
    EXPECT_EQ(SilentOutputInstaller::administratorScript(R"(\")"),
              R"(do shell script "\\\"" with administrator privileges)");
}

TEST(SilentOutputInstallerErrors, CleanError)
{
    const std::string none(SilentOutputInstaller::kNoMessageText);
    // Text up to the first "execution error: " is cut, so a second one stays in the message. One
    // number in parentheses is then dropped, but only at the very end: "message (12)" followed by
    // (13) keeps its 12, and (x12) is no number. If nothing is left after trimming, the fixed text
    // for no message is used.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  \n0:42: execution error: The folder can't be made. (-2700)\n", "The folder can't be made."},
        {"0:9: execution error: rm: x: Permission denied (1)", "rm: x: Permission denied"},
        {"a: execution error: b: execution error: c (5)", "b: execution error: c"},
        {"plain message", "plain message"},
        {"message (-2700) and more", "message (-2700) and more"},
        {"message (12)\n(13)", "message (12)"},
        {"message (x12)", "message (x12)"},
        {"execution error:  (-2700)", none},
        {"(12)", none},
        {" \t\n", none},
        {"", none},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SilentOutputInstaller::cleanError(text), expected) << text;
}

TEST(SilentOutputInstallerErrors, FailureTextFromTheOutcome)
{
    const std::string none(SilentOutputInstaller::kNoMessageText);
    struct Case {
        PrivilegedOutcome outcome;
        std::optional<std::string> expected;
    };
    // A message in the first field is a failure even with status 0, while standard error counts
    // only when the status is not 0. The code -128 reads as a cancellation, except in the text
    // with the byte 0xff, which is not valid UTF-8 and gives the fixed text instead.
    const std::vector<Case> cases{
        {{std::nullopt, 0, "warnings are not failures"}, std::nullopt},
        {{std::string("No such file or directory"), 0, {}}, "No such file or directory"},
        {{std::nullopt, 1, "0:5: execution error: User canceled. (-128)\n"}, "Cancelled."},
        {{std::nullopt, 1, "execution error: chown: x: Operation not permitted (1)"},
         "chown: x: Operation not permitted"},
        {{std::nullopt, 1, "bad \xff bytes (-128)"}, none},
        {{std::nullopt, 1, {}}, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SilentOutputInstaller::failureText(c.outcome), c.expected) << c.outcome.standardError;
}

using SilentOutputBundles = test::SilentOutputFixture;

TEST_F(SilentOutputBundles, BundleVersion)
{
    // The version must be a string directly in the top-level dictionary. An empty string is still
    // a version, whereas a number, a nested key or an array entry is none. The cut-off file gives
    // none either, although its value is complete before the text ends.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {infoPlist("42"), "42"},
        {infoPlist(""), ""},
        {"<plist><dict><key>CFBundleVersion</key><integer>42</integer></dict></plist>", std::nullopt},
        {"<plist><dict><key>Inner</key><dict><key>CFBundleVersion</key><string>1</string></dict>"
         "<key>CFBundleName</key><string>x</string></dict></plist>",
         std::nullopt},
        {"<plist><array><string>CFBundleVersion</string><string>1</string></array></plist>", std::nullopt},
        {"<plist><dict><key>CFBundleVersion</key><string>7</string>", std::nullopt},
        {"bplist00 not XML", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        writeInfoPlist(resource(), text);
        EXPECT_EQ(SilentOutputInstaller::bundleVersion(resource()), expected) << text;
    }
    EXPECT_EQ(SilentOutputInstaller::bundleVersion(folder() / "absent.driver"), std::nullopt);
}

TEST_F(SilentOutputBundles, NeedsUpdateWhenTheInstalledCopyIsFromAnotherBuild)
{
    struct Case {
        const char* what;
        std::optional<std::string> installedPlist; // none: nothing installed
        std::optional<std::string> resourcePlist;  // none: the application carries no driver
        bool expected;
    };
    // Versions are compared only when both an installed copy and a driver location exist. A
    // missing version differs from any real one and asks for an update, but two missing versions
    // are equal and do not.
    const std::vector<Case> cases{
        {"nothing installed", std::nullopt, infoPlist("2"), false},
        {"no driver in the application", infoPlist("1"), std::nullopt, false},
        {"same build", infoPlist("2"), infoPlist("2"), false},
        {"another build", infoPlist("1"), infoPlist("2"), true},
        {"installed copy without a version", "<plist><dict/></plist>", infoPlist("2"), true},
        {"neither has a version", "<plist><dict/></plist>", "junk", false},
    };
    for (const auto& c : cases) {
        // The folder is shared by all cases, so bundles from the case before have to go first.
        std::filesystem::remove_all(installed());
        std::filesystem::remove_all(resource());
        if (c.installedPlist)
            writeInfoPlist(installed(), *c.installedPlist);
        if (c.resourcePlist)
            writeInfoPlist(resource(), *c.resourcePlist);
        auto installer = make(c.resourcePlist.has_value());
        EXPECT_EQ(installer->isOnDisk(), c.installedPlist.has_value()) << c.what;
        EXPECT_EQ(installer->needsUpdate(), c.expected) << c.what;
    }
}

TEST_F(SilentOutputBundles, InstallRunsOneJobAndLogsItsEnd)
{
    writeInfoPlist(resource(), infoPlist("2"));
    auto installer = make();
    // The spy has to be in place before install, because the job's start is one of the changes
    // counted below.
    QSignalSpy jobChanges(installer.get(), &SilentOutputInstaller::jobChanged);
    installer->install();
    installer->install();
    installer->run(Job::removing, installer->removeCommand());
    EXPECT_EQ(installer->job(), Job::installing);
    EXPECT_EQ(startedJobs(), 1u) << "requests made while a job runs are dropped";
    finishJobs();

    const auto command = SilentOutputInstaller::installCommand(resource().string(), installed().string());
    const std::vector<PrivilegedRequest> expected{
        {PrivilegedRequest::Action::install, command, SilentOutputInstaller::administratorScript(command)}};
    EXPECT_EQ(privileged.requests(), expected);
    EXPECT_EQ(installer->job(), std::nullopt);
    EXPECT_EQ(installer->lastError(), std::nullopt);
    // One change for the start and one for the end; the two dropped requests signal nothing.
    EXPECT_EQ(jobChanges.count(), 2);
    EXPECT_EQ(logLines, std::vector<std::string>{"Silent Output installed"});
}

TEST_F(SilentOutputBundles, AFailureIsKeptAndLoggedUntilTheNextJobStarts)
{
    auto installer = make();
    privileged.setOutcome({std::nullopt, 1, "0:1: execution error: rm: busy (1)"});
    installer->run(Job::removing, installer->removeCommand());
    finishJobs();
    EXPECT_EQ(installer->lastError(), "rm: busy");
    EXPECT_EQ(privileged.requests().at(0).action, PrivilegedRequest::Action::remove);

    privileged.setOutcome({std::nullopt, 1, "execution error: User canceled. (-128)"});
    writeInfoPlist(resource(), infoPlist("2"));
    installer->install();
    // The failure is cleared when the job starts, not when it succeeds, as this job fails as well.
    EXPECT_EQ(installer->lastError(), std::nullopt) << "a new job clears the last failure";
    finishJobs();
    EXPECT_EQ(installer->lastError(), "Cancelled.");
    EXPECT_EQ(logLines,
              (std::vector<std::string>{"Silent Output removal failed: rm: busy",
                                        "Silent Output install failed: Cancelled."}));
}

TEST_F(SilentOutputBundles, WithoutTheDriverNothingStarts)
{
    auto installer = make(false);
    installer->install();
    // This error is there at once, without a job, and so without a log line.
    EXPECT_EQ(installer->lastError(), SilentOutputInstaller::kMissingDriverText);
    EXPECT_EQ(installer->job(), std::nullopt);
    EXPECT_EQ(startedJobs(), 0u);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SilentOutputBundles, ARunningJobOutlivesItsOwner)
{
    auto installer = make();
    std::weak_ptr<SilentOutputInstaller> watch = installer;
    installer->run(Job::removing, "true");
    // The queued work now holds the only reference. finishJobs moves that work into a local list,
    // so the installer is released when the list goes away, after its result has been logged.
    installer.reset();
    EXPECT_FALSE(watch.expired());
    finishJobs();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(logLines, std::vector<std::string>{"Silent Output removed"});
}

} // namespace
} // namespace orvane

/*
 * Checks the desktop entry files that put the program into the launcher menu and into autostart.
 * The entry text is compared with expected lines and also given to the external
 * desktop-file-validate tool, which therefore has to be installed. Launcher files go below a data
 * folder, while the login item is one file whose presence and content decide whether it counts as
 * enabled. Each test that writes files uses its own temporary directory, so the user's real
 * entries stay untouched.
 */
#include "app/ShellTestSupport.h"

#include "Orvane/app/DesktopEntry.h"
#include "Orvane/app/LoginItem.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace orvane::shelltest {
namespace {

struct ExecCase {
    const char* name;
    const char* argument;
    const char* written;
};

class ExecArguments : public ::testing::TestWithParam<ExecCase> { };

TEST_P(ExecArguments, AreQuotedAndEscaped)
{
    EXPECT_EQ(DesktopEntry::execArgument(GetParam().argument), GetParam().written);
}

// A percent sign starts a field code in an Exec line and is doubled, without needing quotes.
// Dollar signs and quotes need a quoted argument and a backslash, and that backslash is doubled
// again because the value is also escaped as a string. So $HOME is written with two backslashes
// before it, which the C++ literal shows as four.
INSTANTIATE_TEST_SUITE_P(Desktop, ExecArguments,
                         ::testing::Values(ExecCase{"Plain", "/opt/orvane/bin/Orvane", "/opt/orvane/bin/Orvane"},
                                           ExecCase{"Blank", "/home/a b/Orvane", "\"/home/a b/Orvane\""},
                                           ExecCase{"Percent", "/x/100%/Orvane", "/x/100%%/Orvane"},
                                           ExecCase{"Dollar", "/x/$HOME/Orvane", "\"/x/\\\\$HOME/Orvane\""},
                                           ExecCase{"Quote", "/x/\"q\"/O", "\"/x/\\\\\"q\\\\\"/O\""}),
                         [](const auto& info) { return std::string(info.param.name); });

// desktop-file-validate's complaints about the file; "" when it passes.
std::string validate(const fs::path& file)
{
    QProcess p;
    p.start("desktop-file-validate", {QString::fromStdString(file.string())});
    // A missing tool is returned as a complaint, so the test fails with a hint instead of passing
    // unchecked.
    if (!p.waitForStarted())
        return "desktop-file-validate is not installed (scripts/setup installs desktop-file-utils)";
    p.waitForFinished();
    const std::string out = (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
    // Output with exit code 0 is returned too, so mere warnings also fail the test. The prefix
    // makes a failure visible even if the tool prints nothing.
    return p.exitCode() == 0 ? out : "exit " + std::to_string(p.exitCode()) + ": " + out;
}

TEST(DesktopEntry, LauncherAndIconAreWrittenAndPassTheValidator)
{
    QTemporaryDir dir;
    const fs::path data = dir.path().toStdString();
    // The blank in the folder name forces the quoted form of the Exec lines checked below.
    const fs::path program = data / "build dir" / "bin" / "Orvane";
    ASSERT_TRUE(DesktopEntry::installLauncher(data, program));
    const fs::path launcher = DesktopEntry::launcherFile(data);
    EXPECT_EQ(validate(launcher), "");
    auto text = readWholeFile(launcher);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Exec=\"" + program.string() + "\"\n"), std::string::npos);
    // The quick actions run the control client beside the program.
    EXPECT_NE(text->find("Actions=stop-all;hold-schedule;resume-schedule;\n"), std::string::npos);
    EXPECT_NE(text->find("[Desktop Action hold-schedule]\nName=Hold Schedule\nExec=\"" +
                         (program.parent_path() / "orvane-ctl").string() + "\" hold\n"),
              std::string::npos);
    EXPECT_EQ(readWholeFile(DesktopEntry::iconFile(data)).value_or(""), DesktopEntry::iconSvg());
    // A second launch leaves equal files alone and mends changed ones.
    ASSERT_TRUE(writeFileAtomically(launcher, "stale"));
    // The launcher now differs from the wanted text, so this call has to write it again; a check
    // for existence alone would leave the stale content.
    ASSERT_TRUE(DesktopEntry::installLauncher(data, program));
    EXPECT_EQ(readWholeFile(launcher).value_or(""), DesktopEntry::text(program, false));
}

TEST(LoginItem, WritesAValidAutostartEntryAndRemovesIt)
{
    orvane::testing::ensureCoreApplication();
    QTemporaryDir dir;
    // The autostart folder does not exist yet, so enabling has to create it as well as the file.
    const fs::path entry = fs::path(dir.path().toStdString()) / "autostart" / "orvane.desktop";
    LoginItem item(entry, "/usr/local/bin/Orvane");
    EXPECT_FALSE(item.isEnabled());
    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_FALSE(item.error());
    EXPECT_EQ(validate(entry), "");
    // A new object sees the entry as enabled, so the state is read from the file and not
    // remembered by the first object.
    EXPECT_TRUE(LoginItem(entry, "/usr/local/bin/Orvane").isEnabled());
    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(item.error());
}

TEST(LoginItem, AnEntrySwitchedOffByTheDesktopCountsAsOff)
{
    orvane::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const fs::path entry = fs::path(dir.path().toStdString()) / "orvane.desktop";
    // In a desktop entry, Hidden=true means that the entry is to be treated as deleted. The
    // existence of the file is therefore not enough to count as enabled.
    ASSERT_TRUE(writeFileAtomically(entry, DesktopEntry::text("/bin/Orvane", true) + "Hidden=true\n"));
    EXPECT_FALSE(LoginItem(entry, "/bin/Orvane").isEnabled());
}

TEST(LoginItem, AFailedChangeShowsTheReasonAndTheFileDecides)
{
    orvane::testing::ensureCoreApplication();
    QTemporaryDir dir;
    const fs::path blocker = fs::path(dir.path().toStdString()) / "autostart";
    // A file takes the place of the parent folder, so the entry cannot be written. The item then
    // stays off although it was asked to go on, and the error gives the reason.
    ASSERT_TRUE(writeFileAtomically(blocker, "a file where the folder should be"));
    LoginItem item(blocker / "orvane.desktop", "/bin/Orvane");
    item.setEnabled(true);
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.error());
    EXPECT_EQ(item.error()->rfind("Couldn't change the login item: ", 0), 0u);
}

} // namespace
} // namespace orvane::shelltest

/*
 * The shortcut code runs here against a simulated shortcuts tool that logs how it was started, so
 * a test can check both the answer and the command behind it. Names come from parsing the tool's
 * listing, and a run is started for a name found there. Installing writes an unsigned property
 * list, has the tool sign it and then opens the signed file; a failure in signing stops it before
 * anything is opened. Where python3 can be started, its plistlib reads the signed files back as a
 * second reader.
 */
#include "Orvane/devices/FocusShortcutInstaller.h"
#include "Orvane/devices/ShortcutsRunning.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "Orvane/platform/sim/SimulatedShortcutsTool.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// Empty lines are dropped before trimming, so "a\n\n\nb" gives two names while a line of three
// blanks survives as one empty name. A carriage return is not trimmed, so that name stays
// different from "Orvane Live".
TEST(ShortcutListing, SplitsAtLineFeedsAndTrimsBlanksAndTabsOnly)
{
    struct Case {
        std::string listing;
        Names names;
    };
    for (const auto& k :
         {Case{"  Orvane Live \t\nOrvane Standby\n", {"Orvane Live", "Orvane Standby"}}, Case{"a\n\n\nb", {"a", "b"}},
          Case{"", {}}, Case{"Orvane Live\r\n", {"Orvane Live\r"}}, Case{"   \n", {""}}})
        EXPECT_EQ(parseShortcutListing(k.listing), k.names) << k.listing;
}

TEST(ShortcutsRunning, RunsOnlyInstalledShortcutsAndCountsOnlyAZeroStatus)
{
    SimulatedShortcutsTool tool;
    tool.setInstalled({"Orvane Live", "Orvane Standby"});
    // An installed shortcut that fails still appears in runs(), unlike one that is not installed;
    // the two failures can be told apart only there.
    tool.setRunFails("Orvane Standby", true);
    auto shortcuts = ShortcutsRunning::over(tool);

    EXPECT_TRUE(shortcuts.exists("Orvane Live"));
    EXPECT_FALSE(shortcuts.exists("orvane live"));
    EXPECT_TRUE(shortcuts.run("Orvane Live"));
    EXPECT_FALSE(shortcuts.run("Orvane Standby"));
    EXPECT_FALSE(shortcuts.run("Orvane On Air"));
    EXPECT_EQ(tool.runs(), (std::vector<std::string>{"Orvane Live", "Orvane Standby"})); // never started the third
    EXPECT_EQ(shortcuts.names(), (Names{"Orvane Live", "Orvane Standby"}));

    // Both texts start with a good name followed by bad bytes: 0xFF cannot occur in UTF-8, and
    // 0xC3 needs a second byte. The whole listing is refused instead of keeping its readable part.
    for (const std::string notUtf8 : {"Orvane Live\n\xff\xfe\n", "Orvane Live\nOrvane Standby \xC3"}) {
        tool.setListing(notUtf8);
        EXPECT_FALSE(runShortcutsTool(tool, {"list"})) << notUtf8;
        EXPECT_TRUE(shortcuts.names().empty()) << notUtf8;
    }

    tool.setExecutable(false);
    const auto before = tool.invocations().size();
    EXPECT_FALSE(shortcuts.exists("Orvane Live"));
    EXPECT_FALSE(shortcuts.run("Orvane Live"));
    EXPECT_TRUE(shortcuts.names().empty());
    EXPECT_EQ(tool.invocations().size(), before); // a missing tool is not started
}

// The header fills bytes 0 to 7, so the dictionary starts at 8, the key at 8 + 3 = 11 (0x0B) and
// the integer at 11 + 2 = 13 (0x0D). The objects end at 15, which is where the offset table begins
// and what the last trailer byte, 0x0F, states.
TEST(BinaryPropertyList, WritesTheObjectsTheOffsetTableAndTheTrailer)
{
    const std::string bytes = binaryPropertyList(PlistValue::Dictionary{{"a", 1}});
    // The key's marker and its letter are separate literals because "\x51a" would be read as one
    // longer hex escape.
    const std::string expected = std::string("bplist00") + "\xD1\x01\x02" +
        "\x51"
        "a" +
        std::string("\x10\x01", 2) + "\x08\x0B\x0D" + std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') +
        "\x03" + std::string(8, '\0') + std::string(7, '\0') + "\x0F";
    EXPECT_EQ(bytes, expected);
}

// The shortcut files, read back by an independent reader of the format when one is at hand.
TEST(FocusShortcutInstaller, WritesSignsAndOpensBothShortcuts)
{
    QTemporaryDir dir;
    // The temporary directory starts empty, so a successful install has to create both of these
    // levels itself.
    const fs::path folder = fs::path(dir.path().toStdString()) / "Library" / "Shortcuts";
    SimulatedShortcutsTool tool;
    tool.setOpeningAdds(false);
    FocusShortcutInstaller installer(tool);
    ASSERT_TRUE(installer.install(folder));

    const fs::path live = folder / "Orvane Live.shortcut";
    const fs::path standby = folder / "Orvane Standby.shortcut";
    EXPECT_EQ(tool.opened(), (std::vector<fs::path>{live, standby}));
    EXPECT_FALSE(fs::exists(folder / "Orvane Live-unsigned.shortcut"));
    EXPECT_FALSE(fs::exists(folder / "Orvane Standby-unsigned.shortcut"));
    // Signing reads the unsigned file and writes to the final name, which is why the unsigned one
    // can be removed afterwards.
    EXPECT_EQ(
        tool.invocations().front(),
        (std::vector<std::string>{"sign", "--mode", "anyone", "--input",
                                  (folder / "Orvane Live-unsigned.shortcut").string(), "--output", live.string()}));

    QtProcessRunner runner;
    const auto python = runner.run({"python3", "-c", "import plistlib"}, std::chrono::seconds(30));
    // The checks above have already run by now, so a computer without python3 gives up only the
    // read-back.
    if (!python.succeeded())
        GTEST_SKIP() << "no python3 to read the files back";
    // Sorted keys give the printed text one fixed order, so it can be compared as a whole string.
    const std::string reader = "import json, plistlib, sys\n"
                               "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f, fmt=plistlib.FMT_BINARY)\n"
                               "print(json.dumps(d, sort_keys=True))\n";
    const auto read = runner.run({"python3", "-c", reader, live.string()}, std::chrono::seconds(30));
    ASSERT_TRUE(read.succeeded()) << read.standardError;
    EXPECT_EQ(
        read.standardOutput,
        R"({"WFWorkflowActions": [{"WFWorkflowActionIdentifier": "is.workflow.actions.dnd.set", )"
        R"("WFWorkflowActionParameters": {"AssertionType": "Turned Off", "Enabled": 1, "FocusModes": )"
        R"({"DisplayString": "Do Not Disturb", "Identifier": "com.apple.donotdisturb.mode.default"}}}], )"
        R"("WFWorkflowClientVersion": "2605.0.5", "WFWorkflowIcon": {"WFWorkflowIconGlyphNumber": 59511, )"
        R"("WFWorkflowIconStartColor": 4282601983}, "WFWorkflowImportQuestions": [], )"
        R"("WFWorkflowInputContentItemClasses": [], "WFWorkflowMinimumClientVersion": 900, "WFWorkflowTypes": []})"
        "\n");
    const auto off = runner.run({"python3", "-c", reader, standby.string()}, std::chrono::seconds(30));
    ASSERT_TRUE(off.succeeded()) << off.standardError;
    EXPECT_NE(off.standardOutput.find(R"("Enabled": 0)"), std::string::npos);
    EXPECT_NE(off.standardOutput.find(R"("WFWorkflowIconStartColor": 2071128575)"), std::string::npos);
}

// The tool's own text is shown when there is some; otherwise the exit status stands in for it.
// Status 0 is still a failure when no signed file came out, hence "exited 0" in the second case.
TEST(FocusShortcutInstaller, ASigningFailureEndsTheInstallationWithItsText)
{
    struct Case {
        SimulatedShortcutsTool::SignMode mode;
        std::string message;
        std::string operatorText;
    };
    using M = SimulatedShortcutsTool::SignMode;
    for (const auto& k :
         {Case{M::failWithMessage, "Error: not signed in", "Couldn't prepare the shortcut: Error: not signed in"},
          Case{M::exitZeroWithoutOutput, "", "Couldn't prepare the shortcut: shortcuts sign exited 0"},
          Case{M::exitNonZeroSilently, "", "Couldn't prepare the shortcut: shortcuts sign exited 3"}}) {
        QTemporaryDir dir;
        SimulatedShortcutsTool tool;
        tool.setSignMode(k.mode, k.message);
        const auto result = FocusShortcutInstaller(tool).install(dir.path().toStdString());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().operatorText(), k.operatorText);
        EXPECT_TRUE(tool.opened().empty());
    }

    // A tool that cannot be executed is reported under the file kind.
    QTemporaryDir dir;
    SimulatedShortcutsTool missing;
    missing.setExecutable(false);
    const auto result = FocusShortcutInstaller(missing).install(dir.path().toStdString());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, FocusShortcutInstaller::InstallError::Kind::file);
}

} // namespace
} // namespace orvane

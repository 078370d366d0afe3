/*
 * Drives the library's file commands from the panel to the outcome: export, import, saving a copy,
 * replacing and revealing audio. Each test scripts the panel answers, calls a command and then
 * reads the toasts, log events, revealed paths and pending import that the host recorded, together
 * with the files on disk. The host, the scripted dialogs and the chosen folders share one
 * temporary directory per test. Answers must be set before the command that uses them.
 */
#include "app/ShellTestSupport.h"

#include "Orvane/app/ShellCommands.h"
#include "Orvane/model/entities/Announcement.h"

#include <gtest/gtest.h>

namespace orvane::shelltest {
namespace {

class LibraryFiles : public ::testing::Test {
protected:
    // The commands are built from the host, the dialogs and the runner, and the host's path from
    // dir, so the members must stay declared in this order.
    LibraryFiles() : host(root()), commands(host, dialogs, root() / "Orvane", runner) { }
    fs::path root() const { return fs::path(dir.path().toStdString()); }

    // One announcement of the host's library, from a tone.
    Announcement addTone(const std::string& title)
    {
        // The tone's number follows the length of the title: "Doors open" gives 700 and "Lost one"
        // gives 620. Titles of equal length get the same one.
        writeTone(root() / "in" / (title + ".wav"), 300 + 40 * static_cast<double>(title.size()));
        auto added = importAudioNow(host.clock(), root() / "in" / (title + ".wav"), host.store(), title);
        EXPECT_TRUE(added);
        // Returned by value: the caller holds a snapshot that does not follow later changes in the
        // store.
        return *host.store().announcementWithID(added->announcementID);
    }

    QTemporaryDir dir;
    RecordingHost host;
    ScriptedDialogs dialogs;
    // The tests read toasts and files as soon as a command returns, without waiting, so work
    // handed to this runner must be done by then.
    InlineRunner runner;
    ShellCommands commands;
};

// No panel answer is scripted, which stands for the operator closing the panel. That is not a
// failure, so there is neither a toast nor a log entry.
TEST_F(LibraryFiles, CancelledPanelsDoNothing)
{
    commands.exportLibrary();
    commands.beginImport();
    EXPECT_EQ(dialogs.openPanels.size(), 2u);
    EXPECT_EQ(dialogs.openPanels[0].prompt, "Export Here");
    EXPECT_TRUE(dialogs.openPanels[0].canCreateDirectories);
    EXPECT_EQ(dialogs.openPanels[1].prompt, "Import");
    EXPECT_TRUE(host.toasts.empty());
    EXPECT_TRUE(host.eventTitles().empty());
    EXPECT_FALSE(host.pending);
}

struct ImportFolderCase {
    const char* name;
    const char* manifest; // nullptr: no manifest.json
    const char* toastStart;
};

class ImportFolders : public LibraryFiles, public ::testing::WithParamInterface<ImportFolderCase> { };

TEST_P(ImportFolders, RefusedFoldersShowTheReaderTextAndLeaveNoPendingImport)
{
    const fs::path folder = root() / "chosen";
    fs::create_directories(folder);
    // A null manifest leaves the folder empty, which differs from a manifest that cannot be read.
    if (GetParam().manifest) {
        ASSERT_TRUE(writeFileAtomically(folder / "manifest.json", GetParam().manifest));
    }
    dialogs.panelAnswers = {folder};
    commands.beginImport();
    ASSERT_EQ(host.toasts.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The other files' checks of message starts work the same way.
    EXPECT_EQ(host.toasts[0].rfind(GetParam().toastStart, 0), 0u) << host.toasts[0];
    EXPECT_FALSE(host.pending);
}

// The second case holds nothing but the version number, so the version has to be judged before
// other fields are found missing. The number in the text comes from the file.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportFolders,
    ::testing::Values(ImportFolderCase{"NoManifest", nullptr, "That folder isn't an Orvane export (no manifest.json)."},
                      ImportFolderCase{
                          "FormatTwo", R"({"formatVersion": 2})",
                          "This export was made by a newer Orvane (format 2). Update Orvane to import it."},
                      ImportFolderCase{"NotJson", "{ not json", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryFiles, AnExportFolderBecomesThePendingImport)
{
    const fs::path folder = makeExport(root() / "made", kNow + std::chrono::hours(30));
    dialogs.panelAnswers = {folder};
    // Only reads the folder and hands the host a pending import with its own id.
    commands.beginImport();
    EXPECT_TRUE(host.toasts.empty());
    ASSERT_TRUE(host.pending);
    EXPECT_EQ(host.pending->folder, folder);
    EXPECT_EQ(host.pending->manifest.items.size(), 2u);
    EXPECT_FALSE(host.pending->id.isNull());
}

TEST_F(LibraryFiles, ExportLogsTheFolderRevealsItAndNamesWhatWasLeftOut)
{
    addTone("Doors open");
    Announcement lost = addTone("Lost one");
    // Deletes the sound but not the store's record, so the export still meets the announcement and
    // has to leave its sound out. The export goes on and names it in both the log entry and the
    // toast.
    fs::remove(host.store().audioFolder() / lost.sourceFile);
    fs::create_directories(root() / "out");
    dialogs.panelAnswers = {root() / "out"};
    commands.exportLibrary();
    ASSERT_EQ(host.revealed.size(), 1u);
    // The export makes a new folder inside the chosen one, and that new folder is what gets
    // revealed.
    EXPECT_EQ(host.revealed[0].parent_path(), root() / "out");
    EXPECT_TRUE(fs::exists(host.revealed[0] / "manifest.json"));
    auto events = host.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->title, "Exported schedule and library");
    EXPECT_EQ(events[0]->source, "Operator");
    EXPECT_EQ(events[0]->detail.rfind(host.revealed[0].filename().string(), 0), 0u);
    EXPECT_NE(events[0]->detail.find("Lost one"), std::string::npos);
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_NE(host.toasts[0].find("Lost one"), std::string::npos);
}

TEST_F(LibraryFiles, ExportIntoAFolderThatCannotBeWrittenReportsTheFailure)
{
    // A plain file stands where a folder is needed, so creating the export folder inside it fails
    // whatever rights the user has.
    ASSERT_TRUE(writeFileAtomically(root() / "a file", "x"));
    dialogs.panelAnswers = {root() / "a file"};
    commands.exportLibrary();
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_EQ(host.toasts[0].rfind("Export failed: ", 0), 0u);
    EXPECT_TRUE(host.revealed.empty());
}

TEST_F(LibraryFiles, SaveACopyProposesTheNameAndCopiesTheBytes)
{
    Announcement a = addTone("Gate: open");
    const fs::path stored = host.store().audioFolder() / a.sourceFile;
    const fs::path destination = root() / "copy.wav";
    // The destination already exists, so the comparison at the end also proves that the older
    // content was replaced.
    ASSERT_TRUE(writeFileAtomically(destination, "older file"));
    dialogs.panelAnswers = {destination};
    commands.saveSoundCopy(a);
    ASSERT_EQ(dialogs.savePanels.size(), 1u);
    // The colon cannot stay in the proposed file name and becomes a hyphen, while the message
    // keeps the title as it is.
    EXPECT_EQ(dialogs.savePanels[0].proposedName, "Gate- open.wav");
    EXPECT_EQ(dialogs.savePanels[0].message, "Save a copy of the sound of \"Gate: open\".");
    EXPECT_EQ(host.toasts, std::vector<std::string>{"Saved copy.wav"});
    EXPECT_EQ(readWholeFile(destination), readWholeFile(stored));
}

TEST_F(LibraryFiles, SaveACopyOntoTheStoredFileIsRefusedAndTheFileKept)
{
    Announcement a = addTone("Doors");
    const fs::path stored = host.store().audioFolder() / a.sourceFile;
    const auto before = readWholeFile(stored);
    // Source and destination are the same file. Clearing the destination before copying would
    // destroy the only stored sound, so the command must notice this before it writes.
    dialogs.panelAnswers = {stored};
    commands.saveSoundCopy(a);
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_EQ(host.toasts[0].rfind("Couldn't save: ", 0), 0u);
    EXPECT_EQ(readWholeFile(stored), before);
}

// The stored file is gone, so both the re-wrap (for the AAC family) and the plain copy fail:
// the file the operator chose to replace is still there, and nothing is left beside it.
TEST_F(LibraryFiles, AFailedCopyKeepsTheFileThatWasThere)
{
    for (const char* extension : {".wav", ".m4a"}) {
        SCOPED_TRACE(extension);
        host.toasts.clear();
        Announcement a = addTone("Doors");
        fs::remove(host.store().audioFolder() / a.sourceFile);
        // Changes only the local copy of the record. The extension decides which way of copying is
        // taken, and the file is missing under either name.
        a.sourceFile = fs::path(a.sourceFile).replace_extension(extension).string();
        const fs::path destination = root() / (std::string("keep") + extension);
        ASSERT_TRUE(writeFileAtomically(destination, "keep me"));
        dialogs.panelAnswers = {destination};
        commands.saveSoundCopy(a);
        ASSERT_EQ(host.toasts.size(), 1u);
        EXPECT_EQ(host.toasts[0].rfind("Couldn't save: ", 0), 0u);
        EXPECT_EQ(readWholeFile(destination).value_or(""), "keep me");
        // A partly written copy under a hidden name, one that starts with a dot, would show up
        // here. Only the top level of the directory is searched.
        for (const auto& entry : fs::directory_iterator(root()))
            EXPECT_EQ(entry.path().filename().string().rfind(".", 0), std::string::npos) << entry.path();
    }
}

TEST_F(LibraryFiles, ReplaceAudioReportsBothOutcomesAndRevealPointsAtTheStoredFile)
{
    Announcement a = addTone("Doors");
    writeTone(root() / "new.wav", 900);
    ASSERT_TRUE(writeFileAtomically(root() / "broken.wav", "not audio"));
    // The answers are used up in order: the first call gets the broken file and the second the
    // good one.
    dialogs.panelAnswers = {root() / "broken.wav", root() / "new.wav"};
    commands.replaceAudio(a);
    commands.replaceAudio(a);
    ASSERT_EQ(host.toasts.size(), 2u);
    EXPECT_EQ(host.toasts[0].rfind("Couldn't use that file: ", 0), 0u);
    EXPECT_EQ(host.toasts[1], "Replaced the audio of \"Doors\"");
    EXPECT_NE(dialogs.openPanels[0].message.find("\"Doors\""), std::string::npos);

    // Reads the record again, because the local one was taken before the audio was replaced.
    commands.revealAudio(*host.store().announcementWithID(a.id));
    ASSERT_EQ(host.revealed.size(), 1u);
    EXPECT_TRUE(fs::exists(host.revealed[0]));
}

} // namespace
} // namespace orvane::shelltest

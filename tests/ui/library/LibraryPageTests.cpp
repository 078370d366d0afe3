/*
 * Drives the library page model and the title and notes draft against a real store, and checks
 * what each action leaves in the store, the selection, the messages and the undo manager. Tests
 * seed items through the fixture, save, act through the page and then read the store again. The
 * shared page gets an inline runner, so an import is checked as soon as the call returns; the
 * queue test builds its own page on a runner it turns by hand. Undo tests take a show() snapshot
 * before the step under test and compare it after undo or redo.
 */
#include "LibraryTestSupport.h"

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/Async.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/TitleNotesDraft.h"

#include <cmath>
#include <numbers>

using namespace orvane;
using namespace orvane::testing;

namespace {

// The page is built in SetUp on top of the base fixture's store, defaults, host and undo manager.
// Members of this class are destroyed before those of the base, so the page is gone before the
// objects it was given.
class LibraryPageTest : public LibraryPageFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the next statement dereferences store.
        LibraryPageFixture::SetUp();
        page = std::make_unique<LibraryPageModel>(*store, defaults, host, &undo,
                                                  ImportPipeline::Environment{&runner, &clock});
    }
    // Returns a set, so a comparison does not depend on the order in which the store lists its
    // announcements.
    std::set<QUuid> announcementIDs()
    {
        std::set<QUuid> ids;
        for (const auto& a : store->allAnnouncements())
            ids.insert(a->id);
        return ids;
    }
    std::size_t cueCount() { return store->allCues().size(); }

    InlineRunner runner;
    // Declared after runner and so destroyed before it; the page was given the runner's address.
    std::unique_ptr<LibraryPageModel> page;
};

// One row of the delete test. The rows run one after another on the same store and undo manager,
// so each has to end with an empty library.
struct DeleteCase {
    const char* name;
    int announcements;
    int sequences;
    bool scheduled;
    std::string title;   // empty: deleted at once
    std::string message; // the start of it
};

TEST_F(LibraryPageTest, DeleteAsksWithTitleAndImpactUnlessOneItemTakesNothingWithIt)
{
    // Expected at the end of the message whenever the page asks. The "two announcements" row also
    // puts it straight after the first sentence; the other rows leave the text in between open.
    const std::string hint = " Edit \u25B8 Undo (Ctrl+Z) brings it back.";
    const std::vector<DeleteCase> cases{
        {"one unused announcement", 1, 0, false, "", ""},
        {"one scheduled announcement", 1, 0, true, "Delete \u201CA0\u201D?", "This also removes "},
        {"two announcements", 2, 0, false, "Delete 2 announcements?", "Nothing else uses it." + hint},
        {"announcements and sequences", 2, 1, false, "Delete 3 items?", "Nothing else uses it."},
        {"two sequences", 0, 2, false, "Delete 2 sequences?", "Nothing else uses it."},
    };
    for (const auto& c : cases) {
        std::set<QUuid> as, ss;
        for (int i = 0; i < c.announcements; ++i)
            as.insert(add("A" + std::to_string(i))->id);
        for (int i = 0; i < c.sequences; ++i)
            ss.insert(addSequence("S" + std::to_string(i), {})->id);
        // The set is ordered by id, not by title. The scheduled row has a single announcement, so
        // the first id is A0, the one its expected title names.
        if (c.scheduled)
            addCue(*as.begin());
        store->save();
        // Selects an item that is about to go, so the checks at the end of the row show that
        // deleting clears the selection. The row with two sequences has no announcement and starts
        // with none selected.
        page->selection = as.empty() ? std::nullopt : std::optional(*as.begin());
        page->requestDelete(as, ss);
        // An empty title marks the row that must delete without asking. It adds one announcement,
        // so as.begin() can be dereferenced here.
        if (c.title.empty()) {
            EXPECT_FALSE(page->pendingDelete()) << c.name;
            EXPECT_FALSE(store->announcementWithID(*as.begin())) << c.name;
        } else {
            // An assert, because the following lines dereference the pending delete.
            ASSERT_TRUE(page->pendingDelete()) << c.name;
            EXPECT_EQ(page->pendingDelete()->title, c.title) << c.name;
            const std::string message = page->pendingDeleteMessage();
            // rfind with position 0 can match only at the very start, so this is a "starts with"
            // test that leaves the rest of the message free.
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.name << ": " << message;
            EXPECT_TRUE(message.ends_with(hint)) << c.name;
            page->confirmDelete();
            EXPECT_FALSE(page->pendingDelete());
        }
        // Both ways of deleting meet here and must give the same result, down to the undo name.
        EXPECT_TRUE(store->allAnnouncements().empty()) << c.name;
        EXPECT_TRUE(store->allSequences().empty()) << c.name;
        EXPECT_FALSE(page->selection) << c.name;
        EXPECT_FALSE(page->selectedAnnouncement()) << c.name;
        EXPECT_EQ(undo.undoActionName(), "Delete") << c.name;
    }
}

TEST_F(LibraryPageTest, CancelledDeleteKeepsEverything)
{
    const auto a = add("Keep"), b = add("Also");
    store->save();
    page->requestDelete({a->id, b->id}, {});
    page->cancelDelete();
    EXPECT_FALSE(page->pendingDelete());
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
    // Asking alone registers nothing: the undo step belongs to the confirmed delete.
    EXPECT_FALSE(undo.canUndo());
}

// Goes through undo, redo and undo again, so that a redo which loses ids, cues or steps shows up
// in the second comparison with the same snapshot.
TEST_F(LibraryPageTest, DeleteUndoRedoUndoKeepsIdsSchedulesAndSteps)
{
    const auto a = add("Anthem"), b = add("Raffle");
    addCue(a->id);
    addCue(b->id);
    const auto other = addSequence("Evening", {step(a->id), step(b->id)});
    store->save();
    const auto before = show();

    page->requestDelete({a->id, b->id}, {});
    page->confirmDelete();
    EXPECT_TRUE(store->allAnnouncements().empty());
    EXPECT_EQ(cueCount(), 0u);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(show(), before);
    EXPECT_EQ(undo.redoActionName(), "Delete");

    ASSERT_TRUE(undo.redo());
    EXPECT_TRUE(store->allAnnouncements().empty());
    // The sequence itself was not deleted and must still be found. It loses both steps, since each
    // pointed at a deleted announcement.
    EXPECT_TRUE(steps(*store->sequenceWithID(other->id)).empty());

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(show(), before);
    EXPECT_EQ(announcementIDs(), (std::set<QUuid>{a->id, b->id}));
}

TEST_F(LibraryPageTest, DuplicateSelectsTheCopyAndUndoRedoNeverLoseWhatTheCopyGained)
{
    // addAnnouncement is used here instead of add: duplicating an announcement made by add fails
    // for want of its audio files, as the last test below shows.
    const auto original = addAnnouncement("Welcome");
    store->save();
    // A made-up id is enough to show that duplicating empties the multiple selection and leaves
    // the copy as the one selected item.
    page->moreSelected = {QUuid::createUuid()};
    page->duplicateAnnouncement(original->id);
    ASSERT_TRUE(page->selection);
    const QUuid copy = *page->selection;
    EXPECT_NE(copy, original->id);
    EXPECT_TRUE(page->moreSelected.empty());
    EXPECT_EQ(undo.undoActionName(), "Duplicate");

    // The copy is scheduled before the duplicate is undone.
    addCue(copy);
    store->save();
    // Taken after the cue was added, not right after the duplicate. Redo has to bring back the
    // copy with this later cue, so replaying the plain duplicate would not match.
    const auto withSchedule = show();

    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(store->announcementWithID(copy));
    EXPECT_EQ(cueCount(), 0u);
    EXPECT_EQ(undo.redoActionName(), "Duplicate");

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(show(), withSchedule);
    // A copy that came back through redo must be removable again, and the original must stay in
    // both directions.
    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(store->announcementWithID(copy));
    EXPECT_TRUE(store->announcementWithID(original->id));
}

TEST_F(LibraryPageTest, DuplicatedSequenceIsUndoneAsASequence)
{
    const auto a = add("Step one");
    const auto sequence = addSequence("Show", {step(a->id)});
    store->save();
    page->duplicateSequence(sequence->id);
    ASSERT_TRUE(page->sequenceSelection);
    const QUuid copy = *page->sequenceSelection;
    // Undo must take away the copied sequence alone: the announcement its step plays stays, and
    // the one sequence left is the original.
    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(store->sequenceWithID(copy));
    EXPECT_TRUE(store->announcementWithID(a->id));
    EXPECT_EQ(store->allSequences().size(), 1u);
}

TEST_F(LibraryPageTest, NewSequenceSwitchesListSelectsAndOpensInspector)
{
    // Starts from a state newSequence has to change: a filter other than "all" and a closed
    // inspector. The filter goes in through the defaults, from where the page is expected to read
    // it.
    defaults.set(LibraryPageModel::kFilterKey, "speech");
    page->showInspector = false;
    page->newSequence();
    EXPECT_TRUE(page->showSequences());
    EXPECT_EQ(page->filterRaw(), "all");
    ASSERT_TRUE(page->selectedSequence());
    EXPECT_EQ(page->selectedSequence()->title, "New Sequence");
    EXPECT_TRUE(page->showInspector);
    EXPECT_EQ(page->countText(), "1 sequence");
}

TEST_F(LibraryPageTest, PreviewFailureShowsTheServiceTextInTheAlert)
{
    const auto a = add("Gone file");
    store->save();
    // The fake host returns this text from its preview methods. The page has to pass it on
    // unchanged, as the check is for equality and not for a part of the text.
    host.previewError = "The audio file of \u201CGone file\u201D is missing.";
    page->previewAnnouncement(a->id);
    EXPECT_EQ(page->message(), host.previewError);
    page->dismissMessage();
    EXPECT_FALSE(page->message());
}

// Needs no page model: a draft editor works on the store and an id.
class DraftTest : public LibraryPageFixture { };

TEST_F(DraftTest, KeepTrimsTitleKeepsNotesAndLeavingAfterDeleteChangesNothing)
{
    const auto a = add("Old");
    store->save();
    DraftEditor<Announcement> editor(*store, a->id);
    EXPECT_FALSE(editor.caption());

    // Three blanks trim to nothing. The draft then can't be saved, keep() reports false, and
    // leaving drops it, so the stored title stays "Old".
    editor.setTitle("   ");
    EXPECT_EQ(editor.caption(), "A title can't be empty.");
    EXPECT_FALSE(editor.canSave());
    EXPECT_FALSE(editor.keep());
    editor.leave();
    EXPECT_EQ(store->announcementWithID(a->id)->title, "Old");

    // Title and notes are treated differently: "  New  " is stored as "New", while "notes  " keeps
    // its trailing blanks.
    editor.setTitle("  New  ");
    editor.setNotes("notes  ");
    EXPECT_EQ(editor.caption(), "Unsaved changes to the title or notes.");
    EXPECT_TRUE(editor.keep());
    EXPECT_EQ(store->announcementWithID(a->id)->title, "New");
    EXPECT_EQ(store->announcementWithID(a->id)->notes, "notes  ");
    // The draft takes over the trimmed title too. Otherwise it would still differ from the store
    // and there would be something left to cancel.
    EXPECT_EQ(editor.draft().title, "New");
    EXPECT_FALSE(editor.canCancel());

    editor.setNotes("changed");
    // Goes back to the values last kept, "notes  ", and not to the empty notes the editor was
    // opened with.
    editor.putBack();
    EXPECT_EQ(editor.draft().notes, "notes  ");

    // The inspector of a deleted item goes away with a dirty draft: nothing comes back.
    editor.setTitle("Edited after delete");
    store->deleteItems({a->id}, {});
    editor.leave();
    EXPECT_FALSE(store->announcementWithID(a->id));
    EXPECT_TRUE(store->allAnnouncements().empty());
}

TEST_F(DraftTest, SequenceDraftIsAppliedOnLeavingWhenTheTitleIsValid)
{
    const auto s = addSequence("Evening", {});
    store->save();
    DraftEditor<PlaySequence> editor(*store, s->id);
    editor.setTitle(" Late show\n");
    // Leaving without keep() writes a valid draft, and the trimming covers the line break as well
    // as the blank.
    editor.leave();
    EXPECT_EQ(store->sequenceWithID(s->id)->title, "Late show");
}

// ---- imports through the real pipeline ----------------------------------------------------------

std::filesystem::path writeTone(const std::filesystem::path& file, double hz)
{
    // Half a second at 48 kHz, which is 24000 samples in one channel. Tests use different
    // frequencies to get different audio, because the library matches files by content.
    std::vector<float> tone(48000 / 2);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.25 * std::sin(2 * std::numbers::pi * hz * double(i) / 48000));
    EXPECT_TRUE(AudioFileWriter::write(AudioBuffer(48000, {tone}), file, AudioFileWriter::FileType::wavFloat32));
    return file;
}

TEST_F(LibraryPageTest, ImportRunSelectsReportsMatchesAndFailuresAndLogsNewFiles)
{
    const auto dir = folder.path() / "incoming";
    std::filesystem::create_directories(dir);
    const auto known = writeTone(dir / "known.wav", 440);
    // Sets up the item that a later file will match. It is imported without a chime, which the
    // last loop relies on.
    page->importFiles({known}, std::nullopt);
    ASSERT_EQ(store->allAnnouncements().size(), 1u);
    const auto existing = store->allAnnouncements().front();
    // Clears what the first import left behind, so the message and the count of log lines below
    // belong to the second run.
    page->dismissMessage();
    host.logLines.clear();

    // Same bytes under another name: this must match "known" although the file names differ. The
    // next file has an audio extension but no audio, so it must fail.
    std::filesystem::copy_file(known, dir / "again.wav");
    writeFileAtomically(dir / "notes.wav", "these are not audio bytes");
    const auto fresh = writeTone(dir / "fresh.wav", 660);
    page->importChime = ChimeChoice::builtIn(BuiltInChime::attention8);
    // Choosing only sets the files aside until importPending(). The order matters for the
    // selection: fresh comes in first, again.wav then matches the known item and takes the
    // selection, and the failed notes.wav leaves it there.
    page->chooseFiles({fresh, dir / "again.wav", dir / "notes.wav"});
    page->importPending();

    EXPECT_FALSE(page->pendingImport());
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
    EXPECT_EQ(page->selection, existing->id) << "the last file that came in or matched";
    // One line for the new file and one for the failure; the matched file is not logged. The tone
    // of 0.5 s is shown as 0:01.
    ASSERT_EQ(host.logLines.size(), 2u);
    EXPECT_EQ(host.logLines[0].rfind("Imported fresh: 0:01, ", 0), 0u) << host.logLines[0];
    EXPECT_EQ(host.logLines[1].rfind("Couldn't import notes.wav: ", 0), 0u) << "the reason, in the log too";
    ASSERT_TRUE(page->message());
    const std::string text = *page->message();
    // The match comes before the failure, as in the chosen order, and names the item by its
    // library title. The new file gets no line ahead of them.
    EXPECT_EQ(text.rfind("again.wav is already in the library as \"known\".\nnotes.wav: ", 0), 0u) << text;
    // The chosen chime goes to the new announcement only; a file that matches must not change the
    // item already there.
    for (const auto& a : store->allAnnouncements())
        EXPECT_EQ(a->chimeOverrideRaw,
                  a->id == existing->id ? std::nullopt : std::optional<std::string>("builtin:attention8"))
            << a->title;
}

TEST_F(LibraryPageTest, DroppedRunsQueueAndNoFailureMessageIsLost)
{
    // Work waits until runAll(), so the second drop arrives while the first run is still open.
    // With the inline runner the two would not overlap.
    ManualRunner manual;
    LibraryPageModel queued(*store, defaults, host, &undo, {&manual, &clock});
    const auto dir = folder.path() / "drops";
    std::filesystem::create_directories(dir);
    writeFileAtomically(dir / "one.txt", "not audio");
    writeFileAtomically(dir / "two.txt", "not audio either");
    const auto tone = writeTone(dir / "tone.wav", 500);
    // The tone is in both drops: the first run imports it and the second finds it in the library,
    // which gives the last of the three messages checked below.
    queued.importDropped({dir / "one.txt", tone});
    queued.importDropped({dir / "two.txt", tone});
    EXPECT_TRUE(queued.importing());
    // Finishing one run may hand the runner more work, so it is turned repeatedly. The limit of
    // 100 makes a stuck queue fail the next check instead of hanging the test.
    for (int i = 0; i < 100 && queued.importing(); ++i)
        manual.runAll();
    EXPECT_FALSE(queued.importing());
    EXPECT_EQ(store->allAnnouncements().size(), 1u) << "the same content imports once";
    ASSERT_TRUE(queued.message());
    // Text from both runs must be there, so the second run may not replace the first one's
    // failure. The order of the parts is left open.
    const std::string text = *queued.message();
    EXPECT_NE(text.find("one.txt: "), std::string::npos) << text;
    EXPECT_NE(text.find("two.txt: "), std::string::npos) << text;
    EXPECT_NE(text.find("tone.wav is already in the library as \"tone\"."), std::string::npos) << text;
}

TEST_F(LibraryPageTest, CancelledChimeSheetImportsNothing)
{
    // The file does not exist, which does not matter here: its path is set aside and then dropped
    // without an import.
    page->chooseFiles({folder.path() / "x.wav"});
    EXPECT_EQ(importSheetHeading(1), "Import 1 file");
    EXPECT_EQ(importSheetHeading(0), "Import 0 files");
    page->cancelImport();
    EXPECT_FALSE(page->pendingImport());
    EXPECT_FALSE(page->importing());
    EXPECT_TRUE(store->allAnnouncements().empty());
}

} // namespace

namespace {

TEST_F(LibraryPageTest, FailedDuplicateNamesTheItemAndLeavesTheSelection)
{
    const auto a = add("No files"); // its audio files do not exist
    store->save();
    page->selection = a->id;
    page->duplicateAnnouncement(a->id);
    ASSERT_TRUE(page->message());
    EXPECT_EQ(page->message()->rfind("Couldn't duplicate \u201CNo files\u201D: ", 0), 0u) << *page->message();
    // There is no copy to select, so the selection stays on the original, and a failed duplicate
    // leaves no undo step.
    EXPECT_EQ(page->selection, a->id);
    EXPECT_EQ(store->allAnnouncements().size(), 1u);
    EXPECT_FALSE(undo.canUndo());
}

} // namespace

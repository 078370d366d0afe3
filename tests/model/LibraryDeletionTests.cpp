// Deleting library items on a real library: what goes with them, where their audio is
// parked, and undo and redo putting back the same rows, bytes and files.

#include "LibraryFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryDeletion.h"
#include "Orvane/model/values/ChimeChoice.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;

class LibraryDeletionTest : public testing::LibraryFixture { };

// Returns the announcement ids in playing order with repeats kept, so a comparison also notices a
// step that came back at the wrong place.
std::vector<QUuid> announcementsOf(const PlaySequence& s)
{
    std::vector<QUuid> out;
    for (const auto& st : steps(s))
        out.push_back(st.announcementID);
    return out;
}

TEST_F(LibraryDeletionTest, DeleteUndoAndRedoRestoreTheShowExactly)
{
    auto doors = addAnnouncement("Doors open", 3);
    auto bar = addAnnouncement("Bar closing");
    auto finale = addAnnouncement("Finale");
    // Doors is played twice here, with other steps between, so removing it must take both steps
    // and leave the order of the rest alone.
    auto mixed = addSequence("Mixed", {step(doors->id, 1), step(bar->id, 2), step(doors->id, 3), step(finale->id, 4)});
    auto only = addSequence("Only doors", {step(doors->id)}, 7);
    auto doomed = addSequence("Third", {step(doors->id), step(bar->id)}, 9);
    // The array is never closed, so the text does not decode although it names Doors. The delete
    // must leave its bytes as they are.
    auto broken =
        addRawSequence("Broken", "[{\"announcementID\":\"" + QByteArray(json::uuidText(doors->id).c_str()) + "\"}");
    // This cue is switched off, to show that the record and the undo keep that state instead of
    // enabling the cue again.
    auto doorsCue = addCue(doors->id, false);
    auto doomedCue = addCue(doomed->id);
    auto onlyCue = addCue(only->id);
    // The zone target refers to a cue that the delete will remove. The target itself stays, so it
    // fits again once undo brings the cue back with the same id.
    store->setZoneTarget({QUuid::createUuid()}, ZoneTargetKind::cue, json::uuidText(doorsCue->id));
    ASSERT_TRUE(store->save());
    // The snapshot is taken after reopening, so it holds what was really saved. The objects made
    // above are used further on only for their ids and file names.
    reopen();
    const auto before = show();
    const auto mixedSteps = steps(*store->sequenceWithID(mixed->id));

    // An id that names nothing deletes nothing; a sequence id in the announcement set matches nothing.
    clock.advance(std::chrono::seconds(1));
    auto record = store->deleteItems({doors->id, QUuid::createUuid(), only->id}, {doomed->id});

    ASSERT_EQ(record.announcements.size(), 1u);
    EXPECT_EQ(record.announcements[0].id, doors->id);
    ASSERT_EQ(record.sequences.size(), 1u);
    EXPECT_EQ(record.sequences[0].stepsData, before.sequences.at(doomed->id).stepsData);
    // The cue on "Only doors" is not recorded: that sequence loses its last step but is not
    // deleted, so its cue stays with it.
    ASSERT_EQ(record.cues.size(), 2u);
    EXPECT_EQ(record.cues[0].id, doorsCue->id);
    EXPECT_EQ(record.cues[1].id, doomedCue->id);
    EXPECT_FALSE(record.cues[0].isEnabled);
    // Sequences that stay lose exactly the steps of the deleted announcement; the deleted
    // sequence and the undecodable one are not recorded.
    ASSERT_EQ(record.stepsBefore.size(), 2u);
    EXPECT_EQ(record.stepsBefore.at(mixed->id), before.sequences.at(mixed->id).stepsData);
    EXPECT_EQ(record.stepsBefore.at(only->id), before.sequences.at(only->id).stepsData);

    ASSERT_EQ(record.parked.size(), 2u);
    // A parked path has the form Trash/folder/file. Cutting it at the last slash leaves "Trash/"
    // and the folder name, which are 6 and 36 characters long; substr(6) gives the folder name
    // alone.
    const std::string trash = record.parked[0].second.substr(0, record.parked[0].second.rfind('/'));
    EXPECT_EQ(trashFolders(), std::vector<std::string>{trash.substr(6)});
    EXPECT_EQ(trash.size(), 6u + 36u);
    // A pair holds the original path first and the parked path second, and undo moves the file
    // from second to first. The old folder becomes a prefix of the file name, so the source and
    // the cache file of one announcement can share a single folder.
    EXPECT_EQ(record.parked[0],
              std::make_pair(doors->sourceFile, trash + "/Originals_" + json::uuidText(doors->id) + ".wav"));
    EXPECT_EQ(record.parked[1],
              std::make_pair(doors->cacheFile, trash + "/Cache_" + json::uuidText(doors->id) + ".caf"));
    EXPECT_FALSE(fs::exists(audio() / doors->sourceFile));
    EXPECT_EQ(bytesOf(audio() / record.parked[0].second), "source Doors open");
    EXPECT_EQ(bytesOf(audio() / record.parked[1].second), "cache Doors open");

    reopen();
    auto after = show();
    EXPECT_FALSE(after.announcements.contains(doors->id));
    EXPECT_FALSE(after.sequences.contains(doomed->id));
    EXPECT_FALSE(after.cues.contains(doorsCue->id));
    EXPECT_TRUE(after.cues.contains(onlyCue->id));
    EXPECT_EQ(after.targets, before.targets);
    EXPECT_EQ(after.sequences.at(broken->id), before.sequences.at(broken->id));
    const auto& kept = after.sequences.at(mixed->id);
    // Mixed held Doors, Bar, Doors, Finale, so the steps at 1 and 3 remain, with their other
    // settings unchanged.
    EXPECT_EQ(steps(kept), (std::vector<SequenceStep>{mixedSteps[1], mixedSteps[3]}));
    // A sequence that has lost its last step remains as an empty one and keeps its board button.
    EXPECT_TRUE(steps(after.sequences.at(only->id)).empty());
    EXPECT_EQ(after.sequences.at(only->id).quickBoardSlot, 7);

    clock.advance(std::chrono::seconds(1));
    store->undoDelete(record);
    reopen();
    EXPECT_EQ(show(), before);
    EXPECT_EQ(bytesOf(audio() / doors->sourceFile), "source Doors open");
    EXPECT_EQ(bytesOf(audio() / doors->cacheFile), "cache Doors open");
    // Undo moves the files out but leaves the empty folder behind, which is why two folders are
    // counted after the redo.
    EXPECT_TRUE(fs::is_empty(audio() / "Trash" / trash.substr(6)));

    // Redo: a new delete of the recorded ids, parked in a new folder, undone again.
    clock.advance(std::chrono::seconds(1));
    // Redo needs only the ids from the first record. The second delete makes a record of its own,
    // and undoing it must use that one, because the files now lie in a different folder.
    auto redo = store->deleteItems(announcementRecordIDs(record.announcements), sequenceRecordIDs(record.sequences));
    EXPECT_EQ(trashFolders().size(), 2u);
    ASSERT_EQ(redo.parked.size(), 2u);
    EXPECT_NE(redo.parked[0].second, record.parked[0].second);
    // Equal step bytes show that the first undo restored the stored text itself, not a newly
    // encoded version of it.
    EXPECT_EQ(redo.stepsBefore, record.stepsBefore);
    clock.advance(std::chrono::seconds(1));
    store->undoDelete(redo);
    reopen();
    EXPECT_EQ(show(), before);
    EXPECT_EQ(announcementsOf(*store->sequenceWithID(mixed->id)),
              (std::vector<QUuid>{doors->id, bar->id, doors->id, finale->id}));

    // The count covers the items asked for and found, one announcement and one sequence. Cues and
    // steps that went with them are not counted, and announcement titles come before sequence
    // names.
    EXPECT_EQ(events(),
              (std::vector<std::string>{
                  "Deleted 2 from the Library | Doors open, Third | ok | Operator",
                  "Undid a delete in the Library | Doors open, Third | ok | Operator",
                  "Deleted 2 from the Library | Doors open, Third | ok | Operator",
                  "Undid a delete in the Library | Doors open, Third | ok | Operator",
              }));
}

TEST_F(LibraryDeletionTest, DeletesWithLittleOrNothingToDo)
{
    auto noSource = addAnnouncement("No source");
    // Only the source file is removed. The cache file is still there, so one file is left to park.
    ASSERT_TRUE(fs::remove(audio() / noSource->sourceFile));
    auto seq = addSequence("Seq", {});
    ASSERT_TRUE(store->save());

    struct Case {
        const char* name;
        std::set<QUuid> announcements, sequences;
        std::size_t parked;
        std::string event;
    };
    // The cases run in order on one library, and the deleted sequence is not brought back, so a
    // case added later must not count on it.
    const std::vector<Case> cases{
        {"nothing matches", {QUuid::createUuid()}, {QUuid::createUuid()}, 0, "Deleted 0 from the Library | "},
        {"only a sequence", {}, {seq->id}, 0, "Deleted 1 from the Library | Seq"},
        {"missing source file", {noSource->id}, {}, 1, "Deleted 1 from the Library | No source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Folders pile up from case to case, so the count is taken again before each delete.
        const auto folders = trashFolders().size();
        clock.advance(std::chrono::seconds(1));
        auto record = store->deleteItems(c.announcements, c.sequences);
        EXPECT_EQ(trashFolders().size(), folders + 1); // every delete makes its folder
        EXPECT_EQ(record.parked.size(), c.parked);
        EXPECT_EQ(events().back(), c.event + " | ok | Operator");
        // Undo returns the one file that was parked. The source was already missing before the
        // delete, and it stays missing without stopping the undo.
        if (c.parked == 1) {
            EXPECT_EQ(record.parked[0].first, noSource->cacheFile);
            store->undoDelete(record);
            EXPECT_TRUE(fs::exists(audio() / noSource->cacheFile));
            EXPECT_FALSE(store->audioFileExists(noSource->sourceFile));
        }
    }
}

TEST_F(LibraryDeletionTest, UndoGivesTheSlotBackEvenWhenAnotherItemTookIt)
{
    auto first = addAnnouncement("First", 4);
    ASSERT_TRUE(store->save());
    auto record = store->deleteItems({first->id}, {});
    addAnnouncement("Second", 4);
    store->undoDelete(record);
    reopen();
    // Both announcements end up in slot 4: undo neither evicts the newcomer nor drops the
    // returning slot. An item without a slot would show as -1 and fail the comparison.
    std::vector<std::int64_t> held;
    for (const auto& a : store->allAnnouncements())
        held.push_back(a->quickBoardSlot.value_or(-1));
    EXPECT_EQ(held, (std::vector<std::int64_t>{4, 4}));
}

// Stored paths that lead outside the library, or to something that is not a plain file
// inside it, are never moved, copied or written over.
TEST_F(LibraryDeletionTest, PathsOutsideTheLibraryAreNeverTouched)
{
    const fs::path outside = folder.path() / "outside.wav"; // base()/Audio/../../outside.wav
    ASSERT_TRUE(writeFileAtomically(outside, "precious"));
    const fs::path linkTarget = folder.path() / "linked.wav";
    ASSERT_TRUE(writeFileAtomically(linkTarget, "linked"));
    // The link lies inside the library but leads out of it, and the directory has the name of an
    // audio file. A check of the path text alone would accept both.
    fs::create_symlink(linkTarget, audio() / "Originals" / "link.wav");
    fs::create_directories(audio() / "Originals" / "folder.wav");

    struct Case {
        std::string source, cache;
    };
    // The paths leave the library by climbing from its root, by climbing out of a real subfolder
    // and by being absolute. The third case stays inside by name and is refused for what it finds
    // there.
    const std::vector<Case> cases{
        {"../../outside.wav", outside.string()},
        {"Originals/../../../outside.wav", ""},
        {"Originals/link.wav", "Originals/folder.wav"},
        {outside.string(), "Cache/../../outside.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " / " + c.cache);
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = "Bad";
        a.sourceFile = c.source;
        a.cacheFile = c.cache;
        auto row = store->context().insert(a);
        ASSERT_TRUE(store->save());

        // An announcement is not duplicated when its audio cannot be copied, so no second row
        // appears; the count of 1 further down depends on that.
        auto copy = store->duplicateAnnouncement(*row);
        EXPECT_FALSE(copy);
        // Refusing the files does not block the delete. The row goes with nothing parked, and undo
        // brings back the row alone.
        auto record = store->deleteItems({row->id}, {});
        EXPECT_TRUE(record.parked.empty());
        store->undoDelete(record);
        EXPECT_EQ(store->allAnnouncements().size(), 1u);
        // The row is looked up again by its id, since a delete and an undo have passed since it
        // was inserted. Removing it lets the next case start with no announcements.
        store->context().remove(store->announcementWithID(a.id));
        ASSERT_TRUE(store->save());
    }
    EXPECT_FALSE(store->copyAudioFile("/etc/passwd", "Originals", QUuid::createUuid()));
    EXPECT_FALSE(store->copyAudioFile("../../outside.wav", "Cache", QUuid::createUuid()));

    // A forged record cannot move files in from outside or out of the library either.
    ASSERT_TRUE(writeFileAtomically(audio() / "Trash" / "T" / "parked.wav", "parked"));
    ASSERT_TRUE(writeFileAtomically(audio() / "Originals" / "here.wav", "here"));
    LibraryDeletion forged;
    // Undo would move the second path to the first. These pairs try a target outside the library,
    // a source outside it, a target that already exists, and a source that lies inside the library
    // but not in the trash. None of them may move a file.
    forged.parked = {{"../../outside.wav", "Trash/T/parked.wav"},
                     {"Originals/new.wav", "Trash/../../../outside.wav"},
                     {"Originals/here.wav", "Trash/T/parked.wav"},
                     {"Originals/taken.wav", "Originals/here.wav"}};
    // The record holds no rows, so only its file moves are put to the test.
    store->undoDelete(forged);

    EXPECT_EQ(bytesOf(outside), "precious");
    EXPECT_EQ(bytesOf(linkTarget), "linked");
    EXPECT_TRUE(fs::is_symlink(audio() / "Originals" / "link.wav"));
    EXPECT_TRUE(fs::is_directory(audio() / "Originals" / "folder.wav"));
    EXPECT_EQ(bytesOf(audio() / "Trash" / "T" / "parked.wav"), "parked");
    EXPECT_EQ(bytesOf(audio() / "Originals" / "here.wav"), "here");
    EXPECT_FALSE(fs::exists(audio() / "Originals" / "new.wav"));
    EXPECT_FALSE(fs::exists(audio() / "Originals" / "taken.wav"));
    // is_regular_file() follows links, so link.wav would count as a file without the is_symlink()
    // test in front of it.
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(audio()))
        files += !e.is_symlink() && e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u); // parked.wav and here.wav; nothing was copied in
}

TEST_F(LibraryDeletionTest, AudioAndChimeFilesResolveOnlyToRegularFilesInsideTheAudioFolder)
{
    ASSERT_TRUE(writeFileAtomically(audio() / "Chimes" / "ding.wav", "ding"));
    struct Case {
        std::string path;
        bool found;
    };
    // A "." in the path is accepted, but ".." is refused even where it leads back to the same
    // file, as in "Chimes/../Chimes/ding.wav". An empty path, a folder and a missing file are
    // refused as well.
    const std::vector<Case> cases{
        {"Chimes/ding.wav", true}, {"Chimes/./ding.wav", true},          {"", false},
        {"Chimes", false},         {"Chimes/none.wav", false},           {"../Orvane.store", false},
        {"/etc/passwd", false},    {"Chimes/../Chimes/ding.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto file = store->audioFile(c.path);
        EXPECT_EQ(file.has_value(), c.found);
        // A refusal has to carry a description, so the caller has something to report.
        if (!file) {
            EXPECT_FALSE(file.error().description.empty());
        }
        // A custom chime follows the same rules as audioFile(), path for path.
        EXPECT_EQ(store->chimeFile(ChimeChoice::custom(c.path)).has_value(), c.found);
    }
    // Built-in tones and no chime have no file in the audio folder, so the result is empty for
    // both.
    EXPECT_FALSE(store->chimeFile(ChimeChoice::builtIn(BuiltInChime::singleBell)));
    EXPECT_FALSE(store->chimeFile(ChimeChoice::none()));
}

} // namespace
} // namespace orvane

// Duplicating announcements and sequences: free titles, audio files of the copy's own, fresh
// steps, and what a copy does not inherit.

#include "LibraryFixture.h"

#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryDeletion.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::bytesOf;

class LibraryDuplicationTest : public testing::LibraryFixture { };

TEST_F(LibraryDuplicationTest, CopiesTakeTheFirstTitleNoItemHas)
{
    auto doors = addAnnouncement("Doors open");
    ASSERT_TRUE(store->save());
    std::vector<std::string> titles;
    // Each pass copies the same announcement, and the copies made before it count as taken. The
    // first copy gets the bare suffix and numbering starts at 2, so three passes give "copy",
    // "copy 2" and "copy 3".
    for (int i = 0; i < 3; ++i)
        titles.push_back(store->duplicateAnnouncement(*doors).value()->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Doors open copy", "Doors open copy 2", "Doors open copy 3"}));
    // A title that already ends in the suffix gets no special treatment: the suffix is appended to
    // the whole of it.
    EXPECT_EQ(store->copyTitle("Doors open copy"), "Doors open copy copy");

    // A freed title is taken again; a sequence's title counts like an announcement's.
    store->deleteItems({store->allAnnouncements()[1]->id}, {}); // "Doors open copy"
    // "Doors open copy 2" and "Doors open copy 3" still exist here, so the search starts at the
    // bare suffix each time and does not go on from the highest number.
    EXPECT_EQ(store->copyTitle("Doors open"), "Doors open copy");
    auto seq = addSequence("Doors open copy", {});
    // The sequence now holds the bare title and two announcements hold 2 and 3, which leaves 4 as
    // the first free one.
    EXPECT_EQ(store->copyTitle("Doors open"), "Doors open copy 4");
    EXPECT_EQ(store->duplicateSequence(*seq)->title, "Doors open copy copy");
    // Canonically equal spellings are the same title; letter case is not.
    addSequence("Caf\u00E9 copy", {});
    // The item just added spells the letter as one code point, the argument as "e" plus a
    // combining accent. They count as equal, so the copy is numbered, yet the result keeps the
    // spelling it was given.
    EXPECT_EQ(store->copyTitle("Cafe\u0301"), "Cafe\u0301 copy 2");
    EXPECT_EQ(store->copyTitle("caf\u00E9"), "caf\u00E9 copy");
}

TEST_F(LibraryDuplicationTest, AnAnnouncementCopyOwnsItsFilesAndStartsFresh)
{
    auto original = addAnnouncement("Doors open", 3);
    // A plain value, not the live handle, because reopen() replaces the store before the
    // comparison below.
    const Announcement before = *original;
    // Without a cue on the original, the check that the copy has none would pass trivially.
    store->context().insert(Cue{QUuid::createUuid(), original->id, true, std::nullopt, {}, std::nullopt, clock.now()});
    ASSERT_TRUE(store->save());
    clock.advance(std::chrono::minutes(10));

    auto made = store->duplicateAnnouncement(*original);
    ASSERT_TRUE(made) << made.error().description;
    // No save() comes between the duplication and this, so finding the copy afterwards shows that
    // duplicating stores it by itself.
    reopen();
    const Announcement copy = *store->announcementWithID((*made)->id);
    const std::string id = json::uuidText(copy.id);
    EXPECT_NE(copy.id, before.id);
    EXPECT_EQ(copy.sourceFile, "Originals/" + id + ".wav");
    EXPECT_EQ(copy.cacheFile, "Cache/" + id + ".caf");
    EXPECT_EQ(bytesOf(audio() / copy.sourceFile), "source Doors open");
    EXPECT_EQ(bytesOf(audio() / copy.cacheFile), "cache Doors open");
    EXPECT_EQ(copy.createdAt, clock.now());
    EXPECT_FALSE(copy.lastPlayedAt);
    EXPECT_FALSE(copy.quickBoardSlot);
    EXPECT_TRUE(store->cuesForAnnouncement(copy.id).empty());

    Announcement expected = before; // everything else is the original's, bytes and words alike
    expected.id = copy.id;
    expected.title = "Doors open copy";
    expected.sourceFile = copy.sourceFile;
    expected.cacheFile = copy.cacheFile;
    expected.createdAt = copy.createdAt;
    expected.lastPlayedAt.reset();
    expected.quickBoardSlot.reset();
    // Comparing whole entities also covers the fields not named above, such as the waveform, the
    // gain and the generation data.
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(*store->announcementWithID(before.id), before);

    // Deleting the original leaves the copy's files in place.
    store->deleteItems({before.id}, {});
    EXPECT_TRUE(store->audioFile(copy.sourceFile));
    EXPECT_TRUE(store->audioFile(copy.cacheFile));
}

TEST_F(LibraryDuplicationTest, FileCopiesNameTheCopyAndFailWithoutASource)
{
    // One name without a dot and one with two, to pin down which part counts as the extension.
    ASSERT_TRUE(writeFileAtomically(audio() / "Originals" / "plain", "x"));
    ASSERT_TRUE(writeFileAtomically(audio() / "Originals" / "a.b.flac", "y"));
    const QUuid id = QUuid::createUuid();
    const std::string text = json::uuidText(id);
    // With no extension the separating dot is still written, so the new name ends in a dot. For
    // "a.b.flac" just the part after the last dot is kept.
    EXPECT_EQ(store->copyAudioFile("Originals/plain", "Cache", id).value(), "Cache/" + text + ".");
    EXPECT_EQ(store->copyAudioFile("Originals/a.b.flac", "Originals", id).value(), "Originals/" + text + ".flac");
    EXPECT_EQ(bytesOf(audio() / ("Cache/" + text + ".")), "x");
    EXPECT_EQ(bytesOf(audio() / "Originals" / "plain"), "x");

    // A missing source file, then a missing cache file: no row, no file left behind.
    auto noSource = addAnnouncement("No source");
    auto noCache = addAnnouncement("No cache");
    ASSERT_TRUE(fs::remove(audio() / noSource->sourceFile));
    ASSERT_TRUE(fs::remove(audio() / noCache->cacheFile));
    ASSERT_TRUE(store->save());
    // Counts files and folders alike, after the two removals. A file copied before the other one
    // turned out to be missing would raise the number.
    const auto filesBefore =
        std::distance(fs::recursive_directory_iterator(audio()), fs::recursive_directory_iterator());
    for (const auto& item : {noSource, noCache}) {
        auto failed = store->duplicateAnnouncement(*item);
        ASSERT_FALSE(failed);
        EXPECT_NE(failed.error().description.find("does not exist"), std::string::npos);
    }
    EXPECT_EQ(store->allAnnouncements().size(), 2u);
    // Nothing is pending either, so a later save cannot write a row for a failed copy.
    EXPECT_FALSE(store->context().hasChanges());
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(audio()), fs::recursive_directory_iterator()),
              filesBefore);
}

TEST_F(LibraryDuplicationTest, ASequenceCopyHasTheSameStepsUnderNewIds)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // The same announcement appears twice with different gains, so a step can't be recognised by
    // its announcement alone; order and gain have to survive as well.
    auto original = addSequence("Show", {step(a, 1), step(b, -2), step(a, 3)}, 5);
    auto broken = addRawSequence("Broken", "[{]");
    ASSERT_TRUE(store->save());
    clock.advance(std::chrono::minutes(1));

    auto copy = store->duplicateSequence(*original);
    reopen();
    const PlaySequence stored = *store->sequenceWithID(copy->id);
    EXPECT_EQ(stored.title, "Show copy");
    EXPECT_EQ(stored.notes, original->notes);
    EXPECT_EQ(stored.chimeRaw, original->chimeRaw);
    EXPECT_FALSE(stored.quickBoardSlot);
    EXPECT_FALSE(stored.lastPlayedAt);
    EXPECT_EQ(stored.createdAt, clock.now());
    const auto mine = steps(stored), theirs = steps(*store->sequenceWithID(original->id));
    ASSERT_EQ(mine.size(), 3u);
    // Steps are compared by position. The copy's id is replaced with the original's before the
    // comparison, so the id is the one difference allowed.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(mine[i].id, theirs[i].id);
        auto same = mine[i];
        same.id = theirs[i].id;
        EXPECT_EQ(same, theirs[i]);
    }
    // Steps that can't be decoded become an empty list in the copy; the broken bytes are not
    // carried over.
    EXPECT_EQ(store->duplicateSequence(*broken)->stepsData, QByteArray("[]"));
}

} // namespace
} // namespace orvane

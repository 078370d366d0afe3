// The library store on a real folder: opening and seeding, the profile fallbacks, fetch
// order and lookups, the system event log, failed saves, log pruning, zone targets and the
// one-time move of a library left under the former name.

#include "StoreTestSupport.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"

#include <QDateTime>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::RawDatabase;
using testing::TempFolder;
using namespace std::chrono;

const TimePoint kNow = TimePoint(seconds(1765800000)); // mid December 2025

// Its announcements have no audio files and set just the fields that lookups and ordering need. As
// with the add helpers here, rows stay pending until something saves the store.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // The old store has to be gone before the same file is opened again. Rows that were never
    // saved don't come back, which the tests use to see what was really stored.
    void reopen()
    {
        store.reset();
        auto opened = LibraryStore::open(base(), false, clock);
        ASSERT_TRUE(opened) << opened.error().message;
        store = std::move(*opened);
    }
    fs::path base() const { return folder.path() / "Orvane"; }
    std::vector<Live<OutputProfile>> profiles() { return store->context().fetch<OutputProfile>().value(); }

    // The hash defaults to a shared "h", so a test that looks an item up by its hash must pass one
    // of its own.
    Live<Announcement> addAnnouncement(std::string title, std::optional<std::int64_t> slot = std::nullopt,
                                       std::string hash = "h")
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.quickBoardSlot = slot;
        a.contentHash = std::move(hash);
        a.createdAt = clock.now();
        return store->context().insert(std::move(a));
    }
    // Makes one step for each id given, duplicates included, and leaves the other step fields at
    // their defaults.
    Live<PlaySequence> addSequence(std::string title, std::vector<QUuid> announcementIDs,
                                   std::optional<std::int64_t> slot = std::nullopt)
    {
        std::vector<SequenceStep> list;
        for (const auto& id : announcementIDs) {
            SequenceStep step;
            step.announcementID = id;
            list.push_back(step);
        }
        return store->context().insert(
            PlaySequence::make(QUuid::createUuid(), std::move(title), "", std::nullopt, list, slot, clock.now()));
    }
    // The creation time is the caller's, because allCues() returns cues in that order.
    Live<Cue> addCue(const QUuid& target, TimePoint created)
    {
        return store->context().insert(
            Cue{QUuid::createUuid(), target, true, std::nullopt, QByteArray("x"), std::nullopt, created});
    }

    TempFolder folder;
    FakeClock clock{kNow};
    std::unique_ptr<LibraryStore> store;
};

TEST_F(LibraryTest, NewLibraryHasItsFoldersAndOneSeededCurrentProfile)
{
    for (const char* sub : {"Audio/Originals", "Audio/Cache", "Audio/Chimes", "Presets"})
        EXPECT_TRUE(fs::is_directory(base() / sub)) << sub;
    EXPECT_TRUE(fs::exists(base() / "Orvane.store"));
    // SQLite keeps these two files beside the main one while a database in WAL mode is open, so
    // they are checked before the store is closed.
    EXPECT_TRUE(fs::exists(base() / "Orvane.store-wal"));
    EXPECT_TRUE(fs::exists(base() / "Orvane.store-shm"));

    // The local variable hides the fixture's profiles() function, so the fetch goes through the
    // context.
    auto profiles = store->context().fetch<OutputProfile>().value();
    ASSERT_EQ(profiles.size(), 1u);
    const auto& p = *profiles[0];
    EXPECT_EQ(p.name, "VOD AUX1 (Kestrelton)");
    EXPECT_EQ(p.presetName, "VOD AUX1 (Kestrelton)");
    EXPECT_EQ(p.channelMap, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(p.chimeRaw, "builtin:threeToneRising");
    EXPECT_EQ(p.preRollGapMS, 600);
    EXPECT_EQ(p.isolationRaw, "routing");
    EXPECT_TRUE(p.lockdownHog && !p.lockdownSilenceMac && !p.lockdownFocus && p.isCurrent);
    EXPECT_EQ(p.deviceUID, "");
    EXPECT_FALSE(p.processingData.isEmpty());
    const QUuid seeded = p.id;

    // The second opening must find the seeded row. The same id shows that it was kept, not removed
    // and seeded anew.
    reopen();
    profiles = store->context().fetch<OutputProfile>().value();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0]->id, seeded);
    // Opening and seeding don't count as an answer: lastProfile() stays empty until
    // currentProfile() has been called on this store.
    EXPECT_FALSE(store->lastProfile());
}

TEST_F(LibraryTest, InMemoryStoreMakesTheFoldersButNoFile)
{
    // A folder of its own, since the fixture's store has already created its files in the other
    // one.
    TempFolder other;
    auto memory = LibraryStore::open(other.path() / "Temp", true, clock);
    ASSERT_TRUE(memory) << memory.error().message;
    // Audio lives in files even when the rows are held in memory, so the folders are made all the
    // same.
    EXPECT_TRUE(fs::is_directory(other.path() / "Temp" / "Audio" / "Cache"));
    EXPECT_FALSE(fs::exists(other.path() / "Temp" / "Orvane.store"));
    EXPECT_EQ((*memory)->currentProfile()->name, "VOD AUX1 (Kestrelton)");
}

TEST_F(LibraryTest, OpeningMarksTheFirstProfileCurrentWhenNoneIs)
{
    auto seeded = store->currentProfile();
    OutputProfile second = *seeded;
    second.id = QUuid::createUuid();
    second.name = "Second";
    store->context().insert(second);
    // The second profile was copied from the seed, so both are current at this point. Clearing
    // both gives a store without a current profile, which the next opening has to repair.
    for (const auto& p : profiles())
        store->context().modify(p, [](OutputProfile& x) { x.isCurrent = false; });
    ASSERT_TRUE(store->save());

    reopen();
    auto profiles = store->context().fetch<OutputProfile>().value();
    ASSERT_EQ(profiles.size(), 2u);
    // The repair picks the first profile in fetch order and leaves the other alone.
    EXPECT_TRUE(profiles[0]->isCurrent);
    EXPECT_FALSE(profiles[1]->isCurrent);
}

TEST_F(LibraryTest, CurrentProfileFallbacks)
{
    auto& context = store->context();
    auto first = store->currentProfile();
    OutputProfile copy = *first;
    copy.id = QUuid::createUuid();
    copy.name = "Second";
    copy.isCurrent = true;
    // Moves the current mark from the first profile to the second, so that position and mark point
    // to different rows.
    context.modify(first, [](OutputProfile& p) { p.isCurrent = false; });
    auto second = context.insert(copy);
    EXPECT_EQ(store->currentProfile(), second); // the current one, though not first

    context.modify(second, [](OutputProfile& p) { p.isCurrent = false; });
    EXPECT_EQ(store->currentProfile(), first); // none current: the first, left not current
    // Unlike opening a library, asking for the current profile doesn't write the mark.
    EXPECT_FALSE(first->isCurrent);

    context.remove(first);
    context.remove(second);
    ASSERT_TRUE(store->save());
    // `first` was the result of the call before the removal. Its row is gone by now, yet no new
    // profile is seeded while an earlier answer exists.
    EXPECT_EQ(store->currentProfile(), first); // nothing stored: the last answer
}

TEST_F(LibraryTest, CurrentProfileSeedsWhenNothingWasReturnedBefore)
{
    for (const auto& p : profiles())
        store->context().remove(p);
    ASSERT_TRUE(store->save());
    reopen(); // lastProfile starts empty; the reopened store was seeded again
    // The rows must go a second time, because reopening an empty store seeds it. Now both the
    // table and lastProfile() are empty, with no call to currentProfile() in between.
    for (const auto& p : profiles())
        store->context().remove(p);
    ASSERT_TRUE(store->save());
    const auto p = store->currentProfile();
    EXPECT_EQ(p->name, "VOD AUX1 (Kestrelton)");
    // A seeded profile belongs to the context, unlike the detached one used when the fetch fails.
    EXPECT_TRUE(store->context().contains(p.get()));
}

TEST_F(LibraryTest, CurrentProfileIsADetachedFlatProfileWhenProfilesCannotBeRead)
{
    LogCapture log;
    {
        // Renaming the table through a second connection makes the fetch fail, which is a
        // different case from a fetch that finds no rows. The block closes that connection before
        // the store is asked.
        RawDatabase raw(base() / "Orvane.store");
        raw.exec(QStringLiteral("ALTER TABLE \"OutputProfile\" RENAME TO \"Hidden\""));
    }
    const auto p = store->currentProfile();
    EXPECT_EQ(p->name, "Flat");
    EXPECT_TRUE(p->isCurrent);
    EXPECT_FALSE(p->presetName);
    // The fallback is never inserted, so a later save can't add a "Flat" row to the library.
    EXPECT_FALSE(store->context().contains(p.get()));
    EXPECT_TRUE(log.contains("Orvane profile fetch failed: "));
    // The edit is made on the detached profile itself. Were a new one built for each call, the
    // change would be lost and the comparison below would fail.
    store->context().modify(p, [](OutputProfile& x) { x.preRollGapMS = 1; });
    EXPECT_EQ(store->currentProfile(), p); // the same detached profile while fetching fails
}

TEST_F(LibraryTest, FetchOrderAndLookups)
{
    const auto ten = addAnnouncement("Item 10", 4);
    const auto two = addAnnouncement("item 2", std::nullopt, "");
    const auto one = addAnnouncement("Item 1");
    std::vector<std::string> titles;
    for (const auto& a : store->allAnnouncements())
        titles.push_back(a->title);
    // The order ignores case and reads digits as numbers. A plain byte comparison would give "Item
    // 1", "Item 10", "item 2".
    EXPECT_EQ(titles, (std::vector<std::string>{"Item 1", "item 2", "Item 10"}));

    // Uses one announcement twice, yet the lookup below must list the sequence once. It also
    // shares slot 4 with an announcement, for the check of which one wins.
    const auto both = addSequence("Both", {two->id, one->id, two->id}, 4);
    const auto onlyOne = addSequence("Only one", {one->id}, 5);
    const auto broken = addSequence("Broken", {one->id});
    // This sequence was made with a step for `one`, but once its bytes don't decode it drops out
    // of sequencesUsingAnnouncement() without an error.
    store->context().modify(broken, [](PlaySequence& s) { s.stepsData = "not json"; });

    // Slots: an announcement wins over a sequence; a sequence alone; nothing.
    EXPECT_EQ(store->itemOnSlot(4)->announcement(), ten);
    EXPECT_EQ(store->itemOnSlot(5)->sequence(), onlyOne);
    EXPECT_EQ(store->itemOnSlot(5)->title(), "Only one");
    EXPECT_FALSE(store->itemOnSlot(6));
    // An empty hash is looked up like any other value and matches the one announcement whose hash
    // is empty.
    EXPECT_EQ(store->announcementWithContentHash(""), two);
    EXPECT_EQ(store->announcementWithID(one->id), one);
    EXPECT_EQ(store->sequenceWithID(both->id), both);
    EXPECT_FALSE(store->announcementWithID(QUuid::createUuid()));

    EXPECT_EQ(store->sequencesUsingAnnouncement(two->id), std::vector<Live<PlaySequence>>{both});
    EXPECT_EQ(store->sequencesUsingAnnouncement(one->id), (std::vector<Live<PlaySequence>>{both, onlyOne}));

    // Inserted out of time order, at plus one hour, minus one hour and zero, so insertion order
    // can't pass for creation order.
    const auto later = addCue(one->id, kNow + hours(1));
    const auto earlier = addCue(one->id, kNow - hours(1));
    const auto other = addCue(two->id, kNow);
    EXPECT_EQ(store->allCues(), (std::vector<Live<Cue>>{earlier, other, later}));
    // An id given twice returns its cues twice. A caller that wants each cue once must pass
    // distinct ids.
    EXPECT_EQ(store->cuesForAnnouncements({two->id, two->id}), (std::vector<Live<Cue>>{other, other}));
    EXPECT_TRUE(store->cuesForAnnouncements({}).empty());

    // Setting a slot through the item is an observed, unsaved change of the held entity.
    store->itemOnSlot(5)->setQuickBoardSlot(store->context(), std::nullopt);
    EXPECT_FALSE(onlyOne->quickBoardSlot);
    EXPECT_TRUE(store->context().hasChanges());
}

TEST_F(LibraryTest, LogSystemEventWritesOneRowAndSavesAtOnce)
{
    const auto row = store->logSystemEvent("Launched", SystemEventOutcome::recovered, "System", "");
    EXPECT_EQ(row->at, kNow);
    // The test never calls save(), so a context without changes shows that logging saved the row
    // itself.
    EXPECT_FALSE(store->context().hasChanges());
    // Reads through a separate connection, which sees what was written to the file and not what
    // the context holds in memory.
    RawDatabase raw(base() / "Orvane.store");
    QSqlQuery q(raw.db());
    ASSERT_TRUE(q.exec(
        QStringLiteral("SELECT \"id\", \"title\", \"outcomeRaw\", \"source\", \"detail\" FROM \"SystemEvent\"")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), json::uuidText(row->id));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Launched"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("recovered"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("System"));
    // An empty detail is stored as an empty string, not as NULL. The text comparison below can't
    // tell the two apart, since a NULL also reads as an empty string.
    EXPECT_FALSE(q.isNull(4));
    EXPECT_EQ(q.value(4).toString(), QString());
    // The logged row is the only one, so creating and opening the library logs no event of its
    // own.
    EXPECT_FALSE(q.next());
}

TEST_F(LibraryTest, FailedSaveIsLoggedReportedAndKeptForTheNextSave)
{
    LogCapture log;
    std::vector<std::string> reported;
    store->setSaveFailureHandler([&](const std::string& e) { reported.push_back(e); });
    RawDatabase raw(base() / "Orvane.store");
    // The trigger refuses every insert into this one table, which makes a save fail partway
    // without damaging the file.
    raw.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON \"SystemEvent\" BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));

    // Left unsaved on purpose, so that it goes into the same save as the refused event row.
    const auto a = addAnnouncement("Pending");
    const auto row = store->logSystemEvent("Go Live", SystemEventOutcome::ok, "Operator", "");
    // Has to stop the test on failure, because the next line takes the last log line and there may
    // be none.
    ASSERT_TRUE(log.contains("Orvane store save failed: "));
    EXPECT_NE(log.lines.back().find("disk says no"), std::string::npos);
    // One failed save gives one report to the handler.
    ASSERT_EQ(reported.size(), 1u);
    ASSERT_TRUE(store->saveFailure());
    // The refused row stays in the context as a pending insert, which is what lets a later save
    // write it.
    EXPECT_TRUE(store->context().contains(row.get()));
    // A save is all or nothing: the trigger doesn't touch announcements, but the pending one isn't
    // stored either.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"Announcement\"")).toInt(), 0);

    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    // Nothing is inserted again before this. The save writes both rows kept from the failed one,
    // and its success clears saveFailure().
    EXPECT_TRUE(store->save());
    EXPECT_FALSE(store->saveFailure());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"Announcement\"")).toInt(), 1);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"SystemEvent\"")).toInt(), 1);
}

TEST_F(LibraryTest, PruningRemovesEventRowsOlderThanTheRetention)
{
    // Goes back by calendar days in local time, so the time of day stays the same across a
    // daylight saving change. Subtracting multiples of 24 hours could be an hour off.
    auto daysAgo = [](int days) {
        const auto local =
            QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(kNow.time_since_epoch()).count()).addDays(-days);
        return TimePoint(milliseconds(local.toMSecsSinceEpoch()));
    };
    auto& context = store->context();
    // With a retention of 400 days, 401 lies a day beyond the limit and 399 a day within it. Each
    // age gets one row in both event tables.
    for (int days : {401, 399, 0}) {
        context.insert(SystemEvent{QUuid::createUuid(), daysAgo(days), "e", "ok", "System", ""});
        context.insert(PlaybackEvent{QUuid::createUuid(), daysAgo(days), std::nullopt, "p", std::nullopt, "manual",
                                     std::nullopt, std::nullopt, "played", "", std::nullopt});
    }
    ASSERT_TRUE(store->save());

    // Zero and negative retention mean that nothing is pruned; they don't mean that everything is
    // older than the limit.
    EXPECT_EQ(store->pruneOldEvents(0), 0u);
    EXPECT_EQ(store->pruneOldEvents(-3), 0u);
    // The result counts both tables together: the 401 day row of each makes 2.
    EXPECT_EQ(store->pruneOldEvents(400), 2u);
    // Pruning must save its own deletions, as the test doesn't, so the counts are taken after a
    // reopen.
    reopen();
    EXPECT_EQ(store->context().fetch<SystemEvent>()->size(), 2u);
    EXPECT_EQ(store->context().fetch<PlaybackEvent>()->size(), 2u);

    Defaults defaults(folder.path() / "defaults.json");
    // With no stored value the retention is 400 days.
    EXPECT_EQ(LibraryStore::logRetentionDays(defaults), 400);
    struct Case {
        Json stored;
        std::int64_t days;
    };
    // Numbers pass unchanged, even negative ones, and text is read as a number where it is one.
    // "soon" becomes 0, which pruneOldEvents() takes as keeping everything.
    for (const auto& c : std::vector<Case>{{30, 30}, {0, 0}, {-5, -5}, {"90", 90}, {"soon", 0}}) {
        ASSERT_TRUE(defaults.set("logRetentionDays", c.stored));
        EXPECT_EQ(LibraryStore::logRetentionDays(defaults), c.days) << c.stored.dump();
    }
}

TEST_F(LibraryTest, AudioFilesAndTrash)
{
    ASSERT_TRUE(writeFileAtomically(base() / "Audio" / "Originals" / "a.wav", "RIFF"));
    // The folders below Trash don't exist yet, so the write has to create them.
    ASSERT_TRUE(writeFileAtomically(base() / "Audio" / "Trash" / "X" / "Originals" / "b.wav", "RIFF"));
    // An empty path counts as existing, and so does a folder such as "Trash" below: the check
    // isn't limited to regular files.
    EXPECT_TRUE(store->audioFileExists(""));
    EXPECT_TRUE(store->audioFileExists("Originals/a.wav"));
    EXPECT_TRUE(store->audioFileExists("Trash"));
    EXPECT_FALSE(store->audioFileExists("Originals/missing.wav"));
    // The store file does exist, but a path that leaves the Audio folder, by ".." or by being
    // absolute, is answered with false.
    EXPECT_FALSE(store->audioFileExists("../Orvane.store"));
    EXPECT_FALSE(store->audioFileExists((base() / "Orvane.store").string()));
    store->emptyTrash();
    // Emptying removes the Trash folder itself along with its contents.
    EXPECT_FALSE(fs::exists(base() / "Audio" / "Trash"));
    store->emptyTrash(); // nothing there: ignored
}

TEST_F(LibraryTest, ZoneTargetsAreSetReplacedAndRemoved)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // An empty list means no target, so setting one where none exists creates no row.
    store->setZoneTarget({}, ZoneTargetKind::cue, "C");
    EXPECT_FALSE(store->zoneTarget(ZoneTargetKind::cue, "C"));
    store->setZoneTarget({a}, ZoneTargetKind::slot, "3");
    // A second call for the same kind and key replaces the zone list, so one row remains, with the
    // ids in the order given here.
    store->setZoneTarget({b, a}, ZoneTargetKind::slot, "3");
    // setZoneTarget() saves by itself; the test makes no save() call.
    EXPECT_FALSE(store->context().hasChanges());
    EXPECT_EQ(store->context().fetch<ZoneTarget>()->size(), 1u);
    EXPECT_EQ(store->zoneTarget(ZoneTargetKind::slot, "3")->zoneIDs, (std::vector<QUuid>{b, a}));
    // The kind is part of the key: slot "3" and cue "3" are separate targets.
    EXPECT_FALSE(store->zoneTarget(ZoneTargetKind::cue, "3"));
    store->setZoneTarget({}, ZoneTargetKind::slot, "3");
    EXPECT_FALSE(store->zoneTarget(ZoneTargetKind::slot, "3"));

    const QUuid profile = store->currentProfile()->id;
    // "B" goes in first with order 2 and "A" second with order 1, so a result in insertion order
    // would fail. The third row belongs to another profile and must not be listed.
    store->context().insert(ZoneOutput{QUuid::createUuid(), profile, "B", "u", "U", {}, 2, std::nullopt});
    store->context().insert(ZoneOutput{QUuid::createUuid(), profile, "A", "u", "U", {0}, 1, std::nullopt});
    store->context().insert(
        ZoneOutput{QUuid::createUuid(), QUuid::createUuid(), "Other", "u", "U", {}, 0, std::nullopt});
    const auto zones = store->zoneOutputs(profile);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[0]->name, "A");
    EXPECT_TRUE(store->zoneOutputs(QUuid::createUuid()).empty());
}

// ---- the former product's library ---------------------------------------------------------------

struct FormerFixture {
    TempFolder folder;
    // Libraries and defaults live in separate folders, so moving a library folder doesn't carry
    // the defaults files along.
    fs::path support() const { return folder.path() / "share"; }
    fs::path former() const { return support() / "Ludmere"; }
    fs::path library() const { return support() / "Orvane"; }
    // Both defaults take their path from `folder`, so `folder` has to stay declared before them.
    Defaults standard{folder.path() / "config" / "defaults.json"};
    Defaults formerDefaults{folder.path() / "config" / "com.qandor.ludmere.json"};

    // A real store under the former name, holding one announcement, with its WAL beside it.
    void writeFormerStore(bool withCompanions)
    {
        // The inner block closes the store before its file is renamed. The one event logged there
        // is how a later test recognises the old show.
        FakeClock clock{kNow};
        {
            auto s = LibraryStore::open(former(), false, clock);
            ASSERT_TRUE(s) << s.error().message;
            (*s)->logSystemEvent("From the old days", SystemEventOutcome::ok, "System", "");
        }
        fs::rename(former() / "Orvane.store", former() / "Ludmere.store");
        // SQLite normally removes its companion files when the last connection closes, so empty
        // ones are written by hand. That lets a test choose whether they are present.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (withCompanions) {
                ASSERT_TRUE(writeFileAtomically(former() / (std::string("Ludmere.store") + suffix), ""));
            }
        }
    }
};

TEST(FormerLibrary, MovesTheFolderAndRenamesTheStoreFiles)
{
    for (bool withCompanions : {true, false}) {
        SCOPED_TRACE(withCompanions);
        FormerFixture f;
        f.writeFormerStore(withCompanions);
        LogCapture log;
        // The null argument means there are no former defaults, so the folder move is tested on
        // its own.
        const auto r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, nullptr);
        EXPECT_TRUE(r.moved);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_FALSE(fs::exists(f.former()));
        EXPECT_TRUE(fs::exists(f.library() / "Orvane.store"));
        // Companion files are optional: they are renamed when present, and a missing one neither
        // fails the move nor gets created.
        EXPECT_EQ(fs::exists(f.library() / "Orvane.store-wal"), withCompanions);
        EXPECT_EQ(fs::exists(f.library() / "Orvane.store-shm"), withCompanions);
        EXPECT_FALSE(fs::exists(f.library() / "Ludmere.store"));
    }
}

TEST(FormerLibrary, LeavesBothAloneWhenTheLibraryExists)
{
    FormerFixture f;
    f.writeFormerStore(true);
    // An existing library folder is enough to stop the move, even when it is empty. That is a
    // normal outcome, so nothing is logged.
    fs::create_directories(f.library());
    LogCapture log;
    const auto r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, nullptr);
    EXPECT_FALSE(r.moved);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(fs::exists(f.former() / "Ludmere.store"));
    EXPECT_TRUE(fs::exists(f.former() / "Ludmere.store-wal"));
}

TEST(FormerLibrary, AFailedRenameIsUndoneNeverOpenedOverAndRetriedLater)
{
    FormerFixture f;
    f.writeFormerStore(true);
    // A folder where the "-shm" file must go makes that rename fail after "-wal" was renamed.
    fs::create_directories(f.former() / "Orvane.store-shm" / "blocker");
    LogCapture log;
    auto r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, nullptr);
    // The folder itself has moved at this point, but `moved` stays false as long as the files in
    // it keep their former names.
    EXPECT_FALSE(r.moved);
    EXPECT_TRUE(log.contains("Orvane: couldn't move the old Ludmere library: "));
    EXPECT_TRUE(fs::exists(f.library() / "Ludmere.store"));
    EXPECT_TRUE(fs::exists(f.library() / "Ludmere.store-wal")); // the rename before was undone
    EXPECT_FALSE(fs::exists(f.library() / "Orvane.store-wal"));
    EXPECT_FALSE(fs::exists(f.library() / "Orvane.store"));

    // Opening now would bury the show under an empty store: refused, nothing created.
    FakeClock clock{kNow};
    auto refused = LibraryStore::open(f.library(), false, clock);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("Ludmere.store"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.library() / "Orvane.store"));

    // A later launch, with the obstacle gone, finishes the renaming and the show opens.
    fs::remove_all(f.library() / "Orvane.store-shm");
    // The former folder no longer exists, so this call has to pick up the unfinished renaming
    // inside the library folder.
    r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, nullptr);
    EXPECT_TRUE(r.moved);
    auto opened = LibraryStore::open(f.library(), false, clock);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto events = (*opened)->context().fetch<SystemEvent>().value();
    // Exactly the event logged under the former name, which shows that the old store was opened
    // and not a new empty one.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->title, "From the old days");
}

TEST(FormerLibrary, AMovedFolderAlreadyHoldingTheNewStoreIsReportedNotMoved)
{
    // The former folder holds both stores: the old show and a newer one under the new name.
    for (const char* blocked : {"Orvane.store", "Orvane.store-wal"}) {
        SCOPED_TRACE(blocked);
        FormerFixture f;
        f.writeFormerStore(true);
        // In the first round a whole newer store is in the way, in the second just a stray
        // companion file.
        ASSERT_TRUE(writeFileAtomically(f.former() / blocked, "newer"));
        LogCapture log;
        auto r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, nullptr);
        EXPECT_FALSE(r.moved);
        // The message names the file being renamed and the name already taken. For the first round
        // it ends in "renaming Ludmere.store: Orvane.store already exists".
        EXPECT_TRUE(log.contains(std::string("Orvane: couldn't move the old Ludmere library: renaming ") +
                                 (std::string(blocked) == "Orvane.store" ? "Ludmere.store" : "Ludmere.store-wal") +
                                 ": " + blocked + " already exists"));
        // The folder moved; nothing was renamed, replaced or deleted.
        EXPECT_FALSE(fs::exists(f.former()));
        // The file in the way keeps its content, so a rename never replaces an existing target.
        EXPECT_EQ(readWholeFile(f.library() / blocked).value_or(""), "newer");
        for (const char* name : {"Ludmere.store", "Ludmere.store-wal", "Ludmere.store-shm"})
            EXPECT_TRUE(fs::exists(f.library() / name)) << name;

        // A later launch: with both stores there, the folder is left as it is without a new
        // line; with only a stray companion in the way, the renaming is still pending and
        // reported again.
        LogCapture later;
        r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, nullptr);
        EXPECT_FALSE(r.moved);
        EXPECT_EQ(later.lines.empty(), std::string(blocked) == "Orvane.store");
        EXPECT_TRUE(fs::exists(f.library() / "Ludmere.store"));
    }
}

TEST(FormerLibrary, CopiesTheFormerDefaultsOnce)
{
    FormerFixture f;
    // Keys that start like these belong to the platform, not to the application, and must not be
    // carried over.
    for (const char* key : {"NSWindow", "AppleLanguages", "com.apple.x", "AKLast"})
        ASSERT_TRUE(f.formerDefaults.set(key, 1));
    ASSERT_TRUE(f.formerDefaults.set("lateToleranceSeconds", 90));
    ASSERT_TRUE(f.formerDefaults.set("remoteEnabled", true));
    // The new defaults already hold a different value for this key, and that value must win over
    // the former one.
    ASSERT_TRUE(f.standard.set("remoteEnabled", false));

    auto r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, &f.formerDefaults);
    EXPECT_FALSE(r.moved);
    // Six keys were set in the former defaults. Four are platform keys and "remoteEnabled" is
    // already present, which leaves one to copy. The flag checked below isn't counted.
    EXPECT_EQ(r.keysCopied, 1);
    EXPECT_EQ(f.standard.intValue("lateToleranceSeconds"), 90);
    EXPECT_EQ(f.standard.boolValue("remoteEnabled"), false);
    EXPECT_FALSE(f.standard.contains("NSWindow"));
    EXPECT_EQ(f.standard.boolValue("migratedFromLudmere"), true);

    ASSERT_TRUE(f.formerDefaults.set("newKey", 1));
    // "newKey" would qualify for copying, but the flag set by the first run stops a second copy.
    r = LibraryStore::migrateFormerLibrary(f.support(), f.library(), f.standard, &f.formerDefaults);
    EXPECT_EQ(r.keysCopied, 0);
    EXPECT_FALSE(f.standard.contains("newKey"));

    // Without the former domain the flag is left alone.
    FormerFixture g;
    r = LibraryStore::migrateFormerLibrary(g.support(), g.library(), g.standard, nullptr);
    EXPECT_EQ(r.keysCopied, 0);
    // The flag is written when there were former defaults to read, so a run without them doesn't
    // use up the one-time copy.
    EXPECT_FALSE(g.standard.contains("migratedFromLudmere"));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

TEST_F(LibraryTest, OlderZoneRowsMoveIntoZoneOutputsKeepingTheirIds)
{
    struct Case {
        const char* name;
        int channelGroups;
        int boxes;
        bool alreadyHasZones;
        std::vector<std::string> expected; // "name@device" of the profile's zones, in order
    };
    // Two or more boxes replace the channel groups, while a single box is ignored and the groups,
    // if there are any, are used. Zones already present stop the conversion altogether.
    const std::vector<Case> cases{
        {"three channel groups", 3, 0, false, {"Group 0@pa", "Group 1@pa", "Group 2@pa"}},
        {"two boxes win over groups", 2, 2, false, {"Box 0@usb-0", "Box 1@usb-1"}},
        {"one box alone is dropped", 0, 1, false, {}},
        {"one box with groups", 2, 1, false, {"Group 0@pa", "Group 1@pa"}},
        {"zones already there", 2, 2, true, {"Existing@x"}},
    };
    // The cases share one store. New profile ids in each round keep the rows of earlier rounds out
    // of the checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid profile = QUuid::createUuid();
        const QUuid otherProfile = QUuid::createUuid();
        auto& context = store->context();
        std::vector<QUuid> groupIDs;
        for (int i = 0; i < c.channelGroups; ++i) {
            // Inserted in reverse so the move has to follow `order`.
            const int n = c.channelGroups - 1 - i;
            // With three groups, n runs 2, 1, 0. Name, channel and order all come from n, so a
            // group's one channel equals its order, which the channel check below relies on.
            groupIDs.push_back(QUuid::createUuid());
            context.insert(Zone{groupIDs.back(), profile, "Group " + std::to_string(n), {std::int64_t(n)}, n});
        }
        for (int i = 0; i < c.boxes; ++i)
            context.insert(ZoneDevice{QUuid::createUuid(), profile, "usb-" + std::to_string(i), "USB",
                                      "Box " + std::to_string(i), i});
        // A legacy zone of another profile, which the move must leave where it is.
        context.insert(Zone{QUuid::createUuid(), otherProfile, "Elsewhere", {}, 0});
        if (c.alreadyHasZones)
            context.insert(ZoneOutput{QUuid::createUuid(), profile, "Existing", "x", "X", {}, 0, std::nullopt});
        ASSERT_TRUE(store->save());

        for (int run = 0; run < 2; ++run) // a second run changes nothing
            store->migrateLegacyZones(profile, "pa", "PA device");
        // The move saves its own work, and the second run leaves no pending change.
        EXPECT_FALSE(context.hasChanges());

        std::vector<std::string> got;
        for (const auto& z : store->zoneOutputs(profile)) {
            got.push_back(z->name + "@" + z->deviceUID);
            EXPECT_FALSE(z->soundData);
            if (z->deviceUID == "pa") {
                EXPECT_EQ(z->deviceName, "PA device");
                // A converted group takes over the id of its legacy zone, so anything that stored
                // that id still matches.
                EXPECT_NE(std::find(groupIDs.begin(), groupIDs.end(), z->id), groupIDs.end());
                EXPECT_EQ(z->channels, (std::vector<std::int64_t>{z->order}));
            }
        }
        EXPECT_EQ(got, c.expected);
        // Once converted, the legacy rows are removed, including groups that lost to boxes and a
        // single box that became no zone. With zones already present they stay.
        const bool converted = !c.alreadyHasZones;
        EXPECT_EQ(store->legacyZones(profile).empty(), converted);
        // In a round without boxes the list is empty either way, hence the second condition.
        EXPECT_EQ(store->legacyZoneDevices(profile).empty(), converted || c.boxes == 0);
        EXPECT_EQ(store->legacyZones(otherProfile).size(), 1u);
    }
}

} // namespace
} // namespace orvane

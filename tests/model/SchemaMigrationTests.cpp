// Stores written by every older schema version, built here from SQL scripts as those versions
// wrote them, open at the current version with their rows kept and the new attributes at
// their initial values. A store that cannot be migrated is refused and left as it was.

#include "StoreTestSupport.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/LegacyZone.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/Pole.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/entities/WireRun.h"
#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/store/StoreConnection.h"
#include "Orvane/model/zones/ZoneTarget.h"

#include <map>

namespace orvane {
namespace {

using testing::RawDatabase;
using testing::TempFolder;

// ---- the old versions' tables, as they created them ----------------------------------------------

const QString kAnnouncementV1 = QStringLiteral(
    "CREATE TABLE \"Announcement\" (\"id\" TEXT NOT NULL UNIQUE, \"title\" TEXT NOT NULL, \"notes\" TEXT NOT NULL, "
    "\"sourceFile\" TEXT NOT NULL, \"cacheFile\" TEXT NOT NULL, \"duration\" REAL NOT NULL, \"loudnessLUFS\" REAL NOT "
    "NULL, "
    "\"peakDBFS\" REAL NOT NULL, \"chimeOverrideRaw\" TEXT, \"createdAt\" INTEGER NOT NULL, \"lastPlayedAt\" INTEGER, "
    "\"contentHash\" TEXT NOT NULL, \"sourceKindRaw\" TEXT NOT NULL, \"sourceDetail\" TEXT NOT NULL, "
    "\"waveform\" BLOB NOT NULL, \"quickBoardSlot\" INTEGER, \"extraGainDB\" REAL NOT NULL%1)");
// These columns are the same in versions 1 to 11, so there is no %1 to fill. The row is inserted
// without a column list, so its values depend on this column order.
const QString kOutputProfile = QStringLiteral(
    "CREATE TABLE \"OutputProfile\" (\"id\" TEXT NOT NULL UNIQUE, \"name\" TEXT NOT NULL, \"deviceUID\" TEXT NOT NULL, "
    "\"channelMap\" TEXT NOT NULL, \"chimeRaw\" TEXT NOT NULL, \"preRollGapMS\" INTEGER NOT NULL, "
    "\"processingData\" BLOB NOT NULL, \"presetName\" TEXT, \"isolationRaw\" TEXT NOT NULL, "
    "\"lockdownHog\" INTEGER NOT NULL, \"lockdownSilenceMac\" INTEGER NOT NULL, \"lockdownFocus\" INTEGER NOT NULL, "
    "\"isCurrent\" INTEGER NOT NULL)");
// The %1 stands before the closing parenthesis and takes the columns later versions add, as text
// that begins with its own comma. For versions 1 to 3 it is filled with an empty string, since a
// %1 left standing would not be valid SQL.
const QString kPlaybackEventV1 = QStringLiteral(
    "CREATE TABLE \"PlaybackEvent\" (\"id\" TEXT NOT NULL, \"at\" INTEGER NOT NULL, \"endedAt\" INTEGER, "
    "\"announcementTitle\" TEXT NOT NULL, \"announcementID\" TEXT, \"triggerRaw\" TEXT NOT NULL, \"cueID\" TEXT, "
    "\"quickBoardSlot\" INTEGER, \"outcomeRaw\" TEXT NOT NULL, \"detail\" TEXT NOT NULL%1)");
const QString kSystemEvent = QStringLiteral(
    "CREATE TABLE \"SystemEvent\" (\"id\" TEXT NOT NULL, \"at\" INTEGER NOT NULL, \"title\" TEXT NOT NULL, "
    "\"outcomeRaw\" TEXT NOT NULL, \"source\" TEXT NOT NULL, \"detail\" TEXT NOT NULL)");
// Part of the store from version 2 on. No row is written to it, so its count must stay 0 through
// the migration.
const QString kCue = QStringLiteral(
    "CREATE TABLE \"Cue\" (\"id\" TEXT NOT NULL UNIQUE, \"announcementID\" TEXT NOT NULL, \"isEnabled\" INTEGER NOT "
    "NULL, "
    "\"label\" TEXT, \"recurrenceData\" BLOB NOT NULL, \"lastFiredAt\" INTEGER, \"createdAt\" INTEGER NOT NULL)");
const QString kPairedRemote = QStringLiteral(
    "CREATE TABLE \"PairedRemote\" (\"id\" TEXT NOT NULL UNIQUE, \"name\" TEXT NOT NULL, \"publicKey\" BLOB NOT NULL, "
    "\"pairedAt\" INTEGER NOT NULL, \"lastSeenAt\" INTEGER)");
// Added by stage 3; the refusal test puts a different table of this name in the way of that stage.
const QString kPlaySequence = QStringLiteral(
    "CREATE TABLE \"PlaySequence\" (\"id\" TEXT NOT NULL UNIQUE, \"title\" TEXT NOT NULL, \"notes\" TEXT NOT NULL, "
    "\"chimeRaw\" TEXT, \"stepsData\" BLOB NOT NULL, \"quickBoardSlot\" INTEGER, \"createdAt\" INTEGER NOT NULL, "
    "\"lastPlayedAt\" INTEGER)");
// The two columns with DEFAULT 0 are part of version 6 already. The inserted site leaves them out,
// so it gets 0 from the table itself and not from a migration stage.
const QString kSiteV6 = QStringLiteral(
    "CREATE TABLE \"Site\" (\"id\" TEXT NOT NULL UNIQUE, \"name\" TEXT NOT NULL, \"profileID\" TEXT, "
    "\"centerLat\" REAL NOT NULL, \"centerLon\" REAL NOT NULL, \"spanMeters\" REAL NOT NULL, "
    "\"spanNorthSouthMeters\" REAL NOT NULL DEFAULT 0, \"buildings\" BLOB NOT NULL, \"streets\" BLOB NOT NULL, "
    "\"mapFetchedAt\" INTEGER, \"ambientDB\" REAL NOT NULL, \"buildingLossDB\" REAL NOT NULL, "
    "\"sensitivityOffsetDB\" REAL NOT NULL, \"listenerHeightFt\" REAL NOT NULL, \"ampRatedW\" REAL NOT NULL DEFAULT "
    "0%1)");
const QString kHornModel = QStringLiteral(
    "CREATE TABLE \"HornModel\" (\"id\" TEXT NOT NULL UNIQUE, \"name\" TEXT NOT NULL, \"sensitivityDB\" REAL NOT NULL, "
    "\"taps\" BLOB NOT NULL, \"hCoverageDeg\" REAL NOT NULL, \"vCoverageDeg\" REAL NOT NULL)");
const QString kPoleV6 =
    QStringLiteral("CREATE TABLE \"Pole\" (\"id\" TEXT NOT NULL UNIQUE, \"site\" TEXT, \"label\" TEXT NOT NULL, "
                   "\"lat\" REAL NOT NULL, "
                   "\"lon\" REAL NOT NULL, \"heightFt\" REAL NOT NULL, \"placedFromPhone\" INTEGER NOT NULL%1)");
const QString kHorn = QStringLiteral(
    "CREATE TABLE \"Horn\" (\"id\" TEXT NOT NULL UNIQUE, \"pole\" TEXT, \"model\" TEXT, \"label\" TEXT NOT NULL, "
    "\"zoneLabel\" TEXT, \"aimDeg\" REAL NOT NULL, \"tiltDeg\" REAL NOT NULL, \"tapW\" REAL NOT NULL, \"isOn\" INTEGER "
    "NOT NULL)");
const QString kWireRunV6 = QStringLiteral("CREATE TABLE \"WireRun\" (\"id\" TEXT NOT NULL UNIQUE, \"site\" TEXT, "
                                          "\"zoneLabel\" TEXT, \"pathData\" BLOB NOT NULL, "
                                          "\"gaugeAWG\" INTEGER NOT NULL, \"dropAllowanceFt\" REAL NOT NULL%1)");
// The word order is an SQL keyword, so that column name has to stay in quotes. The values are
// inserted by position, so the order of the columns matters.
const QString kZone = QStringLiteral(
    "CREATE TABLE \"Zone\" (\"id\" TEXT NOT NULL UNIQUE, \"profileID\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
    "\"channels\" TEXT NOT NULL, \"order\" INTEGER NOT NULL)");
const QString kZoneTarget = QStringLiteral(
    "CREATE TABLE \"ZoneTarget\" (\"id\" TEXT NOT NULL UNIQUE, \"kindRaw\" TEXT NOT NULL, \"key\" TEXT NOT NULL, "
    "\"zoneIDs\" TEXT NOT NULL)");
const QString kZoneDevice =
    QStringLiteral("CREATE TABLE \"ZoneDevice\" (\"id\" TEXT NOT NULL UNIQUE, \"profileID\" TEXT NOT NULL, "
                   "\"deviceUID\" TEXT NOT NULL, "
                   "\"deviceName\" TEXT NOT NULL, \"zoneName\" TEXT NOT NULL, \"order\" INTEGER NOT NULL)");
// Has no soundData, which stage 10 adds; a version 10 store therefore tests a column added to a
// row that already exists.
const QString kZoneOutputV10 = QStringLiteral(
    "CREATE TABLE \"ZoneOutput\" (\"id\" TEXT NOT NULL UNIQUE, \"profileID\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
    "\"deviceUID\" TEXT NOT NULL, \"deviceName\" TEXT NOT NULL, \"channels\" TEXT NOT NULL, \"order\" INTEGER NOT "
    "NULL)");

// Shared by the profile row and by the site, zone, device and output rows that point to it, so the
// old stores hold matching references.
const QString kProfileID = QStringLiteral("0A000000-0000-0000-0000-000000000001");

// The tables and one row each, as a store of `version` holds them.
std::vector<QString> scriptForVersion(int version)
{
    // Version 5 adds a column to what version 4 already had, so the newest is tested first:
    // version 10 gets both columns, 4 gets kindRaw alone, and 1 to 3 get neither.
    const QString announcementExtra = version >= 5
        ? QStringLiteral(", \"kindRaw\" TEXT NOT NULL DEFAULT 'speech', \"generationData\" BLOB")
        : version == 4 ? QStringLiteral(", \"kindRaw\" TEXT NOT NULL DEFAULT 'speech'")
                       : QString();
    // The four tables of version 1, then a row for each. The announcement and playback inserts
    // name their columns and leave out kindRaw, generationData and parentID, so the same text
    // works for every version: where such a column exists its default or NULL applies, and where
    // it does not the migration has to supply the value.
    std::vector<QString> s{
        kAnnouncementV1.arg(announcementExtra),
        kOutputProfile,
        kPlaybackEventV1.arg(version >= 4 ? QStringLiteral(", \"parentID\" TEXT") : QString()),
        kSystemEvent,
        QStringLiteral(
            "INSERT INTO \"Announcement\" (\"id\", \"title\", \"notes\", \"sourceFile\", \"cacheFile\", \"duration\", "
            "\"loudnessLUFS\", \"peakDBFS\", \"createdAt\", \"contentHash\", \"sourceKindRaw\", \"sourceDetail\", "
            "\"waveform\", \"quickBoardSlot\", \"extraGainDB\") VALUES ('0B000000-0000-0000-0000-000000000001', "
            "'Gates open', '', 'Originals/a.wav', 'Cache/a.caf', 12.5, -16, -1.5, 1700000000123456789, "
            "'abc', 'imported', 'a.wav', X'0000803F', 3, 0)"),
        QStringLiteral("INSERT INTO \"OutputProfile\" VALUES ('%1', 'Main', '', '[0,1]', 'none', 600, X'7B7D', NULL, "
                       "'routing', 1, 0, 0, 1)")
            .arg(kProfileID),
        QStringLiteral(
            "INSERT INTO \"PlaybackEvent\" (\"id\", \"at\", \"announcementTitle\", \"triggerRaw\", \"outcomeRaw\", "
            "\"detail\") VALUES ('0C000000-0000-0000-0000-000000000001', 1700000000000000000, 'Gates open', "
            "'manual', 'played', '')"),
        QStringLiteral(
            "INSERT INTO \"SystemEvent\" VALUES ('0D000000-0000-0000-0000-000000000001', 1700000000000000000, "
            "'Launched', 'ok', 'System', '')"),
    };
    // Versions only add, so the conditions are cumulative: version 7, for example, gets the tables
    // of 2, 3, 4 and 6. Version 5 has no table of its own, only the column chosen above.
    if (version >= 2)
        s.push_back(kCue);
    if (version >= 3)
        s.push_back(kPairedRemote);
    if (version >= 4)
        s.push_back(kPlaySequence);
    if (version >= 6) {
        // Version 7 changes three tables of version 6 by columns only, so the same inserts serve
        // both.
        const bool v7 = version >= 7;
        s.push_back(kSiteV6.arg(
            v7 ? QStringLiteral(", \"headEndLat\" REAL, \"headEndLon\" REAL, \"workOrderData\" BLOB") : QString()));
        s.push_back(kHornModel);
        s.push_back(kPoleV6.arg(v7 ? QStringLiteral(", \"isFuture\" INTEGER NOT NULL DEFAULT 0") : QString()));
        s.push_back(kHorn);
        s.push_back(kWireRunV6.arg(v7 ? QStringLiteral(", \"isFuture\" INTEGER NOT NULL DEFAULT 0") : QString()));
        // Names its columns and leaves out those with a default and the three of version 7, so it
        // fits the tables of versions 6 to 10 alike.
        s.push_back(
            QStringLiteral(
                "INSERT INTO \"Site\" (\"id\", \"name\", \"profileID\", \"centerLat\", \"centerLon\", "
                "\"spanMeters\", \"buildings\", \"streets\", \"ambientDB\", \"buildingLossDB\", "
                "\"sensitivityOffsetDB\", \"listenerHeightFt\") VALUES ('0E000000-0000-0000-0000-000000000001', "
                "'Fairground', '%1', 51.5, -0.1, 350, X'', X'', 70, 10, 0, 5)")
                .arg(kProfileID));
        // placedFromPhone is 1, unlike the 0 that new flags start with, so the test can tell a
        // kept value from one filled in.
        s.push_back(QStringLiteral("INSERT INTO \"Pole\" (\"id\", \"site\", \"label\", \"lat\", \"lon\", \"heightFt\", "
                                   "\"placedFromPhone\") VALUES ('0F000000-0000-0000-0000-000000000001', "
                                   "'0E000000-0000-0000-0000-000000000001', 'P1', 51.5, -0.1, 20, 1)"));
        s.push_back(QStringLiteral(
            "INSERT INTO \"WireRun\" (\"id\", \"site\", \"pathData\", \"gaugeAWG\", \"dropAllowanceFt\") "
            "VALUES ('10000000-0000-0000-0000-000000000001', '0E000000-0000-0000-0000-000000000001', "
            "X'5B5D', 12, 15)"));
    }
    if (version >= 8) {
        s.push_back(kZone);
        s.push_back(kZoneTarget);
        s.push_back(
            QStringLiteral(
                "INSERT INTO \"Zone\" VALUES ('11000000-0000-0000-0000-000000000001', '%1', 'Stage', '[2,3]', 1)")
                .arg(kProfileID));
        // zoneIDs is a JSON array kept as text and names the zone inserted just above, which the
        // test later compares by ID.
        s.push_back(
            QStringLiteral("INSERT INTO \"ZoneTarget\" VALUES ('12000000-0000-0000-0000-000000000001', 'slot', '3', "
                           "'[\"11000000-0000-0000-0000-000000000001\"]')"));
    }
    if (version >= 9) {
        s.push_back(kZoneDevice);
        s.push_back(QStringLiteral("INSERT INTO \"ZoneDevice\" VALUES ('13000000-0000-0000-0000-000000000001', '%1', "
                                   "'usb-1', 'USB Box', 'Bar', 0)")
                        .arg(kProfileID));
    }
    if (version >= 10) {
        s.push_back(kZoneOutputV10);
        s.push_back(QStringLiteral("INSERT INTO \"ZoneOutput\" VALUES ('14000000-0000-0000-0000-000000000001', '%1', "
                                   "'Gate', 'usb-2', 'USB Two', '[]', 0)")
                        .arg(kProfileID));
    }
    s.push_back(QStringLiteral("PRAGMA user_version = %1").arg(version));
    return s;
}

void writeOldStore(const std::filesystem::path& file, int version)
{
    // Goes out of scope at the end of the function, so the writer is gone before a test opens the
    // store.
    RawDatabase raw(file);
    // SQLite records WAL mode in the file, so the store is found in that mode when it is opened
    // again.
    raw.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    raw.script(scriptForVersion(version));
}

std::map<std::string, int> rowCounts(const std::filesystem::path& file)
{
    RawDatabase raw(file);
    const QStringList tables = raw.db().tables();
    std::map<std::string, int> counts;
    // Goes by the current plan's names and skips tables the file lacks, so a version 1 store
    // yields four entries. The absent ones are how the caller knows which tables must start empty.
    for (const auto& shape : OrvaneMigrationPlan::current().models)
        if (tables.contains(QString::fromStdString(shape.name)))
            counts[shape.name] =
                raw.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QString::fromStdString(shape.name)))
                    .toInt();
    return counts;
}

// ---- the plan ------------------------------------------------------------------------------------

TEST(MigrationPlan, ElevenVersionsAndTenStagesThatOnlyAdd)
{
    const auto& schemas = OrvaneMigrationPlan::schemas();
    // Stops here on a wrong count, since the loop further down indexes the schemas by stage
    // number.
    ASSERT_EQ(schemas.size(), 11u);
    EXPECT_EQ(schemas.front().versionIdentifier, "1.0.0");
    EXPECT_EQ(schemas.back().versionIdentifier, "11.0.0");
    std::vector<std::string> names;
    for (const auto& s : schemas.back().models)
        names.push_back(s.name);
    // The order counts too: entities stand in the order the versions added them, with Cue after
    // the four of version 1.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Announcement", "OutputProfile", "PlaybackEvent", "SystemEvent", "Cue",
                                        "PairedRemote", "PlaySequence", "Site", "HornModel", "Pole", "Horn", "WireRun",
                                        "Zone", "ZoneTarget", "ZoneDevice", "ZoneOutput"}));

    // Each stage's additions, as entity names and "Entity.attribute".
    const std::vector<std::vector<std::string>> expected{
        {"Cue"},
        {"PairedRemote"},
        {"PlaySequence", "Announcement.kindRaw", "PlaybackEvent.parentID"},
        {"Announcement.generationData"},
        {"Site", "HornModel", "Pole", "Horn", "WireRun"},
        {"Site.headEndLat", "Site.headEndLon", "Site.workOrderData", "Pole.isFuture", "WireRun.isFuture"},
        {"Zone", "ZoneTarget"},
        {"ZoneDevice"},
        {"ZoneOutput"},
        {"ZoneOutput.soundData"},
    };
    const auto& stages = OrvaneMigrationPlan::stages();
    // Stage i leads from schemas[i] to schemas[i + 1], so 11 versions need 10 stages, and the
    // expected list has to be as long for the index to hold.
    ASSERT_EQ(stages.size(), expected.size());
    for (std::size_t i = 0; i < stages.size(); ++i) {
        // New entities are listed before new attributes, so stage 3 gives PlaySequence, then
        // Announcement.kindRaw and PlaybackEvent.parentID.
        std::vector<std::string> added;
        for (const auto& e : stages[i].newEntities)
            added.push_back(e.name);
        for (const auto& a : stages[i].newAttributes) {
            added.push_back(a.entity + "." + a.attribute.name);
            // Every column a stage adds to existing rows has a value for them.
            EXPECT_TRUE(a.attribute.optional || a.attribute.initialValue) << added.back();
        }
        EXPECT_EQ(added, expected[i]) << "stage " << i + 1;
        // Nothing is ever removed: each version holds all entities and attributes of the one before.
        for (const auto& before : schemas[i].models) {
            const auto it = std::find_if(schemas[i + 1].models.begin(), schemas[i + 1].models.end(),
                                         [&](const auto& s) { return s.name == before.name; });
            ASSERT_NE(it, schemas[i + 1].models.end());
            // A missing attribute is replaced by an empty description, so it fails the comparison
            // instead of dereferencing null. Comparing descriptions and not only names means a
            // changed attribute can fail as well.
            for (const auto& a : before.attributes)
                EXPECT_EQ(it->attribute(a.name) ? *it->attribute(a.name) : AttributeDescription{}, a);
        }
    }
}

// ---- every older version opens at the current one ------------------------------------------------

class OldStore : public ::testing::TestWithParam<int> { };

// Writes a store of the given version, opens it, checks the migrated values, saves one new row,
// and then counts rows through a separate connection. The checks guarded by a version apply only
// to rows the old script had written.
TEST_P(OldStore, MigratesKeepingRowsWithInitialValues)
{
    const int version = GetParam();
    TempFolder folder;
    const auto file = folder.path() / "Orvane.store";
    writeOldStore(file, version);
    // Counted before the store is opened, as opening migrates it.
    const auto before = rowCounts(file);

    {
        // The enclosing block ends the store's life before the rows are counted and the file is
        // opened a second time.
        auto store = StoreConnection::open(QString::fromStdString(file.string()));
        ASSERT_TRUE(store) << store.error().message;
        EXPECT_EQ((*store)->openedFromVersion(), version);
        QSqlDatabase db = (*store)->database();
        // openedFromVersion tells the version found, this the version left behind; -1 makes an
        // unreadable version fail the comparison.
        EXPECT_EQ(storedSchemaVersion(db).value_or(-1), 11);

        ModelContext context(db);
        const auto announcements = context.fetch<Announcement>().value();
        ASSERT_EQ(announcements.size(), 1u);
        EXPECT_EQ(announcements[0]->title, "Gates open");
        // For versions 1 to 3 the migration fills this in; for 4 to 10 the old table's own default
        // had already done so.
        EXPECT_EQ(announcements[0]->kindRaw, "speech");
        EXPECT_FALSE(announcements[0]->generationData);
        EXPECT_EQ(announcements[0]->quickBoardSlot, 3);
        // Whole nanoseconds must survive to the last digit. A detour through a double would not
        // keep them, as doubles of this size are 256 apart.
        EXPECT_EQ(announcements[0]->createdAt.time_since_epoch(), std::chrono::nanoseconds(1700000000123456789));
        const auto plays = context.fetch<PlaybackEvent>().value();
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_FALSE(plays[0]->parentID);
        // The old store has the indexes of the current schema now.
        for (const StoreIndex& index : OrvaneMigrationPlan::indexes()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"));
            q.addBindValue(QString::fromStdString(index.name));
            // count(*) gives one row even when nothing matches, so a missing index shows as 0 in
            // the next check and not as a failure here.
            ASSERT_TRUE(q.exec() && q.next());
            EXPECT_EQ(q.value(0).toInt(), 1) << index.name;
        }

        if (version >= 6) {
            const auto site = context.fetch<Site>().value().at(0);
            EXPECT_FALSE(site->headEndLat);
            EXPECT_FALSE(site->headEndLon);
            EXPECT_FALSE(site->workOrderData);
            EXPECT_EQ(site->spanNorthSouthMeters, 0.0);
            EXPECT_FALSE(context.fetch<Pole>().value().at(0)->isFuture);
            EXPECT_TRUE(context.fetch<Pole>().value().at(0)->placedFromPhone);
            EXPECT_FALSE(context.fetch<WireRun>().value().at(0)->isFuture);
        }
        if (version >= 8) {
            const auto zone = context.fetch<Zone>().value().at(0);
            EXPECT_EQ(zone->channels, (std::vector<std::int64_t>{2, 3}));
            EXPECT_EQ(context.fetch<ZoneTarget>().value().at(0)->zoneIDs.at(0), zone->id);
        }
        // Only version 10 holds an output row to migrate. In older stores stage 9 creates the
        // table empty, while here stage 10 gives the existing row a soundData without a value.
        if (version == 10) {
            const auto zone = context.fetch<ZoneOutput>().value().at(0);
            EXPECT_EQ(zone->name, "Gate");
            EXPECT_FALSE(zone->soundData);
        }
        // New rows of every entity can be written after the migration.
        context.insert(ZoneOutput{QUuid::createUuid(), QUuid::createUuid(), "New", "", "", {}, 1, QByteArray("{}")});
        ASSERT_TRUE(context.save());
    }

    // Every row that was there is still there; the new tables start empty.
    auto after = rowCounts(file);
    // Takes off the row inserted above: a version 10 store has 2 rows by now and must have had 1,
    // an older one has 1 and had none.
    after["ZoneOutput"] -= 1;
    for (const auto& shape : OrvaneMigrationPlan::current().models)
        EXPECT_EQ(after[shape.name], before.contains(shape.name) ? before.at(shape.name) : 0) << shape.name;

    // A store at the current version opens unchanged.
    auto again = StoreConnection::open(QString::fromStdString(file.string()));
    ASSERT_TRUE(again) << again.error().message;
    // Reports 11 instead of the old version, so the first opening had recorded the new version in
    // the file.
    EXPECT_EQ((*again)->openedFromVersion(), 11);
}

// Range leaves out its upper bound: versions 1 to 10 run, and 11 is the current one.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, OldStore, ::testing::Range(1, 11),
                         [](const auto& info) { return "FromVersion" + std::to_string(info.param); });

// ---- refusing what cannot be opened, leaving it untouched ----------------------------------------

struct Unopenable {
    // Shown through SCOPED_TRACE and not used as a test name, so spaces are allowed.
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    // A piece of the message that names the cause, so a refusal for another reason does not pass.
    const char* messagePart;
};

TEST(StoreOpening, RefusesStoresItCannotBringToTheCurrentVersionAndLeavesThemAsTheyWere)
{
    // The store with tables but no version has user_version 0, as an empty new file has; it is the
    // tables that set them apart, since a new file is created and this one refused.
    const std::vector<Unopenable> cases{
        {"newer version",
         [](const auto& f) {
             RawDatabase raw(f);
             raw.script(scriptForVersion(10));
             raw.exec(QStringLiteral("PRAGMA user_version = 12"));
         },
         "schema version 12"},
        {"a stage that fails half-way",
         [](const auto& f) {
             RawDatabase raw(f);
             raw.script(scriptForVersion(2));
             // A table in the way of stage 3 makes it fail after stage 2 created its table.
             raw.exec(QStringLiteral("CREATE TABLE \"PlaySequence\" (\"x\" INTEGER)"));
             raw.exec(QStringLiteral("INSERT INTO \"PlaySequence\" VALUES (7)"));
         },
         "PlaySequence"},
        {"a table that lacks a column of its version",
         [](const auto& f) {
             RawDatabase raw(f);
             raw.script(scriptForVersion(2));
             // Keeps the number of columns and the version at 2, so the mismatch shows only when
             // the columns are compared by name.
             raw.exec(QStringLiteral("ALTER TABLE \"Cue\" RENAME COLUMN \"label\" TO \"name\""));
         },
         "lacks the column label"},
        {"tables without a version",
         [](const auto& f) {
             RawDatabase raw(f);
             raw.exec(QStringLiteral("CREATE TABLE t (x)"));
         },
         "no schema version"},
        {"not a database", [](const auto& f) { ASSERT_TRUE(writeFileAtomically(f, std::string(4096, 'x'))); },
         "not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto file = folder.path() / "Orvane.store";
        c.write(file);
        const std::string bytes = testing::bytesOf(file);
        {
            auto store = StoreConnection::open(QString::fromStdString(file.string()));
            ASSERT_FALSE(store);
            EXPECT_NE(store.error().message.find(c.messagePart), std::string::npos) << store.error().message;
        }
        // Compares the whole file, header included, so a version number or a journal mode changed
        // before the refusal would show as well.
        EXPECT_EQ(testing::bytesOf(file), bytes);
    }
}

TEST(StoreOpening, NewFileIsCreatedAtTheCurrentVersionInWalMode)
{
    TempFolder folder;
    const auto file = folder.path() / "Orvane.store";
    auto store = StoreConnection::open(QString::fromStdString(file.string()));
    ASSERT_TRUE(store) << store.error().message;
    EXPECT_EQ((*store)->openedFromVersion(), 0);
    ModelContext context((*store)->database());
    context.insert(SystemEvent{QUuid::createUuid(), TimePoint{}, "Launched", "ok", "System", ""});
    ASSERT_TRUE(context.save());
    // SQLite removes these two files when the last connection closes, so they have to be looked
    // for while the store is still open.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Orvane.store-wal"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Orvane.store-shm"));
    // A second connection beside the open one; it reports wal because the mode is kept in the file
    // and not in the connection.
    RawDatabase raw(file);
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 11);
}

} // namespace
} // namespace orvane

// A store last written by the version that first held the coverage planner opens with every
// venue map intact and the values the later version added.

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/SiteChecks.h"
#include "Orvane/coverage/model/SiteLoad.h"
#include "Orvane/model/store/Schema.h"
#include "Orvane/model/store/StoreConnection.h"
#include "Orvane/model/store/StoreSql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace orvane;

namespace {

// These are literal statements, so the tables keep this form whatever the current schema says.
// They have no head-end or work-order columns on Site and no isFuture on Pole and WireRun, which
// the test later expects to read as empty or false. The INSERT statements below name no columns,
// so the column order here decides which value goes where.
const char* const kCoverageTablesV6[] = {
    R"(CREATE TABLE "Site" ("id" TEXT NOT NULL UNIQUE, "name" TEXT NOT NULL, "profileID" TEXT, "centerLat" REAL NOT NULL,
       "centerLon" REAL NOT NULL, "spanMeters" REAL NOT NULL, "spanNorthSouthMeters" REAL NOT NULL DEFAULT 0,
       "buildings" BLOB NOT NULL, "streets" BLOB NOT NULL, "mapFetchedAt" INTEGER, "ambientDB" REAL NOT NULL,
       "buildingLossDB" REAL NOT NULL, "sensitivityOffsetDB" REAL NOT NULL, "listenerHeightFt" REAL NOT NULL,
       "ampRatedW" REAL NOT NULL DEFAULT 0))",
    R"(CREATE TABLE "HornModel" ("id" TEXT NOT NULL UNIQUE, "name" TEXT NOT NULL, "sensitivityDB" REAL NOT NULL,
       "taps" BLOB NOT NULL, "hCoverageDeg" REAL NOT NULL, "vCoverageDeg" REAL NOT NULL))",
    R"(CREATE TABLE "Pole" ("id" TEXT NOT NULL UNIQUE, "site" TEXT, "label" TEXT NOT NULL, "lat" REAL NOT NULL,
       "lon" REAL NOT NULL, "heightFt" REAL NOT NULL, "placedFromPhone" INTEGER NOT NULL))",
    R"(CREATE TABLE "Horn" ("id" TEXT NOT NULL UNIQUE, "pole" TEXT, "model" TEXT, "label" TEXT NOT NULL, "zoneLabel" TEXT,
       "aimDeg" REAL NOT NULL, "tiltDeg" REAL NOT NULL, "tapW" REAL NOT NULL, "isOn" INTEGER NOT NULL))",
    R"(CREATE TABLE "WireRun" ("id" TEXT NOT NULL UNIQUE, "site" TEXT, "zoneLabel" TEXT, "pathData" BLOB NOT NULL,
       "gaugeAWG" INTEGER NOT NULL, "dropAllowanceFt" REAL NOT NULL))",
};

const char* const kSiteID = "0A1B2C3D-0000-4000-8000-000000000001";
const char* const kProfileID = "0A1B2C3D-0000-4000-8000-0000000000FF";
const char* const kModelID = "0A1B2C3D-0000-4000-8000-000000000002";
const char* const kPole1 = "0A1B2C3D-0000-4000-8000-000000000011";
const char* const kPole2 = "0A1B2C3D-0000-4000-8000-000000000012";
const char* const kHorn1 = "0A1B2C3D-0000-4000-8000-000000000021";
const char* const kHorn2 = "0A1B2C3D-0000-4000-8000-000000000022";
const char* const kRun1 = "0A1B2C3D-0000-4000-8000-000000000031";
const char* const kRun2 = "0A1B2C3D-0000-4000-8000-000000000032";

// Packs each double as its eight raw bytes, lowest byte first on any machine, with no count or
// separator. For example 7.5 has the bits 0x401E000000000000 and becomes 00 00 00 00 00 00 1E 40,
// so the two taps 7.5 and 15 make 16 bytes.
QByteArray doublesBlob(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int b = 0; b < 8; ++b)
            out.append(char((bits >> (8 * b)) & 0xff));
    }
    return out;
}

// Binds fill the question marks in order. A failed assertion returns from this function only, so
// the caller carries on with its next statement and the test has to look for fatal failures
// itself.
void run(QSqlDatabase& db, const QString& statement, const QVariantList& binds = {})
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(statement)) << q.lastError().text().toStdString() << "\n" << statement.toStdString();
    for (const auto& b : binds)
        q.addBindValue(b);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << statement.toStdString();
}

void writeVersion6Store(const QString& file)
{
    // A connection name of its own keeps this writer apart from the connection that
    // StoreConnection opens later on the same file.
    const QString connection = QStringLiteral("coverage-v6-writer");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        // The remaining tables come from the plan's own version 6 schema. The five coverage tables
        // are left out of that loop because the literal statements after it create them, and a
        // plain CREATE TABLE fails when the name is already there.
        const std::set<std::string> coverage{"Site", "HornModel", "Pole", "Horn", "WireRun"};
        for (const auto& shape : OrvaneMigrationPlan::schema(6).models)
            if (!coverage.contains(shape.name))
                run(db, sql::createTable(shape));
        for (const char* table : kCoverageTablesV6)
            run(db, QString::fromUtf8(table));

        // In column order, 350 and 280 are the two spans, NULL means the map was never fetched,
        // and then come 72 dB ambient, 12 dB building loss, offset 0, a 5 ft listener and a 20 W
        // amplifier. The streets value is deliberately not JSON, so the test can tell whether the
        // bytes are copied or parsed on the way.
        run(db, R"(INSERT INTO "Site" VALUES (?, 'Fairgrounds', ?, 40, -75, 350, 280, ?, ?, NULL, 72, 12, 0, 5, 20))",
            {kSiteID, kProfileID, QByteArray("{\"type\":\"FeatureCollection\",\"features\":[]}"),
             QByteArray("not json")});
        run(db, R"(INSERT INTO "HornModel" VALUES (?, 'Generic', 108, ?, 90, 60))", {kModelID, doublesBlob({7.5, 15})});
        run(db, R"(INSERT INTO "Pole" VALUES (?, ?, 'P1', 40, -75, 22, 1))", {kPole1, kSiteID});
        run(db, R"(INSERT INTO "Pole" VALUES (?, ?, 'P2', 40.001, -75, 18, 0))", {kPole2, kSiteID});
        run(db, R"(INSERT INTO "Horn" VALUES (?, ?, ?, 'Z1-1', 'Z1', 90, 10, 15, 1))", {kHorn1, kPole1, kModelID});
        // This horn has neither a model nor a zone, so both empty references have to survive the
        // upgrade.
        run(db, R"(INSERT INTO "Horn" VALUES (?, ?, NULL, 'A', NULL, 180, 5, 7.5, 1))", {kHorn2, kPole2});
        run(db, R"(INSERT INTO "WireRun" VALUES (?, ?, 'Z1', ?, 14, 10))",
            {kRun1, kSiteID, QByteArray(R"([{"lat":40,"lon":-75},{"lat":40.001,"lon":-75}])")});
        // An unreadable path must cost the run its points but not its row.
        run(db, R"(INSERT INTO "WireRun" VALUES (?, ?, NULL, ?, 12, 0))", {kRun2, kSiteID, QByteArray("garbage")});
        // SQLite keeps user_version in the file itself. The test expects openedFromVersion() to
        // report this number.
        run(db, QStringLiteral("PRAGMA user_version = 6"));
        db.close();
    }
    // Qt wants no QSqlDatabase or query still using a connection when it is removed. The block
    // above ends the life of db first, and the queries ended inside run().
    QSqlDatabase::removeDatabase(connection);
}

// The parse result is used without a check, so pass only well-formed UUID text such as the
// constants above.
QUuid id(const char* text)
{
    return *json::parseUuid(text);
}

// Gives null when the fetch fails and when it finds no row or more than one, so one ASSERT_TRUE at
// the caller covers all three cases.
template <typename E> Live<E> only(ModelContext& context, const char* idText)
{
    auto found = context.fetch<E>(FetchRequest{{Condition{"id", AttributeValue(id(idText))}}, {}, {}});
    if (!found || found->size() != 1)
        return nullptr;
    return found->front();
}

} // namespace

TEST(CoverageMigration, Version6StoreOpensWithItsMapsAndTheAddedDefaults)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("Orvane.store"));
    writeVersion6Store(file);
    // Assertions inside writeVersion6Store end only the helper. Without this check the test would
    // go on to open a half-written file.
    if (::testing::Test::HasFatalFailure())
        return;

    // Nothing runs between writing the old file and reading through the context except this call,
    // so opening must also bring the tables up to the current form.
    auto opened = StoreConnection::open(file);
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_EQ((*opened)->openedFromVersion(), 6);
    ModelContext context((*opened)->database());

    const auto site = only<Site>(context, kSiteID);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->name, "Fairgrounds");
    EXPECT_EQ(site->profileID, id(kProfileID));
    EXPECT_EQ(site->ampRatedW, 20);
    EXPECT_EQ(siteGeoFrame(*site), (GeoFrame{40, -75, 350, 280, 1}));
    EXPECT_EQ(site->streets, QByteArray("not json")); // map data passes through untouched
    // The old row had no such columns, so they must read as absent and not as zero, which would be
    // a real coordinate.
    EXPECT_EQ(site->headEndLat, std::nullopt);
    EXPECT_EQ(site->headEndLon, std::nullopt);
    EXPECT_EQ(site->workOrderData, std::nullopt);

    // P1 sorts before P2, so the indexes used below are fixed by the labels and not by the order
    // of the rows.
    const auto poles = *sortedPoles(context, *site);
    ASSERT_EQ(poles.size(), 2u);
    EXPECT_EQ(poles[0]->id, id(kPole1));
    EXPECT_TRUE(poles[0]->placedFromPhone);
    EXPECT_EQ(poles[0]->heightFt, 22);
    for (const auto& pole : poles)
        EXPECT_FALSE(pole->isFuture);

    const auto horn1 = only<Horn>(context, kHorn1);
    const auto horn2 = only<Horn>(context, kHorn2);
    ASSERT_TRUE(horn1 && horn2);
    EXPECT_EQ(poleOf(context, *horn1), poles[0]);
    const auto model = hornModelOf(context, *horn1);
    ASSERT_TRUE(model);
    // The blob written by doublesBlob must decode to the same two numbers, which ties the stored
    // form to eight-byte, low-byte-first doubles.
    EXPECT_EQ(model->taps, (std::vector<double>{7.5, 15}));
    EXPECT_EQ(hornModelOf(context, *horn2), nullptr);
    EXPECT_EQ(horn2->zoneLabel, std::nullopt);

    const auto run1 = only<WireRun>(context, kRun1);
    const auto run2 = only<WireRun>(context, kRun2);
    ASSERT_TRUE(run1 && run2);
    EXPECT_FALSE(run1->isFuture);
    EXPECT_FALSE(run2->isFuture);
    EXPECT_EQ(wireRunPath(*run1), (std::vector<GeoPoint>{{40, -75}, {40.001, -75}}));
    EXPECT_TRUE(wireRunPath(*run2).empty());

    // Both runs count as current-job runs; the load is 22.5 W of 20 W.
    EXPECT_EQ(ampLoad(context, *site), (AmpLoad{22.5, 20}));
    EXPECT_EQ(coverageChecks(context, site.get()).size(), 3u);
    // The two horns are on with taps of 15 W and 7.5 W, which is above the 20 W rating, so a
    // message is due.
    EXPECT_TRUE(goLiveOverloadMessage(context, site.get()).has_value());

    // The cascade is checked on upgraded rows as well: the old poles, horns and runs must still be
    // tied to their owners by id. The horn model belongs to no site and stays.
    ASSERT_TRUE(deleteSite(context, site));
    ASSERT_TRUE(context.save());
    EXPECT_TRUE(context.fetch<Pole>()->empty());
    EXPECT_TRUE(context.fetch<Horn>()->empty());
    EXPECT_TRUE(context.fetch<WireRun>()->empty());
    EXPECT_EQ(context.fetch<HornModel>()->size(), 1u);
}

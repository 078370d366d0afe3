// The model context over a real store file: live objects, fetches that see unsaved work,
// saves that write everything or nothing, and exact round trips of every attribute type.

#include "StoreTestSupport.h"

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/HornModel.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/store/StoreConnection.h"
#include "Orvane/model/zones/ZoneTarget.h"

#include <cmath>
#include <limits>

namespace orvane {
namespace {

using testing::RawDatabase;
using testing::TempFolder;
using namespace std::chrono;

// Builds a plain value that no context knows yet. Each call draws a new id, so two calls give two
// rows; a test that wants a clash on the id copies the value instead.
Announcement announcement(std::string title, std::optional<std::int64_t> slot = std::nullopt)
{
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = std::move(title);
    a.quickBoardSlot = slot;
    a.createdAt = TimePoint(nanoseconds(1700000000000000001));
    return a;
}

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }
    // Drops the context and its unsaved work, then opens the same file again, so later fetches can
    // only show what was saved. The context goes first because it was built on the connection's
    // database. Live objects fetched earlier belong to the old context and must be fetched again.
    void reopen()
    {
        context.reset();
        connection.reset();
        auto opened = StoreConnection::open(QString::fromStdString(file().string()));
        ASSERT_TRUE(opened) << opened.error().message;
        connection = std::move(*opened);
        context = std::make_unique<ModelContext>(connection->database());
    }
    std::filesystem::path file() const { return folder.path() / "Orvane.store"; }

    // Members are destroyed in reverse order: the context, then the connection, and the folder
    // last, once nothing holds the store file open.
    TempFolder folder;
    std::unique_ptr<StoreConnection> connection;
    std::unique_ptr<ModelContext> context;
};

TEST_F(ContextTest, OneLiveObjectPerRowAndFetchesSeeUnsavedWork)
{
    auto kept = context->insert(announcement("Kept", 1));
    auto gone = context->insert(announcement("Gone", 2));
    ASSERT_TRUE(context->save());

    const FetchRequest onSlotOne{{Condition{"quickBoardSlot", std::int64_t(1)}}, {}, {}};
    auto first = context->fetch<Announcement>(onSlotOne).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], kept); // the same object, not a copy

    // Unsaved: a change that moves Kept off slot 1, a delete, and an insert on slot 1.
    context->modify(kept, [](Announcement& a) { a.quickBoardSlot = 5; });
    context->remove(gone);
    auto fresh = context->insert(announcement("Fresh", 1));
    EXPECT_TRUE(context->hasChanges());

    // The stored row of Kept still says slot 1, but its live object says 5, so it must drop out,
    // while Fresh matches without having a row yet.
    EXPECT_EQ(context->fetch<Announcement>(onSlotOne).value(), std::vector<Live<Announcement>>{fresh});
    auto all = context->fetch<Announcement>({{}, {SortKey{"title"}}, {}}).value();
    EXPECT_EQ(all, (std::vector<Live<Announcement>>{fresh, kept}));

    // Deleting something never saved just forgets it.
    auto never = context->insert(announcement("Never"));
    context->remove(never);
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());

    // Without a new context these checks could be met by the live objects instead of the file.
    reopen();
    auto stored = context->fetch<Announcement>({{}, {SortKey{"title"}}, {}}).value();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->title, "Fresh");
    EXPECT_EQ(stored[1]->title, "Kept");
    EXPECT_EQ(stored[1]->quickBoardSlot, 5);
}

TEST_F(ContextTest, UnsortedFetchListsUnsavedInsertsInInsertionOrder)
{
    auto stored = context->insert(announcement("Stored"));
    ASSERT_TRUE(context->save());
    // The saved row comes first, then the inserts in call order. Forty of them make it unlikely
    // that an order by address or hash passes by luck, and an order by title would put "New 10"
    // before "New 2".
    std::vector<Live<Announcement>> expected{stored};
    for (int i = 0; i < 40; ++i)
        expected.push_back(context->insert(announcement("New " + std::to_string(i))));
    EXPECT_EQ(context->fetch<Announcement>().value(), expected);
}

TEST_F(ContextTest, LimitedFetchesReadOnlyTheFirstRowsYetSeeUnsavedWork)
{
    // Plays an hour apart, newest last; every third a step under the one before.
    std::vector<Live<PlaybackEvent>> plays;
    const TimePoint t0 = TimePoint(seconds(1'800'000'000));
    for (int i = 0; i < 30; ++i) {
        PlaybackEvent e{QUuid::createUuid(),
                        t0 + hours(i),
                        std::nullopt,
                        "Play " + std::to_string(i),
                        std::nullopt,
                        "schedule",
                        std::nullopt,
                        std::nullopt,
                        "played",
                        "",
                        std::nullopt};
        // The new play is not in the list yet, so back() is play i - 1: play 2 goes under play 1,
        // play 5 under play 4, up to 29 under 28. Numbers 0, 1, 3, 4 and so on stay top-level.
        if (i % 3 == 2)
            e.parentID = plays.back()->id;
        plays.push_back(context->insert(std::move(e)));
    }
    ASSERT_TRUE(context->save());
    reopen();
    // The old live objects went with the old context. Sorting by time makes plays[i] the play of
    // hour i again, which the edits below rely on.
    plays = context->fetch<PlaybackEvent>({{}, {SortKey{"at"}}, {}}).value();
    ASSERT_EQ(plays.size(), 30u);

    // Unsaved: the newest top-level play still playing, the one before deleted, an old one moved
    // to the newest time, two equal times, and a new play not yet saved.
    context->modify(plays[28], [](PlaybackEvent& e) { e.outcomeRaw = "playing"; });
    context->remove(plays[27]);
    context->modify(plays[3], [&](PlaybackEvent& e) { e.at = t0 + hours(40); });
    // Plays 6 and 7 now tie at hour 7, so a limited fetch has to break the tie the same way as the
    // full one.
    context->modify(plays[6], [&](PlaybackEvent& e) { e.at = plays[7]->at; });
    auto fresh = context->insert(PlaybackEvent{QUuid::createUuid(), t0 + hours(35), std::nullopt, "Fresh", std::nullopt,
                                               "manual", std::nullopt, std::nullopt, "played", "", std::nullopt});

    // The empty value stands for an absent attribute, so this matches plays that have no parent.
    const Condition topLevel{"parentID", AttributeValue(std::monostate{})};
    const Condition finished{"outcomeRaw", std::string("playing"), Comparison::notEqual};
    const Condition since{"at", t0 + hours(5), Comparison::greaterOrEqual};
    // The upper bound is exclusive: together with the lower one it keeps hours 5 to 11.
    const Condition before{"at", t0 + hours(12), Comparison::less};
    struct Case {
        const char* name;
        FetchRequest request;
    };
    const Case cases[] = {
        {"newest finished top-level play", {{topLevel, finished}, {SortKey{"at", false}}, {}}},
        {"oldest first", {{}, {SortKey{"at"}}, {}}},
        {"a window of time", {{since, before}, {SortKey{"at", false}}, {}}},
        {"by title", {{}, {SortKey{"announcementTitle", false}}, {}}},
        {"no order", {{topLevel}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unlimited fetch is the yardstick: for each limit, the limited one must return
        // exactly its first rows, in the same order.
        const auto all = context->fetch<PlaybackEvent>(c.request).value();
        // Thirty plays less one deleted plus one inserted leave 30, so 40 goes past the end in
        // every case and must simply return everything.
        for (std::size_t limit : {1u, 2u, 5u, 40u}) {
            FetchRequest limited = c.request;
            limited.limit = limit;
            const auto first = context->fetch<PlaybackEvent>(limited).value();
            EXPECT_EQ(first, std::vector<Live<PlaybackEvent>>(all.begin(), all.begin() + std::min(limit, all.size())))
                << "limit " << limit;
        }
    }
    // Saved rows alone would give play 28, but that is now playing and play 27 is deleted. Play 3,
    // moved to hour 40, beats the unsaved one at hour 35.
    const auto newest = context->fetch<PlaybackEvent>({{topLevel, finished}, {SortKey{"at", false}}, 1}).value();
    EXPECT_EQ(newest, std::vector<Live<PlaybackEvent>>{plays[3]});
    const auto window = context->fetch<PlaybackEvent>({{since, before}, {}, {}}).value();
    EXPECT_EQ(window.size(), 7u); // hours 5 to 11; the sixth play moved to hour 7
    (void)fresh;
}

TEST_F(ContextTest, ObserversHearWhichAttributesChanged)
{
    auto a = context->insert(announcement("Before"));
    std::vector<ObjectChange> heard;
    const int token = context->addObserver([&](const ObjectChange& c) { heard.push_back(c); });
    // Two attributes set in one call give one note that lists both, not one note for each.
    context->modify(a, [](Announcement& x) {
        x.title = "After";
        x.extraGainDB = 3;
    });
    context->modify(a, [](Announcement& x) { x.title = "After"; }); // no change, no note
    context->removeObserver(token);
    context->modify(a, [](Announcement& x) { x.title = "Later"; });
    // Of the three edits, the first is heard, the second changes nothing and the third comes after
    // the observer was removed.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].entity, "Announcement");
    EXPECT_EQ(heard[0].object, a.get());
    EXPECT_EQ(heard[0].attributes, (std::vector<std::string>{"title", "extraGainDB"}));
}

TEST_F(ContextTest, EveryAttributeTypeReadsBackExactly)
{
    // The count is too large for a double to hold exactly: near this size doubles lie 256
    // nanoseconds apart, so a detour through one would change the last digits.
    const TimePoint when = TimePoint(nanoseconds(1734300000123456789)); // fraction of a second kept
    Site site;
    site.id = QUuid::createUuid();
    site.name = ""; // empty text stays empty, not absent
    site.profileID = QUuid::createUuid();
    // The sum is 0.30000000000000004, which text cut to 15 digits would turn into 0.3.
    site.centerLat = 0.1 + 0.2; // not a round decimal
    site.spanMeters = -0.0;
    site.ambientDB = std::numeric_limits<double>::quiet_NaN(); // e.g. a loudness that could not be measured
    site.buildings = QByteArray();                             // empty data stays empty, not absent
    // The explicit length matters: read as a C string, the data would end at its first byte, which
    // is zero.
    site.streets = QByteArray("\0\x01\xff", 3);
    site.mapFetchedAt = when;
    site.ampRatedW = std::numeric_limits<double>::max();
    site.headEndLat = std::nullopt;
    site.workOrderData = QByteArray("{}");
    HornModel model{
        QUuid::createUuid(), "Horn \u00e9", 104.5, {0.625, 1.25, std::numeric_limits<double>::infinity()}, 90, 60};
    ZoneTarget target{QUuid::createUuid(), "cue", "KEY", {QUuid::createUuid(), QUuid::createUuid()}};
    PlaybackEvent play{QUuid::createUuid(), when,     std::nullopt,       "T",
                       QUuid::createUuid(), "manual", std::nullopt,       std::int64_t(-9),
                       "playing",           "",       QUuid::createUuid()};
    // The local values stay behind as the expected results for the comparisons after reopening.
    context->insert(site);
    context->insert(model);
    context->insert(target);
    context->insert(play);
    ASSERT_TRUE(context->save());

    reopen();
    auto sites = context->fetch<Site>().value();
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_TRUE(std::isnan(sites[0]->ambientDB));
    // A copy is changed, not the live object. With the loudness set to 0 on both sides, one
    // comparison covers the remaining attributes; the NaN itself was checked just above.
    Site readBack = *sites[0];
    readBack.ambientDB = site.ambientDB = 0; // NaN never equals itself
    EXPECT_EQ(readBack, site);
    // Equality cannot settle this or the next check: Qt treats a null and an empty byte array as
    // equal, and -0.0 equals 0.0.
    EXPECT_FALSE(sites[0]->buildings.isNull());
    EXPECT_TRUE(std::signbit(sites[0]->spanMeters));
    EXPECT_EQ(*context->fetch<HornModel>().value().at(0), model);
    EXPECT_EQ(*context->fetch<ZoneTarget>().value().at(0), target);
    EXPECT_EQ(*context->fetch<PlaybackEvent>().value().at(0), play);
}

TEST_F(ContextTest, UniqueIdUpdatesTheStoredRowWhileEventRowsMayShareAnId)
{
    auto first = announcement("First");
    context->insert(first);
    ASSERT_TRUE(context->save());
    // The copy keeps the id, so saving it must update the row of "First" instead of adding a
    // second one.
    auto second = first;
    second.title = "Second";
    context->insert(second);
    ASSERT_TRUE(context->save());

    const QUuid shared = QUuid::createUuid();
    for (int i = 0; i < 2; ++i)
        context->insert(SystemEvent{shared, TimePoint{}, "Twice", "ok", "System", ""});
    ASSERT_TRUE(context->save());

    // Counts rows in the file itself, without going through the context and its live objects.
    RawDatabase raw(file());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"Announcement\"")).toInt(), 1);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT \"title\" FROM \"Announcement\"")).toString(),
              QStringLiteral("Second"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"SystemEvent\"")).toInt(), 2);
}

TEST_F(ContextTest, FailedSaveWritesNothingAndKeepsEverythingPending)
{
    auto changed = context->insert(announcement("Old title"));
    auto deleted = context->insert(announcement("Doomed"));
    ASSERT_TRUE(context->save());
    context->modify(changed, [](Announcement& a) { a.title = "New title"; });
    context->remove(deleted);
    context->insert(announcement("Added"));
    context->insert(SystemEvent{QUuid::createUuid(), TimePoint{}, "Refused", "ok", "System", ""});

    RawDatabase raw(file());
    // SQLite's ABORT undoes only the statement that failed and leaves the transaction open, so
    // undoing the other changes is up to the save.
    raw.exec(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON \"SystemEvent\" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    const auto failed = context->save();
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find("refused by test"), std::string::npos);
    EXPECT_TRUE(context->hasChanges());
    // All or nothing: the update, the delete and the other insert did not reach the file.
    EXPECT_EQ(
        raw
            .scalar(QStringLiteral(
                "SELECT group_concat(\"title\") FROM (SELECT \"title\" FROM \"Announcement\" ORDER BY \"title\")"))
            .toString(),
        QStringLiteral("Doomed,Old title"));
    // The context still shows the unsaved state.
    EXPECT_EQ(context->fetch<Announcement>({{}, {SortKey{"title"}}, {}}).value().size(), 2u);

    raw.exec(QStringLiteral("DROP TRIGGER refuse"));
    // Nothing is edited again before this second attempt: it succeeds only because the failed save
    // kept the update, the delete and both inserts pending.
    ASSERT_TRUE(context->save());
    EXPECT_EQ(
        raw
            .scalar(QStringLiteral(
                "SELECT group_concat(\"title\") FROM (SELECT \"title\" FROM \"Announcement\" ORDER BY \"title\")"))
            .toString(),
        QStringLiteral("Added,New title"));
    // One row shows that the refused attempt left nothing behind and that the retry wrote the
    // event once.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"SystemEvent\"")).toInt(), 1);
}

TEST_F(ContextTest, ConditionValuesAreBoundNeverSpliced)
{
    // Pasted between quotes, this would read 'x' OR '1'='1', which is true for every row, so
    // "Plain" would be found as well.
    const std::string hostile = "x' OR '1'='1";
    context->insert(announcement("Plain"));
    auto odd = announcement(hostile);
    odd.contentHash = hostile;
    context->insert(odd);
    ASSERT_TRUE(context->save());
    // The new context holds no live objects, so the match has to come from the query on the file.
    reopen();
    const auto found = context->fetch<Announcement>({{Condition{"contentHash", hostile}}, {}, {}}).value();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->title, hostile);
    EXPECT_TRUE(
        context->fetch<Announcement>({{Condition{"contentHash", std::string("' OR 1=1 --")}}, {}, {}})->empty());
    // An unknown attribute name makes the fetch fail, which a caller can tell apart from a fetch
    // that succeeds and finds nothing, as the one above does.
    EXPECT_FALSE(context->fetch<Announcement>({{Condition{"no such attribute", std::string("x")}}, {}, {}}));
}

} // namespace
} // namespace orvane

// The venue-map picker and the New Venue Map sheet over a real store file and the scripted
// map-data transport: typed coordinates, the place search, progress, success, a failed
// download, a place not found and Cancel.

#include "coverage/ui/PlannerFixture.h"

#include "Orvane/coverage/model/SiteChecks.h"
#include "Orvane/coverage/ui/CoveragePickerModel.h"
#include "Orvane/coverage/ui/CoverageSelection.h"

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Text counts as coordinates only when it holds exactly two finite numbers, latitude first, with
// latitude up to 90 and longitude up to 180. Anything else gives no result, so that it can go to
// the place search.
TEST(TypedCoordinatesTest, TwoNumbersInRange)
{
    struct Case {
        const char* text;
        std::optional<GeoPoint> found;
    };
    const Case cases[] = {
        {"40.7128, -74.006", GeoPoint{40.7128, -74.006}},
        {",40.7128,, \t-74.006 ", GeoPoint{40.7128, -74.006}},
        {"91, 10", std::nullopt},
        {"40, 181", std::nullopt},
        {"1, 2, 3", std::nullopt},
        {"Springfield, IL", std::nullopt},
        {"inf, 3", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typedCoordinates(QString::fromUtf8(c.text)), c.found) << c.text;
}

// Records the queries; answers what it is told, at once.
class RecordingSearch final : public PlaceSearch {
public:
    // The reply is delivered inside the call, so the caller has its result before search()
    // returns.
    void search(const QString& query, std::function<void(std::optional<GeoPoint>)> done) override
    {
        queries.push_back(query);
        done(answer);
    }
    std::vector<QString> queries;
    std::optional<GeoPoint> answer;
};

// The picker owns both the search and the sheet, and the pointers kept here only observe them.
// Tests go on reading the sheet after creating() has turned false.
class SheetTest : public PlannerTest {
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<RecordingSearch>();
        search = owned.get();
        picker = std::make_unique<CoveragePickerModel>(host, std::move(owned));
        picker->setCreating(true);
        sheet = picker->sheet();
        // Several signals may report the same step, so repeats in a row are dropped and the list
        // shows each change of progress once.
        QObject::connect(sheet, &NewSiteSheetModel::changed, [this] {
            if (sheet->step() && (steps.empty() || steps.back() != *sheet->step()))
                steps.push_back(*sheet->step());
        });
    }
    std::size_t siteCount() { return context().fetch<Site>()->size(); }

    RecordingSearch* search = nullptr;
    std::unique_ptr<CoveragePickerModel> picker;
    NewSiteSheetModel* sheet = nullptr;
    std::vector<MapBuildProgress> steps;
};

TEST_F(SheetTest, CreatesFromTypedCoordinates)
{
    // The spaces are ignored when the coordinates are read but kept when the place becomes the
    // name, since no name was entered.
    sheet->place = QStringLiteral(" 40.0, -75.0 ");
    sheet->width = 400;
    host.transport.script.push_back({.body = mapDataAnswer()});
    sheet->create();
    EXPECT_TRUE(sheet->working());
    EXPECT_FALSE(sheet->canCreate());
    host.settle();

    // Typed coordinates are used directly, so the place search is never asked.
    EXPECT_TRUE(search->queries.empty());
    using Stage = MapBuildProgress::Stage;
    std::vector<Stage> stages;
    for (const auto& s : steps)
        stages.push_back(s.stage);
    EXPECT_THAT(stages, ::testing::ElementsAre(Stage::finding, Stage::asking, Stage::downloading, Stage::saving));
    EXPECT_FALSE(sheet->working());
    EXPECT_EQ(sheet->step(), std::nullopt);
    EXPECT_FALSE(picker->creating()); // closed

    const Live<Site> made = picker->site();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, " 40.0, -75.0 "); // the place as typed
    // Only the width was set. The height of 280 is the sheet's initial value.
    EXPECT_EQ(made->spanMeters, 400);
    EXPECT_EQ(made->spanNorthSouthMeters, 280);
    EXPECT_EQ(made->profileID, host.currentProfileID());
    EXPECT_TRUE(made->streets.contains("Main Street"));
    EXPECT_TRUE(made->mapFetchedAt);
    // The new map's id is stored as the current choice, which is how the picker comes to show it.
    EXPECT_EQ(host.userDefaults.stringValue(kCoverageSiteKey), uuidText(made->id).toStdString());
    // The site and its streets are saved together, so a finished creation costs a single save.
    EXPECT_EQ(host.saves, 1);
}

TEST_F(SheetTest, AFailedDownloadStillMakesTheMap)
{
    sheet->name = QStringLiteral("Fairground");
    sheet->place = QStringLiteral("40, -75");
    // Status 503 is tried again, up to three requests in all. settle() moves the clock through the
    // waits between them, so the last failure has arrived before the checks run.
    host.transport.script.assign(3, {.status = 503});
    sheet->create();
    host.settle();
    EXPECT_TRUE(picker->creating()); // stays open with the message
    EXPECT_THAT(sheet->problem()->toStdString(), ::testing::StartsWith("Made the map without buildings and streets"));
    const Live<Site> made = picker->site();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Fairground");
    // The site gets a valid but empty collection and no fetch time, which keeps it apart from a
    // site whose map data did arrive.
    EXPECT_EQ(made->streets, R"({"type":"FeatureCollection","features":[]})");
    EXPECT_FALSE(made->mapFetchedAt);
    EXPECT_EQ(host.transport.requests, 3);
}

TEST_F(SheetTest, APlaceNotFoundMakesNothing)
{
    sheet->place = QStringLiteral("Springfield");
    sheet->create();
    host.settle();
    EXPECT_EQ(search->queries, std::vector<QString>{QStringLiteral("Springfield")});
    EXPECT_EQ(sheet->problem(),
              QStringLiteral("Couldn't find that place. Try a town and state, or type latitude, longitude."));
    EXPECT_EQ(siteCount(), 0u);
    EXPECT_TRUE(sheet->canCreate()); // the form can be tried again

    // The same sheet is used again with a search that now finds the place. The earlier message has
    // to go as soon as create() is pressed, before the fetch has produced anything.
    search->answer = GeoPoint{40, -75};
    host.transport.script.push_back({.body = mapDataAnswer()});
    sheet->create();
    EXPECT_EQ(sheet->problem(), std::nullopt);
    host.settle();
    EXPECT_EQ(siteCount(), 1u);
}

TEST_F(SheetTest, CancelDuringTheDownloadStoresNothing)
{
    sheet->place = QStringLiteral("40, -75");
    host.transport.script.push_back({.stall = true});
    sheet->create();
    // Lets the pending work run up to the stalled request, so that the cancel arrives while the
    // download is open.
    host.fakeExecutor.runPending();
    EXPECT_TRUE(sheet->working());
    sheet->cancel();
    EXPECT_FALSE(picker->creating());
    // Gives any callback left over from the cancelled work its chance to run, and it must not
    // store a site.
    host.settle();
    EXPECT_EQ(siteCount(), 0u);
    EXPECT_FALSE(sheet->working());
}

TEST_F(SheetTest, CreateNeedsAPlace)
{
    // Spaces and tabs alone do not count as a place.
    sheet->place = QStringLiteral(" \t ");
    EXPECT_FALSE(sheet->canCreate());
    EXPECT_EQ(sheet->widthText(), QStringLiteral("East–west 350 m"));
    EXPECT_EQ(sheet->heightText(), QStringLiteral("North–south 280 m"));
    EXPECT_THAT(NewSiteSheetModel::sourcesText().toStdString(), ::testing::Not(::testing::HasSubstr("Satellite")));
}

TEST_F(SheetTest, PickerFallsBackToTheFirstByName)
{
    EXPECT_EQ(picker->site(), nullptr);
    const Live<Site> b = addSite("Bandstand");
    const Live<Site> a = addSite("Arena");
    // The stored id matches no site, so the picker falls back. Arena comes first by name although
    // Bandstand was added before it.
    host.userDefaults.set(kCoverageSiteKey, uuidText(QUuid::createUuid()).toStdString()); // a deleted map
    EXPECT_EQ(picker->site(), a);
    const auto stored = host.userDefaults.stringValue(kCoverageSiteKey);
    picker->site();
    EXPECT_EQ(host.userDefaults.stringValue(kCoverageSiteKey), stored); // never written by reading
    picker->pick(b->id);
    EXPECT_EQ(picker->site(), b);
    EXPECT_EQ(*host.userDefaults.stringValue(kCoverageSiteKey), uuidText(b->id).toStdString());
    // The text form of an id has upper-case letters, and the stored choice uses that same form.
    EXPECT_EQ(uuidText(b->id), uuidText(b->id).toUpper());
}

} // namespace

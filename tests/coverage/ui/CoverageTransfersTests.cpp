// The planner's five file transfers over a real store file: imports as one undo step each with
// their messages, unreadable files that change nothing, failed writes, the suggested names and
// the work order written and opened. The panels are scripted.

#include "coverage/ui/PanelScript.h"
#include "coverage/ui/PlannerFixture.h"
#include "workorder/WorkOrderFixture.h"

#include "Orvane/base/FileIO.h"
#include "Orvane/coverage/ui/CoveragePageModel.h"
#include "Orvane/platform/sim/RecordingFileOpener.h"
#include "Orvane/workorder/CoverageTransfers.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <deque>

using namespace orvane;
using namespace orvane::test;

namespace {

// Two points, one 400 m north of the map's centre, and a line between them.
constexpr const char* kTwoPointsAndALine = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>Fair</name>
<Placemark><name>North Gate</name><Point><coordinates>-75.0002,40.0002,0</coordinates></Point></Placemark>
<Placemark><name>Far Lot</name><Point><coordinates>-75.0,40.0036,0</coordinates></Point></Placemark>
<Placemark><name>Feed</name><LineString><coordinates>-75.0002,40.0002,0 -75.0,40.0036,0</coordinates></LineString></Placemark>
</Document></kml>
)";

// Joins the page to coverageTransfers with scripted panels. A test queues the path a panel will
// return in panels.answers, runs an action through files(), and reads what the panel was asked
// from panels.opens or panels.saves. With no answer queued, the panel acts as cancelled.
class TransfersTest : public PlannerTest {
protected:
    void SetUp() override
    {
        // Qt's fonts and painting need an application object, so it is there before anything can
        // be drawn.
        orvane::testing::guiApplication();
        site = venue();
        page = std::make_unique<CoveragePageModel>(host, site);
        page->appear(&undo);
        page->setFileOperations(coverageTransfers(*page, {.dialogs = panels, .opener = opener, .snapshotter = {}}));
    }
    std::filesystem::path file(const std::string& name) const
    {
        return std::filesystem::path(host.folder.path().toStdString()) / name;
    }
    std::filesystem::path written(const std::string& name, const std::string& bytes) const
    {
        // An EXPECT because gtest's ASSERT macros work only in functions that return void.
        EXPECT_TRUE(writeFileAtomically(file(name), bytes));
        return file(name);
    }
    // Goes through the actions the page gave the host, as the application would, so the page must
    // have appeared first.
    const CoverageFileActions& files() const { return *host.files; }

    Live<Site> site;
    std::unique_ptr<CoveragePageModel> page;
    PanelScript panels;
    RecordingFileOpener opener;
};

TEST_F(TransfersTest, KmlImportIsOneUndoStepAndGrowsTheMap)
{
    const std::size_t before = polesOfSite(site).size();
    panels.answers.push_back(written("fair.kml", kTwoPointsAndALine));
    files().importKML();

    ASSERT_EQ(panels.opens.size(), 1u);
    EXPECT_FALSE(panels.opens[0].directories);
    EXPECT_THAT(panels.opens[0].message, ::testing::HasSubstr("Its points become poles and its lines wire runs."));
    ASSERT_EQ(host.toasts.size(), 1u);
    // The far point lies 0.0036° north, about 400 m and outside the venue's map, which is why the
    // map has to grow.
    EXPECT_EQ(host.toasts[0], QStringLiteral("Imported 2 point(s) and 1 wire run(s); the map grew to fit them"));
    EXPECT_GT(polesOfSite(site).size(), before);
    EXPECT_EQ(page->session().outsideCount(), 0);
    // Poles, run and the larger frame all belong to the same step.
    EXPECT_EQ(undo.undoCount(), 1u);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(polesOfSite(site).size(), before);
    // Only the venue's run A is left; the imported line went with the points.
    EXPECT_EQ(runsOfSite(site).size(), 1u);
}

TEST_F(TransfersTest, LayoutRoundTripsAndItsImportIsOneUndoStep)
{
    panels.answers.push_back(file("saved layout.json"));
    files().exportPlan();
    ASSERT_EQ(panels.saves.size(), 1u);
    EXPECT_EQ(panels.saves[0].proposedName, "Fairground layout.json");
    EXPECT_TRUE(host.toasts.empty());

    const double ambient = site->ambientDB;
    // These edits bypass commit and leave no undo step, so the import is the only one counted
    // below.
    context().modify(hornA1, [](Horn& h) { h.aimDeg = 90; });
    context().modify(site, [](Site& s) { s.ambientDB = 80; });
    host.save();
    panels.answers.push_back(file("saved layout.json"));
    files().importPlan();

    ASSERT_EQ(panels.opens.size(), 1u);
    EXPECT_EQ(panels.opens[0].message, "Choose a layout file (.json) saved from Orvane or the coverage prototype.");
    ASSERT_EQ(host.toasts.size(), 1u);
    EXPECT_EQ(host.toasts[0], QStringLiteral("Imported 2 horn(s) and the site settings"));
    // The import changes the horn that is already there: the same handle now shows the exported
    // aim again.
    EXPECT_EQ(hornA1->aimDeg, 0);
    EXPECT_EQ(site->ambientDB, ambient);
    EXPECT_EQ(undo.undoCount(), 1u);

    ASSERT_TRUE(undo.undo());
    // Looks the horn up again through its pole instead of using the hornA1 handle.
    EXPECT_TRUE(std::ranges::any_of(hornsOfPole(poleA), [](const Live<Horn>& h) { return h->aimDeg == 90; }));
    EXPECT_EQ(site->ambientDB, 80);
}

TEST_F(TransfersTest, UnreadableFilesChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        std::optional<std::string> bytes; // none: no file there
        const char* message;
    };
    // Each importer meets a file that is not there and one it cannot use. The last case is valid
    // JSON, but horns is a number where a list is needed.
    const std::vector<Case> cases = {
        {"missing.kml", files().importKML, std::nullopt, "That KML file couldn't be read: "},
        {"broken.kml", files().importKML, "<kml><Document><Placemark>", "That KML file couldn't be read: "},
        {"missing.json", files().importPlan, std::nullopt, "That layout file couldn't be read: "},
        {"broken.json", files().importPlan, R"({"horns": 3})", "That layout file couldn't be read: "},
    };
    const std::size_t poles = polesOfSite(site).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.toasts.clear();
        panels.answers.push_back(c.bytes ? written(c.name, *c.bytes) : file(c.name));
        c.action();
        ASSERT_EQ(host.toasts.size(), 1u);
        EXPECT_TRUE(host.toasts[0].startsWith(QString::fromUtf8(c.message))) << host.toasts[0].toStdString();
        // The message must be longer than its fixed opening, so a reason follows the colon.
        EXPECT_GT(host.toasts[0].size(), qsizetype(std::strlen(c.message)));
    }
    // None of the four failures may leave a step, a save or a pole behind.
    EXPECT_EQ(undo.undoCount(), 0u);
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(polesOfSite(site).size(), poles);
}

TEST_F(TransfersTest, FailedWritesSayWhyAndOpenNothing)
{
    // A plain file stands where the path needs a folder, so nothing can be written at blocker/out.
    const std::filesystem::path blocker = written("blocker", "a file, not a folder");
    for (const auto& action : {files().exportKML, files().exportSheet, files().exportPlan}) {
        host.toasts.clear();
        panels.answers.push_back(blocker / "out");
        action();
        // The work order is written only when the executor runs; without this its failure message
        // would not have arrived yet.
        host.fakeExecutor.runPending();
        ASSERT_EQ(host.toasts.size(), 1u);
        EXPECT_TRUE(host.toasts[0].startsWith(QStringLiteral("Couldn't save: "))) << host.toasts[0].toStdString();
    }
    EXPECT_TRUE(opener.opened.empty());
    // The exporting flag is cleared after a failure too, or the page would go on showing a work
    // order in progress.
    EXPECT_FALSE(page->exportingWorkOrder());
}

TEST_F(TransfersTest, CancelledPanelsSuggestSafeNamesAndDoNothing)
{
    // Slash, colon and question mark cannot be used in file names everywhere. Each becomes a
    // hyphen and the space stays: North/South: Lot? gives North-South- Lot-.
    context().modify(site, [](Site& s) { s.name = "North/South: Lot?"; });
    for (const auto& action :
         {files().importKML, files().exportKML, files().exportSheet, files().importPlan, files().exportPlan})
        action();
    host.fakeExecutor.runPending();
    // Saves are recorded in the order of the calls: KML, work order, layout. The two imports go to
    // opens.
    ASSERT_EQ(panels.saves.size(), 3u);
    EXPECT_EQ(panels.saves[0].proposedName, "North-South- Lot-.kml");
    EXPECT_EQ(panels.saves[1].proposedName, "North-South- Lot- work order.pdf");
    EXPECT_EQ(panels.saves[2].proposedName, "North-South- Lot- layout.json");
    EXPECT_EQ(panels.opens.size(), 2u);
    EXPECT_TRUE(host.toasts.empty());
    EXPECT_EQ(undo.undoCount(), 0u);
    EXPECT_FALSE(page->exportingWorkOrder());
}

TEST_F(TransfersTest, KmlExportReadsBackAndTheWorkOrderIsWrittenAndOpened)
{
    panels.answers.push_back(file("venue.kml"));
    files().exportKML();
    const auto kml = readWholeFile(file("venue.kml"));
    ASSERT_TRUE(kml);
    EXPECT_THAT(*kml, ::testing::HasSubstr("<kml"));

    // The folder out does not exist yet, so the export has to create it.
    const std::filesystem::path pdf = file("out/Fairground work order.pdf");
    panels.answers.push_back(pdf);
    files().exportSheet();
    EXPECT_TRUE(page->exportingWorkOrder()); // drawn once the panel has gone
    EXPECT_FALSE(std::filesystem::exists(pdf));
    host.fakeExecutor.runPending();
    EXPECT_FALSE(page->exportingWorkOrder());
    const auto bytes = readWholeFile(pdf);
    ASSERT_TRUE(bytes);
    // A PDF file begins with these bytes, so this is a real document and not an empty file.
    EXPECT_TRUE(bytes->starts_with("%PDF"));
    // Only the work order is opened after writing; the KML file saved before it is not.
    EXPECT_EQ(opener.opened, std::vector<std::filesystem::path>{pdf});
    EXPECT_TRUE(host.toasts.empty());
    EXPECT_EQ(undo.undoCount(), 0u);
}

} // namespace

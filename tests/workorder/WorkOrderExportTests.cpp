// The work order exported to PDF and read back with pdftotext and pdfinfo: the sections in
// order, the zone and tap-log rows, the footers' page totals, aerial and ground jobs, and a
// tall venue's coverage map fitted on its page.

#include "workorder/WorkOrderFixture.h"

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/workorder/WorkOrderExport.h"
#include "Orvane/workorder/WorkOrderMaps.h"

#include <QDir>
#include <QRegularExpression>

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

// The session lives in the fixture, not in exportSite, so it stays alive after the export until
// the next one or the end of the test.
class WorkOrderExportTest : public WorkOrderTest {
protected:
    // The maps are drawn from the site's own buildings and streets, so a site with neither takes
    // the plain grey path. The date is fixed because the title block prints it: 4 July 2026 must
    // read "07/04/26".
    WorkOrderPDF::Rendered exportSite(const Live<Site>& site)
    {
        // On a second export in one test the new session is built before the old one is destroyed,
        // so two exist for a moment over the same context.
        session = std::make_unique<CoverageSession>(*context, site, tasks);
        LocalMapSnapshotter snapshotter(site->buildings, site->streets);
        return exportWorkOrder(*context, site, session.get(), &snapshotter, QDate(2026, 7, 4));
    }

    // Leaves a copy to look at under the working directory. A file that cannot be opened is passed
    // over, so no test result depends on it.
    static void keep(const QByteArray& pdf, const char* name)
    {
        const QString folder = QDir::currentPath() + QStringLiteral("/screenshots/workorder");
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }

    // Declared before the session, which is handed a reference to it, so that it is destroyed
    // after the session.
    InlineRunner tasks;
    std::unique_ptr<CoverageSession> session;
};

TEST_F(WorkOrderExportTest, SectionsRowsAndFootersOfTheFixture)
{
    const Live<Site> site = fairSite();
    const WorkOrderPDF::Rendered out = exportSite(site);
    keep(out.pdf, "harvest-fair.pdf");
    // Must come first: a missing pdfinfo answer turns into 0 below, and would match a page count
    // of 0.
    ASSERT_GT(out.pages, 0);
    EXPECT_EQ(pdfInfo(out.pdf, QStringLiteral("Pages")).toInt(), out.pages);
    EXPECT_EQ(pdfInfo(out.pdf, QStringLiteral("Title")), "Work order · Harvest Fair");
    EXPECT_EQ(pdfInfo(out.pdf, QStringLiteral("Creator")), "Orvane");
    // US Letter in points: 8.5 in x 72 = 612 and 11 in x 72 = 792.
    EXPECT_TRUE(pdfInfo(out.pdf, QStringLiteral("Page size")).startsWith("612 x 792"));

    const QStringList pages = pdfPages(out.pdf);
    ASSERT_EQ(pages.size(), out.pages);
    const QString all = pages.join(QLatin1Char('\f'));
    // Each search starts where the last heading was found, so a heading printed too early counts
    // as missing. A miss gives -1, which fails the check but leaves the position alone, and the
    // later headings are still tested.
    qsizetype at = 0;
    for (const char* bar :
         {"HARVEST FAIR · PUBLIC ADDRESS SYSTEM", "Day-of Work Order: Aerial Audio Cable Installation", "07/04/26",
          "1 · Job Info", "2 · Route Map", "3 · Material Pull List: check off when loaded",
          "4 · Crew Lead Flags: resolve before or at start", "5 · Installation Sequence",
          "6 · Non-Negotiable Standards", "7 · QC, Test & Sign-Off", "Appendix · Modeled Coverage"}) {
        const qsizetype found = all.indexOf(QString::fromUtf8(bar), at);
        EXPECT_GE(found, at) << bar;
        at = std::max(at, found);
    }
    // Zone table, footnote, flags, tap log and the appendix's statistics and credit.
    for (const char* text :
         {"~690 ft", "straight line", "Zone 1 and Zone 2 follow the same corridor for the first ~330 ft.",
          "Future future spur (~330 ft)", "A. 16 AWG cable is tight.", "F. Zone 3 runs at PA-23.", "Expected impedance",
          "End ~640 ft", "East (90°)", "Street area clear",
          "Buildings and streets © OpenStreetMap contributors (ODbL)."})
        EXPECT_TRUE(all.contains(QString::fromUtf8(text))) << text;
    // One table row, its cells joined by single spaces because pdfPages folds white space. The
    // horn is switched off and still has its row; its pole stands 10 m from the head-end.
    EXPECT_TRUE(all.contains(QStringLiteral("Z1-2 Near head-end North (0°) off")));
    EXPECT_FALSE(all.contains(QStringLiteral("Z2-9"))); // future pole's horn is not in the tap log

    // The total has to be right on the first page too, before the later pages are drawn.
    for (int k = 0; k < pages.size(); ++k)
        EXPECT_TRUE(pages[k].contains(
            QStringLiteral("Harvest Fair · Aerial Audio Cable Installation Work Order · Page %1 of %2")
                .arg(k + 1)
                .arg(out.pages)))
            << k;
}

// One site is exported twice with only the aerial flag changed, so the differences in steps and
// standards come from that flag.
TEST_F(WorkOrderExportTest, AerialAndGroundJobsGiveTheirStepsAndStandards)
{
    const Live<Site> site = fairSite();
    struct Case {
        bool aerial;
        int steps;
        int standards;
    };
    for (const Case c : {Case{true, 12, 6}, Case{false, 9, 2}}) {
        setWorkOrderInfo(*context, site, WorkOrderInfo{"Job", "", c.aerial});
        const QStringList pages = pdfPages(exportSite(site).pdf);
        const QString all = pages.join(QLatin1Char('\f'));
        // The steps are cut out between two headings so that numbers elsewhere in the document
        // cannot match. If the second heading is missing, its position is -1 and the test stops
        // before the cut.
        const qsizetype from = all.indexOf(QStringLiteral("5 · Installation Sequence"));
        const qsizetype to = all.indexOf(QStringLiteral("6 · Non-Negotiable Standards"));
        ASSERT_GT(to, from);
        const QString steps = all.mid(from, to - from);
        // The last number present and the next one absent fix the count: "12." without "13." for
        // aerial, "9." without "10." for ground.
        EXPECT_TRUE(steps.contains(QStringLiteral("%1.").arg(c.steps))) << c.aerial;
        EXPECT_FALSE(steps.contains(QStringLiteral("%1.").arg(c.steps + 1))) << c.aerial;
        EXPECT_EQ(steps.contains(QStringLiteral("Hang the steel messenger")), c.aerial);
        int standards = 0;
        // Titles come from the exporter's own list, so rewording one needs no change here. Each
        // counts once however often it is printed.
        for (const auto& [title, text] : WorkOrderPDF::standards())
            standards += all.mid(to).contains(title) ? 1 : 0;
        EXPECT_EQ(standards, c.standards) << c.aerial;
        // The standards section is kept on one page with its bar.
        for (const QString& page : pages) {
            if (page.contains(QStringLiteral("6 · Non-Negotiable Standards"))) {
                // Checked for both jobs, so this sentence has to stay in a standard that ground
                // jobs keep.
                EXPECT_TRUE(page.contains(QStringLiteral("4 in downward drip loop at every speaker tap.")));
            }
        }
    }
}

TEST_F(WorkOrderExportTest, EmptySiteExportsWithOneCheckColumn)
{
    const WorkOrderPDF::Rendered out = exportSite(emptySite());
    ASSERT_GT(out.pages, 0);
    const QString all = pdfPages(out.pdf).join(QLatin1Char('\f'));
    EXPECT_TRUE(all.contains(QStringLiteral("Check")));
    EXPECT_TRUE(all.contains(QStringLiteral("Zone labeled at rack")));
    // The fair's flag A is about 16 AWG cable, so letters go to the flags that apply and are not
    // fixed to a subject.
    EXPECT_TRUE(all.contains(QStringLiteral("A. Count turnbuckles against anchor points.")));
    EXPECT_FALSE(all.contains(QStringLiteral("OpenStreetMap"))); // plain grey maps carry no credit
}

// Calls the renderer directly, since a site's own map would not have such a shape. At 1:20, an
// image as wide as the 612 pt page would be 12240 pt high against 792 pt, so the height has to
// limit the scale.
TEST_F(WorkOrderExportTest, TallCoverageImageIsFittedOnItsPage)
{
    const Live<Site> site = fairSite();
    const WorkOrderPlan plan = WorkOrderPlan::make(*context, site);
    QImage tall(100, 2000, QImage::Format_RGBA8888_Premultiplied);
    tall.fill(Qt::red);
    const WorkOrderPDF::Rendered out = WorkOrderPDF::renderWithTotal(
        *context, plan, nullptr, std::nullopt, WorkOrderPDF::MapImage{tall, {}}, QDate(2026, 7, 4));
    const QStringList pages = pdfPages(out.pdf);
    // Keeps the index of the third page from the end from going below zero.
    ASSERT_GE(pages.size(), 3);
    // The bar's page, the image's own page, then the key below it: nothing runs off a page.
    EXPECT_TRUE(pages[pages.size() - 3].contains(QStringLiteral("Appendix · Modeled Coverage")));
    EXPECT_TRUE(pages.back().contains(QStringLiteral("Colours against crowd noise of 72 dB")));
}

// Works on strings alone, so it needs neither the fixture nor a GUI application.
TEST(SuggestedFileName, ReplacesWhatAFileNameCannotHold)
{
    // The suffix is appended as given, so the caller supplies any space before it.
    EXPECT_EQ(suggestedFileName(QStringLiteral("Main Street"), QStringLiteral(" work order.pdf")),
              "Main Street work order.pdf");
    // The slash, the colon and both quotes become one hyphen each while spaces stay, hence "7-4-
    // -East-".
    EXPECT_EQ(suggestedFileName(QStringLiteral("Fair 7/4: \"East\""), QStringLiteral(".kml")), "Fair 7-4- -East-.kml");
    // A name of dots alone would mean a folder, so "Venue map" takes its place.
    EXPECT_EQ(suggestedFileName(QStringLiteral(".."), QStringLiteral(" layout.json")), "Venue map layout.json");
}

} // namespace

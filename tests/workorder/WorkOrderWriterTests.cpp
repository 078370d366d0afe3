// The paged writer on a real PDF: breaks, keep-together of table headers, footers with and
// without the total, cell tails, oversized blocks.

#include "workorder/WorkOrderFixture.h"

#include "Orvane/workorder/WorkOrderPDF.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <gmock/gmock.h>

using namespace orvane;
using namespace orvane::testing;
using namespace orvane::WorkOrderPDF;

namespace {

// Holds one PDF in memory for each test. SetUp opens the buffer and the PDF device, start()
// creates the Writer and its first page, and finish() closes everything and hands back the bytes.
// A test that wants a second document must call finish() before running SetUp again.
class WriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs a GUI application object before fonts can be used.
        guiApplication();
        // QBuffer ignores setBuffer while it is open, so this has to come before open.
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        pdf = std::make_unique<QPdfWriter>(&buffer);
        pdf->setPageSize(QPageSize(QPageSize::Letter));
        // At 72 dpi one device unit is one point, so the positions in the tests are points on a
        // 612 × 792 page.
        pdf->setResolution(72);
        pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
    }

    Writer& start(std::optional<int> total = std::nullopt)
    {
        writer = std::make_unique<Writer>(*pdf, painter, QStringLiteral("Fair · Job Work Order"), total);
        EXPECT_TRUE(writer->newPage());
        return *writer;
    }

    QByteArray finish()
    {
        writer->endPage();
        writer->endPage(); // twice is harmless
        // Ending the painter completes the PDF, so it must happen while the buffer is still open.
        painter.end();
        buffer.close();
        return bytes;
    }

    // The numbered first cell lets a test find on which page a given row landed.
    static std::vector<std::vector<Cell>> rows(int n)
    {
        std::vector<std::vector<Cell>> out;
        for (int i = 0; i < n; ++i)
            out.push_back({Cell{QStringLiteral("row%1").arg(i)}, Cell{QStringLiteral("x")}});
        return out;
    }

    // Members are destroyed in reverse order: the writer and painter go before the device they
    // use, and the device before its buffer and bytes. Keep this order.
    QByteArray bytes;
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> pdf;
    QPainter painter;
    std::unique_ptr<Writer> writer;
};

TEST_F(WriterTest, BlocksBreakToANewPageOnlyWhenTheyDoNotFit)
{
    Writer& w = start();
    EXPECT_EQ(w.pageNumber(), 1);
    EXPECT_EQ(w.y, 44);
    w.y = 700;
    w.paragraph({{QStringLiteral("Short line."), false}}, Qt::black, 10);
    EXPECT_EQ(w.pageNumber(), 1);
    // A paragraph leaves 3 points of space below itself, taken off here to get the bare height.
    const double h = w.y - 700 - 3; // fitted height of one 10 pt line
    EXPECT_GT(h, 10);
    EXPECT_LT(h, 20);
    // The body of a page runs from 44 to 734. This start makes the line end at 735, one point too
    // low.
    w.y = 734 - h + 1;
    w.paragraph({{QStringLiteral("Short line."), false}}, Qt::black, 10);
    EXPECT_EQ(w.pageNumber(), 2);
    EXPECT_EQ(w.y, 44 + h + 3);

    // A section bar wants 60 points; a block taller than a page still starts at the top.
    w.y = 680;
    // 680 + 60 passes 734, so the bar moves to the next page.
    EXPECT_EQ(w.sectionBar(QStringLiteral("Bar")), 74);
    EXPECT_EQ(w.pageNumber(), 3);
    w.image(QImage(10, 10, QImage::Format_RGBA8888_Premultiplied), 800);
    EXPECT_EQ(w.pageNumber(), 4);
    // 800 points exceed the 690 of a whole page, so the image gets one break and then runs over
    // the end: 44 + 800.
    EXPECT_EQ(w.y, 844);
    w.blankBox(70);
    EXPECT_EQ(w.pageNumber(), 5);
    // The box adds 4 points below its 70.
    EXPECT_EQ(w.y, 44 + 74);
}

TEST_F(WriterTest, TableHeaderStaysWithItsFirstRowAndRepeatsOnEveryPage)
{
    Writer& w = start();
    w.y = 700; // header 24 + first row 24 would end at 748
    w.table(QStringList{QStringLiteral("Head"), QStringLiteral("Er")}, {100, 100}, rows(1), 9, 24);
    EXPECT_EQ(w.pageNumber(), 2);
    EXPECT_EQ(w.y, 44 + 24 + 24 + 8);

    // A header without rows only needs room for itself and one minimum row; it still adds 8.
    w.y = 680;
    w.table(QStringList{QStringLiteral("Alone")}, {100}, {}, 9, 24);
    EXPECT_EQ(w.pageNumber(), 2);
    // 680 + 24 + 24 is 728, still within 734, so the header stays on page 2.
    EXPECT_EQ(w.y, 680 + 24 + 8);

    w.newPage(); // 27 rows of 24 under a header fit on a page
    w.table(QStringList{QStringLiteral("Head"), QStringLiteral("Er")}, {100, 100}, rows(60), 9, 24);
    const QStringList pages = pdfPages(finish());
    // Page 1 is blank, page 2 holds the two small tables, and the 60 rows fill three more as 27 +
    // 27 + 6. A 28th row would end at 44 + 24 + 28 × 24 = 740.
    ASSERT_EQ(pages.size(), 5);
    // Starts at the third page, where the long table begins.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(pages[i].count(QStringLiteral("Head")), 1) << i;
    EXPECT_TRUE(pages[2].contains(QStringLiteral("row26")));
    EXPECT_TRUE(pages[3].contains(QStringLiteral("row27")));
    EXPECT_TRUE(pages[4].contains(QStringLiteral("row59")));
}

TEST_F(WriterTest, FootersCarryThePageNumberAndTheTotalWhenKnown)
{
    {
        Writer& w = start();
        w.newPage();
        const QStringList pages = pdfPages(finish());
        ASSERT_EQ(pages.size(), 2);
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Fair · Job Work Order · Page 1 ")));
        EXPECT_TRUE(pages[1].contains(QStringLiteral("Fair · Job Work Order · Page 2 ")));
    }
    // The second document must start from an empty array, without bytes of the first.
    bytes.clear();
    SetUp();
    // The total is handed in by the caller, so it has to agree with the two pages made here.
    Writer& w = start(2);
    w.newPage();
    const QStringList pages = pdfPages(finish());
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Fair · Job Work Order · Page 2 of 2")));
}

TEST_F(WriterTest, CellTailsAreSmallerAndCellsPairWithWidths)
{
    start();
    const Cell plainCell{QStringLiteral("First\nsecond\nthird"), true, std::nullopt, false};
    // Differs from plainCell in smallTail alone, so any difference in height comes from the lines
    // after the first.
    Cell tailCell = plainCell;
    tailCell.smallTail = true;
    const Cell oneLine{QStringLiteral("First"), true, std::nullopt, true};
    const auto heights = cellHeights({plainCell, tailCell, oneLine}, {200, 200, 200}, 9, 4, pdf.get());
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_LT(heights[1], heights[0]);
    // Without a second line smallTail has nothing to shrink, and the height equals that of a
    // default cell.
    EXPECT_EQ(cellHeights({Cell{QStringLiteral("First")}}, {200}, 9, 4, pdf.get())[0], heights[2]);
    // Cells and widths are paired up to the shorter list; extra entries on either side are
    // ignored.
    EXPECT_EQ(cellHeights({plainCell, tailCell}, {200}, 9, 4, pdf.get()).size(), 1u);
    EXPECT_EQ(cellHeights({plainCell}, {200, 100}, 9, 4, pdf.get()).size(), 1u);
    finish();
}

TEST(ZoneSwatch, FirstEqualZoneAndTheSeventhWraps)
{
    std::vector<WorkOrderPlan::Zone> zones(8);
    for (std::size_t i = 0; i < zones.size(); ++i)
        zones[i].name = QStringLiteral("Zone %1").arg(i + 1);
    // The last zone becomes a full copy of the second, so a lookup by equality has two candidates.
    zones[7] = zones[1];
    EXPECT_EQ(zoneSwatchColor(zones[6], zones), zonePalette()[0]);
    EXPECT_EQ(zoneSwatchColor(zones[7], zones), zonePalette()[1]);
    // A zone that is not in the list gets the first colour.
    EXPECT_EQ(zoneSwatchColor(WorkOrderPlan::Zone{}, zones), zonePalette()[0]);
}

} // namespace

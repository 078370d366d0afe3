// The overlays on the venue map: what each shows for its state, what its buttons run, and PNGs
// of each under screenshots/coverage-overlays/.

#include "coverage/ui/views/CoverageViewSupport.h"

#include "Orvane/coverage/ui/views/PlannerOverlayViews.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

// Builds each overlay straight on a plain dark widget, with no model or store behind it, hands it
// a state through its setter and reads back its labels, keys and geometry. Callbacks are replaced
// with counters or a list, so a click can be traced to the action it ran. The backdrop is the Qt
// parent of the overlays made with new and deletes them when the test ends. It stays hidden until
// shot() shows it, which is why earlier checks ask isVisibleTo() and not isVisible().
const QString kOverlayView = QStringLiteral("coverage-overlays");

// A dark stand-in for the map under the overlays.
std::unique_ptr<QWidget> mapBackdrop(QSize size)
{
    auto backdrop = std::make_unique<QWidget>();
    backdrop->resize(size);
    backdrop->setAutoFillBackground(true);
    // A copy is changed and handed back, since changing the copy alone would not touch the widget.
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0x24, 0x29, 0x26));
    backdrop->setPalette(palette);
    return backdrop;
}

TEST(PlannerOverlayViews, StatsStripShowsTheResultAndTheAmpWarning)
{
    auto backdrop = mapBackdrop({1000, 60});
    auto* stats = new CoverageStatsBar(backdrop.get());
    stats->resize(1000, 60);
    // Collects only the labels that would show, so a text left in a hidden label does not count.
    // It reads them afresh at each call.
    auto labels = [&] {
        QStringList texts;
        for (QLabel* label : stats->findChildren<QLabel*>())
            if (label->isVisibleTo(stats))
                texts << label->text();
        return texts;
    };
    // Before the first result the strip shows a dash in place of figures and no load at all.
    EXPECT_TRUE(labels().contains("–"));
    EXPECT_TRUE(labels().contains("0 / 60 W") == false);

    // The figures are chosen to test the wording: 0.72 becomes "72 %", 93.6 rounds up to "94 dB",
    // and 50 of 60 W is about 83 % of the amp's rating, enough to bring up the warning.
    CoverageResult result;
    result.streetClear = 0.72;
    result.streetLost = 0.08;
    result.loudestStreetDB = 93.6;
    result.loadW = 50;
    stats->setStats(result, 60, true);
    const QStringList shown = labels();
    for (const char* text : {"72 %", "8 %", "94 dB", "50 / 60 W", "Working out building shadows…"})
        EXPECT_TRUE(shown.contains(text)) << text;
    // The warning with the warning symbol's icon before it.
    const QStringList warning = shown.filter(QStringLiteral("Near the amp's rating"));
    // The size is checked first, so front() is never called on an empty list.
    ASSERT_EQ(warning.size(), 1);
    EXPECT_TRUE(warning.front().contains(QStringLiteral("<img")));
    EXPECT_TRUE(stats->findChild<QProgressBar*>()->isVisibleTo(stats));
    shot(*backdrop, kOverlayView, QStringLiteral("stats"));
    // The same result with the last argument false: only the waiting for shadows ends, and the
    // progress bar goes with it.
    stats->setStats(result, 60, false);
    EXPECT_FALSE(stats->findChild<QProgressBar*>()->isVisibleTo(stats));
}

// The bar only reports clicks: Finish and Cancel each run their own callback, and the state passed
// to setBar() decides what is shown and enabled.
TEST(PlannerOverlayViews, PlacingBarFinishWaitsForTwoPoints)
{
    int finished = 0, cancelled = 0;
    auto backdrop = mapBackdrop({760, 50});
    auto* bar = new PlacingBarView([&] { ++finished; }, [&] { ++cancelled; }, backdrop.get());
    bar->resize(760, 44);
    // One point does not make a run, so Finish is shown but disabled; the length label is there
    // already.
    bar->setBar({MapTool::wire, 1, true, 0, false});
    EXPECT_FALSE(bar->finishButton()->isEnabled());
    EXPECT_TRUE(bar->lengthLabel()->isVisibleTo(bar));
    // With three points Finish works, and the length is spoken in full words for screen readers.
    bar->setBar({MapTool::wire, 3, true, 1250, false});
    EXPECT_EQ(bar->lengthLabel()->accessibleName(), "Length 1250 feet");
    QTest::mouseClick(bar->finishButton(), Qt::LeftButton);
    EXPECT_EQ(finished, 1);
    shot(*backdrop, kOverlayView, QStringLiteral("placing-wire"));

    // A completed measurement has nothing to add to the map, so Finish goes away and the other key
    // reads "Done".
    bar->setBar({MapTool::measure, 3, false, 420, true});
    EXPECT_FALSE(bar->finishButton()->isVisibleTo(bar));
    EXPECT_EQ(bar->cancelButton()->text(), "Done");
    // "Done" still runs the cancel callback; only its text has changed.
    QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    shot(*backdrop, kOverlayView, QStringLiteral("placing-measured"));
}

TEST(PlannerOverlayViews, ToolbarNeedsASelectionToDuplicateOrDelete)
{
    std::vector<QString> ran;
    CanvasToolbarView::Actions actions;
    // Only the actions this test sets off are filled in.
    actions.undo = [&] { ran.push_back("undo"); };
    actions.duplicate = [&] { ran.push_back("duplicate"); };
    actions.setTool = [&](MapTool tool) { ran.push_back(tool == MapTool::measure ? "measure" : "other"); };
    auto backdrop = mapBackdrop({520, 44});
    auto* toolbar = new CanvasToolbarView(actions, backdrop.get());
    toolbar->resize(toolbar->sizeHint());
    using K = ToolbarItem::Kind;
    EXPECT_FALSE(toolbar->item(K::duplicate)->isEnabled());
    EXPECT_FALSE(toolbar->item(K::remove)->isEnabled());
    // Undo does not depend on the selection, unlike the two keys above.
    EXPECT_TRUE(toolbar->item(K::undo)->isEnabled());
    toolbar->setHasSelection(true);
    EXPECT_TRUE(toolbar->item(K::duplicate)->isEnabled());
    toolbar->item(K::undo)->click();
    toolbar->item(K::duplicate)->click();
    // Relies on measure being the last entry in the Add menu; another tool added after it would
    // record "other".
    toolbar->item(K::addMenu)->menu()->actions().last()->trigger();
    // Comparing the whole list checks the order and also that no click ran its action twice.
    EXPECT_EQ(ran, (std::vector<QString>{"undo", "duplicate", "measure"}));
    EXPECT_EQ(toolbar->item(K::redo)->accessibleName(), "Redo");
    shot(*backdrop, kOverlayView, QStringLiteral("toolbar"));
}

TEST(PlannerOverlayViews, HoverTipNoticeAndLegendOnAMap)
{
    auto backdrop = mapBackdrop({640, 400});
    auto* legend = new CoverageLegendView(backdrop.get());
    legend->setAmbient(71.9);
    legend->resize(legend->sizeHint());
    legend->move(10, 140);
    auto* notice = new MapNoticeView(backdrop.get());
    notice->setNotice(QStringLiteral("2 of the poles, the head-end or wire runs are outside this map."),
                      QStringLiteral("Grow Map to Fit"), [] {});
    notice->resize(notice->sizeHint());
    notice->move(10, 36);
    EXPECT_TRUE(notice->button()->isEnabled());
    auto* tip = new HoverTipView(backdrop.get());
    // With the usual offset of 12 points the tip would start at (642, 402), outside the 640 by 400
    // backdrop, so it has to be moved.
    tip->setTip(QStringLiteral("84 dB  (+12 vs crowd)  · mostly Z1-2  · street"), QPointF(630, 390));
    // Near the bottom-right corner the tip moves up and left to stay 4 points inside.
    EXPECT_EQ(tip->tipRect().right() + 1, 640 - 4);
    // QRect::bottom() is the last row inside the rectangle, one less than the true edge, hence the
    // + 1: the edge lies at 396.
    EXPECT_EQ(tip->tipRect().bottom() + 1, 400 - 4);
    shot(*backdrop, kOverlayView, QStringLiteral("tip-notice-legend"));

    // Without a text the tip hides, whatever point it is given.
    tip->setTip(std::nullopt, QPointF(10, 10));
    EXPECT_FALSE(tip->isVisible());
    // An empty action leaves the button disabled, so it serves to show progress instead.
    notice->setNotice(QStringLiteral("Making the map bigger"), QStringLiteral("Making the map bigger… 10 %"), {});
    EXPECT_FALSE(notice->button()->isEnabled());

    // A notice longer than two lines at its width ends its second line in "…"; a short one is
    // shown whole.
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    notice->setNotice(longText.trimmed(), std::nullopt, {});
    notice->resize(notice->sizeHint());
    const QString shown = notice->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), longText.size());
    // Lays the shown text out again with the notice's own font and width, to count its lines
    // without relying on the notice's own reckoning.
    QTextLayout layout(shown, notice->font());
    layout.beginLayout();
    int lines = 0;
    // Takes the second label in the notice as the one that holds the text, so its place among the
    // children matters.
    const int width = notice->findChildren<QLabel*>().at(1)->contentsRect().width();
    // Each line needs its width before the next is made, and createLine() gives an invalid line
    // once the text runs out, so only real lines are counted.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines)
        line.setLineWidth(width);
    layout.endLayout();
    EXPECT_EQ(lines, 2);
    shot(*backdrop, kOverlayView, QStringLiteral("long-notice"));
    // A text that fits comes back unchanged, with no "…" added.
    EXPECT_EQ(elidedToLines(QStringLiteral("Short"), notice->font(), 200, 2), QStringLiteral("Short"));
}

} // namespace

// The selectable list: its selection rules as a table, then the widget driven with the mouse and
// the keyboard offscreen, with screenshots.

#include "KitTestSupport.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/kit/SelectableRows.h"
#include "Orvane/ui/kit/SelectionRules.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

namespace orvane {
namespace {

// Identifiers run from r0 to r(n-1), so rows(3) gives r0, r1, r2. A row's number equals its index
// in the list, which the expected values throughout these tests rely on.
std::vector<RowId> rows(int n)
{
    std::vector<RowId> ids;
    for (int i = 0; i < n; ++i)
        ids.push_back(QStringLiteral("r%1").arg(i));
    return ids;
}

// The indices are not checked against a list, so a set can name a row that the list under test
// lacks, as ids({9}) does against four rows.
RowIdSet ids(std::initializer_list<int> indices)
{
    RowIdSet set;
    for (int i : indices)
        set.insert(QStringLiteral("r%1").arg(i));
    return set;
}

// Returns an optional so that it compares directly with a selection. It always holds a value,
// which is why the tests can write *id(n) without a check.
std::optional<RowId> id(int i)
{
    return QStringLiteral("r%1").arg(i);
}

// The first flag is Shift and the second is Ctrl; {true, true} in the table below means both are
// held.
constexpr SelectModifiers kPlain{false, false};
constexpr SelectModifiers kShift{true, false};
constexpr SelectModifiers kCtrl{false, true};

// Each case clicks one of the rows r0 to r7 from a given state and compares the whole state
// afterwards. In the second field an empty set and nullopt differ: the set means that `more` is
// bound but holds nothing, nullopt that there is no such binding, and a click must not turn one
// into the other.
TEST(SelectionRules, ClicksWithModifiers)
{
    const auto items = rows(8);
    const struct {
        const char* name;
        SelectionState before;
        int clicked;
        SelectModifiers mods;
        SelectionState after;
    } cases[] = {
        {"plain click replaces all", {id(1), ids({1, 3})}, 4, kPlain, {id(4), RowIdSet{}}},
        {"shift range keeps primary", {id(2), RowIdSet{}}, 5, kShift, {id(2), ids({2, 3, 4, 5})}},
        {"shift range backwards", {id(2), ids({2, 3, 4, 5})}, 0, kShift, {id(2), ids({0, 1, 2})}},
        {"shift with ctrl is a range", {id(2), RowIdSet{}}, 3, {true, true}, {id(2), ids({2, 3})}},
        {"shift without primary toggles", {std::nullopt, RowIdSet{}}, 4, kShift, {id(4), RowIdSet{}}},
        {"shift with gone primary toggles",
         {QStringLiteral("gone"), RowIdSet{}},
         4,
         kShift,
         {QStringLiteral("gone"), ids({4})}},
        {"ctrl on the only row clears", {id(3), RowIdSet{}}, 3, kCtrl, {std::nullopt, RowIdSet{}}},
        {"ctrl on unselected adds", {id(3), ids({5})}, 6, kCtrl, {id(3), ids({5, 6})}},
        {"ctrl on primary passes it on", {id(3), ids({5})}, 3, kCtrl, {id(5), RowIdSet{}}},
        {"ctrl on a more row removes it", {id(3), ids({3, 5})}, 5, kCtrl, {id(3), RowIdSet{}}},
        {"ctrl without primary makes it", {std::nullopt, ids({1})}, 6, kCtrl, {id(6), ids({1})}},
        {"no more binding: ctrl is plain", {id(3), std::nullopt}, 5, kCtrl, {id(5), std::nullopt}},
        {"no more binding: shift is plain", {id(3), std::nullopt}, 5, kShift, {id(5), std::nullopt}},
    };
    for (const auto& c : cases) {
        SelectionState state = c.before;
        // selectRow returns the change and leaves the state alone until applyTo. With r2 primary
        // and r2 to r5 in `more`, Shift on r0 measures the range from the primary again, so r3 to
        // r5 drop out and r0 to r2 remain. With r3 primary and r5 in `more`, Ctrl on r3 promotes
        // r5 and takes it out of `more`, leaving that set empty.
        selectRow(state, items, *id(c.clicked), c.mods).applyTo(state);
        EXPECT_EQ(state.selection, c.after.selection) << c.name;
        EXPECT_EQ(state.more, c.after.more) << c.name;
    }
    // A Shift range writes `more` only: the primary binding is not touched.
    EXPECT_FALSE(selectRow({id(2), RowIdSet{}}, items, *id(5), kShift).selection.has_value());
}

// Moves stop at both ends instead of wrapping round. A missing or vanished primary counts as being
// outside the list, so down enters at the first row and up at the last.
TEST(SelectionRules, ArrowsAndSelectAll)
{
    const auto items = rows(4);
    const struct {
        const char* name;
        SelectionState before;
        int delta;
        std::optional<RowId> after;
    } moves[] = {
        {"down from none: first", {std::nullopt, ids({2})}, 1, id(0)},
        {"up from none: last", {std::nullopt, RowIdSet{}}, -1, id(3)},
        {"down on the last stays", {id(3), ids({1, 3})}, 1, id(3)},
        {"up on the first stays", {id(0), std::nullopt}, -1, id(0)},
        {"down from a gone row: first", {QStringLiteral("gone"), RowIdSet{}}, 1, id(0)},
        {"up moves one", {id(2), RowIdSet{}}, -1, id(1)},
    };
    for (const auto& m : moves) {
        SelectionState state = m.before;
        const MoveResult result = moveSelection(state, items, m.delta);
        result.change.applyTo(state);
        EXPECT_EQ(state.selection, m.after) << m.name;
        // The case without a `more` binding skips both checks, so its scroll target is not
        // compared.
        if (state.more) {
            EXPECT_TRUE(state.more->empty()) << m.name; // a move always empties `more`
            // The scroll target is the index of the row landed on, even when the selection did not
            // change: down on r3 of four rows still asks for index 3.
            EXPECT_EQ(result.scrollTo, indexOfRow(items, *m.after)) << m.name;
        }
    }
    // In an empty list there is no row to land on, so the change equals a default one and applying
    // it writes nothing.
    EXPECT_EQ(moveSelection({std::nullopt, RowIdSet{}}, {}, 1).change, SelectionChange{});

    // Without a `more` binding there is nowhere to put several rows, so no change comes back at
    // all. The calls below may dereference the result because their states do have the set.
    EXPECT_EQ(selectAllRows({std::nullopt, std::nullopt}, items), std::nullopt);
    SelectionState all{std::nullopt, RowIdSet{}};
    // With no primary, select all also makes the first row primary; an existing primary, r2 in the
    // next case, is kept.
    selectAllRows(all, items)->applyTo(all);
    EXPECT_EQ(all.selection, id(0));
    EXPECT_EQ(all.more, ids({0, 1, 2, 3}));
    SelectionState keep{id(2), RowIdSet{}};
    selectAllRows(keep, items)->applyTo(keep);
    EXPECT_EQ(keep.selection, id(2));
    // Select all on an empty list replaces the set with an empty one, so the stale r9 goes and no
    // primary appears.
    SelectionState none{std::nullopt, ids({9})};
    selectAllRows(none, {})->applyTo(none);
    EXPECT_EQ(none.selection, std::nullopt);
    EXPECT_EQ(none.more, RowIdSet{});
}

// A list of n rows over bindings the test owns, recording what the callbacks received.
struct ListFixture {
    std::vector<RowId> items;
    std::optional<RowId> selection;
    // A plain set, not an optional: whether the list knows about it depends on withMore below.
    // Unbound, it keeps whatever the test put there.
    RowIdSet more;
    std::vector<RowId> activated;
    std::vector<RowIdSet> deleted;
    std::vector<RowId> duplicated;
    // Counts each call of the row factory, so it shows how many rows were built in total and not
    // how many exist now.
    int rowsBuilt = 0;
    FakeClock clock;
    FakeExecutor executor{clock};
    // Declared last because members are destroyed in reverse order: the list goes first, while the
    // executor and the members its callbacks write to still exist. Those callbacks hold the
    // fixture's address, so a fixture must stay where it was constructed.
    std::unique_ptr<SelectableRows> list;

    ListFixture(int n, bool withMore, std::optional<RowId> initialScroll = std::nullopt) : items(rows(n))
    {
        SelectableRowsSpec spec;
        spec.items = items;
        spec.selection = Binding<std::optional<RowId>>::to(selection);
        spec.onActivate = [this](const RowId& r) { activated.push_back(r); };
        spec.initialScrollID = initialScroll;
        // Leaving the binding out is what makes a single-selection list.
        if (withMore)
            spec.more = Binding<RowIdSet>::to(more);
        spec.onDelete = [this](const RowIdSet& s) { deleted.push_back(s); };
        spec.onDuplicate = [this](const RowId& r) { duplicated.push_back(r); };
        spec.header = [] { return new QLabel(QStringLiteral("Announcements")); };
        spec.row = [this](const RowId& r) {
            ++rowsBuilt;
            return new QLabel(QStringLiteral("Row ") + r);
        };
        // The scroll arithmetic in the last test and the click point at height 15, the middle of a
        // row, both depend on this value.
        spec.rowHeight = 30;
        // The spec is moved from here, so it must be complete by now. Delayed work goes to the
        // fake executor and waits until a test advances it.
        list = std::make_unique<SelectableRows>(std::move(spec), &executor);
        list->resize(360, 300);
        list->show();
        // Lets the pending show and layout events run, so that rows have been built and placed
        // before a test clicks them.
        QApplication::processEvents();
    }

    QWidget* row(std::size_t i) const { return list->rowWidget(i); }
    void click(std::size_t i, Qt::KeyboardModifiers mods = {})
    {
        // A row outside the built range has no widget to click. A failed ASSERT leaves just this
        // helper; the calling test carries on with its next line.
        ASSERT_NE(row(i), nullptr) << "row " << i << " is not built";
        QTest::mouseClick(row(i), Qt::LeftButton, mods, QPoint(40, 15));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(list.get(), k, mods); }
    // A screenshot with every highlight transition run to its end (no waiting on the clock).
    QImage shot(const QString& name)
    {
        for (QVariantAnimation* animation : list->findChildren<QVariantAnimation*>())
            if (animation->state() == QAbstractAnimation::Running)
                animation->setCurrentTime(animation->duration());
        return kittest::saveShot(*list, "SelectableRows", name);
    }
};

class SelectableRowsWidget : public kittest::KitWidgetTest { };

TEST_F(SelectableRowsWidget, MouseSelectionWritesTheBindings)
{
    ListFixture f(40, true);
    f.click(2);
    EXPECT_EQ(f.selection, id(2));
    EXPECT_TRUE(f.list->hasFocus());
    // The range runs from the primary to the clicked row with both ends included, so r2 is in
    // `more` as well as being the primary.
    f.click(5, Qt::ShiftModifier);
    EXPECT_EQ(f.selection, id(2));
    EXPECT_EQ(f.more, ids({2, 3, 4, 5}));
    const QImage range = f.shot("shift-range");
    // Settled, selected rows carry the accent fill and unselected ones do not.
    const auto fillAt = [&](std::size_t i) {
        // Samples a point 30 pixels from the right edge at mid-height, clear of the short label
        // text. The position is mapped to the list because the screenshot covers the whole list.
        // The row is looked up now but the image was taken earlier, so nothing may scroll in
        // between.
        const QPoint inRow = f.row(i)->mapTo(f.list.get(), QPoint(f.row(i)->width() - 30, 15));
        return range.pixel(inRow);
    };
    EXPECT_EQ(fillAt(3), fillAt(4));
    EXPECT_NE(fillAt(3), fillAt(6));
    // Ctrl on r7 adds it and drops the primary r2 from the set: {2, 3, 4, 5} becomes {3, 4, 5, 7}.
    f.click(7, Qt::ControlModifier);
    EXPECT_EQ(f.selection, id(2)); // the primary leaves `more` and stays primary
    EXPECT_EQ(f.more, ids({3, 4, 5, 7}));
    // A new range replaces the set instead of adding to it, so r7 goes along with r3 to r5.
    f.click(0, Qt::ShiftModifier);
    EXPECT_EQ(f.more, ids({0, 1, 2}));

    // A double click with Ctrl held selects the row alone, then activates it.
    QTest::mouseDClick(f.row(4), Qt::LeftButton, Qt::ControlModifier, QPoint(40, 15));
    EXPECT_EQ(f.selection, id(4));
    EXPECT_TRUE(f.more.empty());
    // Exactly one entry also shows that none of the single clicks before it activated a row.
    EXPECT_EQ(f.activated, std::vector<RowId>{*id(4)});

    // Only the visible rows are built: 300 points of list show about 8 of the 40.
    EXPECT_LT(f.list->builtRows().size(), 12u);
    EXPECT_LT(f.rowsBuilt, 40);
    f.shot("single");
}

TEST_F(SelectableRowsWidget, KeysMoveActivateDeleteDuplicateAndSelectAll)
{
    ListFixture f(40, true);
    f.list->setFocus();
    f.key(Qt::Key_Up); // nothing selected: the last row, scrolled into view
    EXPECT_EQ(f.selection, id(39));
    EXPECT_NE(f.row(39), nullptr);
    EXPECT_GT(f.list->scrollArea()->verticalScrollBar()->value(), 0);
    f.key(Qt::Key_Down); // stays on the last row
    EXPECT_EQ(f.selection, id(39));
    f.key(Qt::Key_Space);
    EXPECT_EQ(f.activated, std::vector<RowId>{*id(39)});
    f.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(f.duplicated, std::vector<RowId>{*id(39)});
    // Plain letters must do nothing, so the counts checked below stay as they were after Ctrl+D.
    f.key(Qt::Key_D); // without Ctrl: ignored
    f.key(Qt::Key_A);
    EXPECT_EQ(f.duplicated.size(), 1u);
    EXPECT_TRUE(f.more.empty());

    f.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.more.size(), 40u);
    f.shot("select-all");
    f.key(Qt::Key_Backspace);
    ASSERT_EQ(f.deleted.size(), 1u);
    // r39 is both the primary and a member of `more`, yet it is passed once: 40 identifiers, not
    // 41.
    EXPECT_EQ(f.deleted[0].size(), 40u);
    // The callback merely records the request and the rows stay, so the same selection can be
    // deleted a second time.
    f.key(Qt::Key_Delete); // forward delete too
    EXPECT_EQ(f.deleted.size(), 2u);

    // Records gone from the list: Delete still passes their identifiers, Space and Ctrl+D ignore them.
    f.list->setItems(rows(3));
    // The test writes the bound variables directly, and the list takes notice on refresh(). Delete
    // then passes the union of `more` {38} and the primary 39, although neither is among the three
    // rows left.
    f.selection = id(39);
    f.more = ids({38});
    f.list->refresh();
    f.key(Qt::Key_Delete);
    EXPECT_EQ(f.deleted.back(), ids({38, 39}));
    f.key(Qt::Key_Space);
    f.key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(f.activated.size(), 1u);
    EXPECT_EQ(f.duplicated.size(), 1u);
}

TEST_F(SelectableRowsWidget, SingleSelectionListAndEmptyList)
{
    ListFixture single(5, false);
    single.click(1);
    // Leaves r3 alone selected instead of adding it to r1.
    single.click(3, Qt::ControlModifier); // a plain click without `more`
    EXPECT_EQ(single.selection, id(3));
    single.list->setFocus();
    single.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(single.more.empty());
    single.key(Qt::Key_Delete);
    ASSERT_EQ(single.deleted.size(), 1u);
    // With no `more` binding, Delete passes a set that holds just the primary.
    EXPECT_EQ(single.deleted[0], ids({3}));

    ListFixture empty(0, true);
    empty.list->setFocus();
    // Built by hand instead of through key(), so that the accepted flag can be read afterwards. A
    // Qt event starts out accepted, so the false result for Space below means that the list
    // ignored it.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(empty.list.get(), &down);
    EXPECT_TRUE(down.isAccepted()); // consumed, changes nothing
    EXPECT_EQ(empty.selection, std::nullopt);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(empty.list.get(), &space);
    EXPECT_FALSE(space.isAccepted()); // nothing to activate: left to the window
    // A leftover r7 from outside shows that Ctrl+A clears the set of an empty list and does not
    // invent a primary.
    empty.more = ids({7});
    empty.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(empty.more.empty());
    EXPECT_EQ(empty.selection, std::nullopt);
    EXPECT_TRUE(empty.list->builtRows().empty());
    empty.shot("empty");
}

TEST_F(SelectableRowsWidget, InitialScrollCentresTheRowAfterAMoment)
{
    ListFixture f(100, true, id(60));
    QScrollBar* bar = f.list->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);
    // The scroll is due after 100 ms on the fake clock: nothing moves at 99, and the next
    // millisecond triggers it.
    f.executor.advance(Milliseconds(99));
    EXPECT_EQ(bar->value(), 0);
    f.executor.advance(Milliseconds(1));
    const int viewportHeight = f.list->scrollArea()->viewport()->height();
    // The middle of r60 lies 60 * 30 + 15 = 1815 below the top of the content. Subtracting half
    // the viewport puts it in the centre; a viewport 270 high would give 1815 - 135 = 1680.
    EXPECT_EQ(bar->value(), 60 * 30 + 15 - viewportHeight / 2);
    ASSERT_NE(f.row(60), nullptr);
    EXPECT_EQ(f.row(60)->geometry().top() + 15, viewportHeight / 2);
    // Clicks and changes of the bindings from outside leave the scroll position alone.
    f.click(60);
    // r2 lies far above the visible part, so a refresh that scrolled to the selection would show
    // up in the bar's value.
    f.selection = id(2);
    f.list->refresh();
    EXPECT_EQ(bar->value(), 60 * 30 + 15 - viewportHeight / 2);
    f.shot("initial-scroll");
}

} // namespace
} // namespace orvane

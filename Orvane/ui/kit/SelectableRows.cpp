/*
 * Shows a long list by building widgets for just the rows in view. SelectableRows owns the spec
 * and handles keys; its viewport reads that same spec by reference and creates, places and deletes
 * the row frames as the scroll bar moves. A click travels from a row frame to the list, through
 * the selection rules, into the caller's bindings, and back to the frames through
 * refreshSelection. Since the bindings hold the selection, a change made to them elsewhere shows
 * after refresh(), and new records must come in through setItems.
 */
#include "Orvane/ui/kit/SelectableRows.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsoleWell.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace orvane {

// ---- RowHighlight ---------------------------------------------------------------------------

const QColor& RowHighlight::selectedFill()
{
    // Worked out at the first call, so the QApplication must exist by then, and a later palette
    // change is not picked up.
    static const QColor c = [] {
        QColor accent = QApplication::palette().color(QPalette::Highlight);
        accent.setAlphaF(0.16f);
        return accent;
    }();
    return c;
}

const QColor& RowHighlight::hoverFill()
{
    static const QColor c = [] {
        QColor primary = QApplication::palette().color(QPalette::WindowText);
        primary.setAlphaF(0.045f);
        return primary;
    }();
    return c;
}

void RowHighlight::paint(QPainter& p, const QRectF& rowRect, double selectedLevel, double hoverLevel) const
{
    // selectedLevel runs towards `selected`, hoverLevel towards `hovering`; settled, the fill is the
    // accent when selected, else the hover fill when hovering, else nothing.
    const double accent = selectedLevel;
    // The hover fill gives way as the accent comes in: with full hover and the accent at 0.25,
    // hover is painted at 0.75, and a fully selected row shows none.
    const double hover = hoverLevel * (1 - accent);
    if (accent <= 0 && hover <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath shape = roundedRectPath(rowRect.adjusted(0, 2, 0, -2), 8);
    if (hover > 0)
        p.fillPath(shape, withOpacity(hoverFill(), hover));
    if (accent > 0)
        p.fillPath(shape, withOpacity(selectedFill(), accent));
    p.restore();
}

// ---- one row ----------------------------------------------------------------------------------

namespace {

QColor dividerColor(const QWidget& widget)
{
    QColor divider = widget.palette().color(QPalette::WindowText);
    divider.setAlphaF(0.12f);
    return divider;
}

// The system divider: a hairline in the text colour at low opacity.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), dividerColor(*this));
    }
};

// One built row: it holds the caller's content widget, paints its highlight and divider, and
// reports clicks to the list by id. It never changes its own selected flag on a click; that comes
// back through setSelected once the bindings are written.
class RowFrame : public QWidget {
public:
    RowFrame(SelectableRows* list, RowId id, QWidget* content, QWidget* parent)
        : QWidget(parent), list_(list), id_(std::move(id))
    {
        setAttribute(Qt::WA_Hover);
        auto* layout = new QVBoxLayout(this);
        // 4 is the inset of the highlight and 12 the space inside it; the divider in paintEvent
        // starts at the same 16.
        layout->setContentsMargins(4 + 12, 0, 4 + 12, 0);
        if (content)
            layout->addWidget(content);
        setUpTransition(selectedLevel_, 180);
        setUpTransition(hoverLevel_, 150);
    }
    // A row built already selected shows it at once; later changes ease in.
    void setSelected(bool selected, bool animated = true)
    {
        // An unchanged flag leaves a running transition alone. The call without animation always
        // goes on, so that the level is settled too.
        if (highlight_.selected == selected && animated)
            return;
        highlight_.selected = selected;
        moveTo(selectedLevel_, selected ? 1 : 0, animated);
    }
    const RowHighlight& highlight() const { return highlight_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        highlight_.paint(p, QRectF(rect()).adjusted(4, 0, -4, 0), selectedLevel_.value, hoverLevel_.value);
        // Follows the flag and not the eased level, so the line goes at once when the row is
        // selected.
        if (!highlight_.selected)
            p.fillRect(QRectF(16, height() - 1, width() - 32, 1), dividerColor(*this));
    }
    void enterEvent(QEnterEvent*) override
    {
        highlight_.hovering = true;
        moveTo(hoverLevel_, 1, true);
    }
    void leaveEvent(QEvent*) override
    {
        highlight_.hovering = false;
        moveTo(hoverLevel_, 0, true);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            list_->clickRow(id_, event->modifiers());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            list_->doubleClickRow(id_);
    }

private:
    // The level as painted now and the animation that drives it. The animation is a child of the
    // row and is deleted with it.
    struct Level {
        double value = 0;
        QVariantAnimation* animation = nullptr;
    };
    void setUpTransition(Level& level, int milliseconds)
    {
        level.animation = new QVariantAnimation(this);
        level.animation->setDuration(milliseconds);
        level.animation->setEasingCurve(QEasingCurve::OutCubic);
        // The level is captured by reference, so it must be a member of this row and not a local.
        connect(level.animation, &QVariantAnimation::valueChanged, this, [this, &level](const QVariant& v) {
            level.value = v.toDouble();
            update();
        });
    }
    void moveTo(Level& level, double target, bool animated)
    {
        // Stopped first, so that an older run cannot overwrite the value set below.
        level.animation->stop();
        // A row that is not visible jumps straight to the target, as there is nobody to see it
        // ease.
        if (!animated || !isVisible()) {
            level.value = target;
            update();
            return;
        }
        // Starts from the level now on screen: a pointer that leaves when hover has reached 0.4
        // fades from 0.4 to 0, without a jump to 1.
        level.animation->setStartValue(level.value);
        level.animation->setEndValue(target);
        level.animation->start();
    }

    SelectableRows* list_;
    RowId id_;
    RowHighlight highlight_;
    Level selectedLevel_;
    Level hoverLevel_;
};

} // namespace

// ---- the scrolling column -----------------------------------------------------------------------

class SelectableRowsViewport : public QAbstractScrollArea {
public:
    // Keeps a reference to the list's spec, so new items are seen without a copy. After they
    // change, rebuild() must run before anything else here, because the frames are keyed by
    // position.
    SelectableRowsViewport(SelectableRows* list, const SelectableRowsSpec& spec) : list_(list), spec_(spec)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(); });
    }

    // Deletes all frames, since a position may now stand for another record. The range is set
    // before the layout because it can clamp the scroll offset that the layout reads.
    void rebuild()
    {
        for (auto& [index, frame] : frames_)
            delete frame;
        frames_.clear();
        updateRange();
        layoutRows();
    }

    void refreshSelection()
    {
        const SelectionState state = list_->selectionState();
        // The cast holds because layoutRows puts nothing but RowFrame objects into the map. Rows
        // out of view need no update: they read the selection when they are built.
        for (auto& [index, frame] : frames_)
            static_cast<RowFrame*>(frame)->setSelected(isSelected(state, spec_.items[index]));
    }

    // The least movement that shows the row.
    void ensureRowVisible(std::size_t index)
    {
        // With rows of 36 in a viewport 100 high at offset 0, row 3 spans 108 to 144, so the bar
        // moves to 44 and the row ends at the lower edge. A row already in full view moves
        // nothing.
        const int top = int(index) * spec_.rowHeight;
        QScrollBar* bar = verticalScrollBar();
        if (top < bar->value())
            bar->setValue(top);
        else if (top + spec_.rowHeight > bar->value() + viewport()->height())
            bar->setValue(top + spec_.rowHeight - viewport()->height());
    }

    void centreRow(std::size_t index)
    {
        // Row 10 at height 36 has its middle at 378; in a viewport 100 high the bar goes to 328.
        // Near either end the scroll bar clamps the value to its range.
        const int middle = int(index) * spec_.rowHeight + spec_.rowHeight / 2;
        verticalScrollBar()->setValue(middle - viewport()->height() / 2);
    }

    std::vector<std::size_t> built() const
    {
        std::vector<std::size_t> rows;
        for (const auto& [index, frame] : frames_)
            rows.push_back(index);
        return rows;
    }

    QWidget* frameAt(std::size_t index) const
    {
        const auto it = frames_.find(index);
        return it == frames_.end() ? nullptr : it->second;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        updateRange();
        layoutRows();
    }
    bool viewportEvent(QEvent* event) override
    {
        // The viewport paints nothing of its own: the well shows through.
        if (event->type() == QEvent::Paint)
            return true;
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    void updateRange()
    {
        const int content = int(spec_.items.size()) * spec_.rowHeight;
        // Ten rows of 36 in a viewport 100 high give 0 to 260; content that fits gives 0 to 0.
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(spec_.rowHeight / 2 + 1);
    }

    // Brings the frames in line with the scroll offset: drops those out of view, builds the
    // missing ones and moves them all into place. Running it again without a change does no harm,
    // so the scroll, resize and rebuild paths can each call it.
    void layoutRows()
    {
        const int offset = verticalScrollBar()->value();
        const int h = spec_.rowHeight;
        const std::size_t count = spec_.items.size();
        // At offset 50, with rows of 36 and a viewport 100 high, first is 50 / 36 = 1 and last is
        // 149 / 36 = 4. The -1 leaves out a row that starts exactly at the lower edge. The row
        // height must be above zero, as it divides here.
        std::size_t first = std::size_t(std::max(0, offset / h));
        std::size_t last = std::size_t(std::max(0, (offset + viewport()->height() - 1) / h));
        if (count == 0 || viewport()->height() <= 0) {
            // An empty range, with first above last: the loop below then deletes every frame and
            // none is built.
            first = 1;
            last = 0;
        }
        last = std::min(last, count == 0 ? 0 : count - 1);
        for (auto it = frames_.begin(); it != frames_.end();) {
            if (it->first < first || it->first > last) {
                // Deleting the frame deletes the caller's content with it, so anything kept in
                // that content is lost once the row scrolls away.
                delete it->second;
                it = frames_.erase(it);
            } else {
                ++it;
            }
        }
        // Read once for the whole pass instead of once per new row.
        const SelectionState state = list_->selectionState();
        for (std::size_t i = first; i <= last && i < count; ++i) {
            QWidget*& frame = frames_[i];
            if (!frame) {
                const RowId& id = spec_.items[i];
                auto* row = new RowFrame(list_, id, spec_.row ? spec_.row(id) : nullptr, viewport());
                // Set without animation, so that a selected row scrolling into view does not fade
                // in.
                row->setSelected(isSelected(state, id), false);
                row->show();
                frame = row;
            }
            // Done for kept rows too, since their place depends on the offset and their width on
            // the viewport.
            frame->setGeometry(0, int(i) * h - offset, viewport()->width(), h);
        }
    }

    SelectableRows* list_;
    const SelectableRowsSpec& spec_;
    std::map<std::size_t, QWidget*> frames_;
};

// ---- the list -------------------------------------------------------------------------------------

SelectableRows::SelectableRows(SelectableRowsSpec spec, MainExecutor* executor, QWidget* parent)
    : QWidget(parent), spec_(std::move(spec)), executor_(executor)
{
    // An executor passed in must outlive the list, because the destructor may cancel on it.
    if (!executor_) {
        ownExecutor_ = std::make_unique<QtMainExecutor>();
        executor_ = ownExecutor_.get();
    }
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* headerBox = new QWidget;
    auto* headerLayout = new QVBoxLayout(headerBox);
    // The rows below sit beside an always-shown scroll bar: the header keeps the same width so its
    // columns line up with the row cells.
    headerLayout->setContentsMargins(16, 8, 16 + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 8);
    if (spec_.header) {
        if (QWidget* header = spec_.header())
            headerLayout->addWidget(header);
    }
    stack->addWidget(headerBox);
    stack->addWidget(new Divider);
    // The viewport keeps a reference to the spec_ member, not to the constructor's argument, which
    // has been moved from.
    viewport_ = new SelectableRowsViewport(this, spec_);
    stack->addWidget(noTopScrollEdgeEffect(viewport_), 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 8, 20, 20);
    outer->addWidget(consoleWellBranch(column, 16));
    viewport_->rebuild();
}

SelectableRows::~SelectableRows()
{
    // The delayed call captures this, so it must not run after the list is gone.
    if (pendingScroll_)
        executor_->cancel(*pendingScroll_);
}

void SelectableRows::setItems(std::vector<RowId> items)
{
    // The bindings are left alone, so they may still name a record that is no longer in the list.
    spec_.items = std::move(items);
    viewport_->rebuild();
}

void SelectableRows::refresh()
{
    viewport_->refreshSelection();
}

SelectionState SelectableRows::selectionState() const
{
    SelectionState state;
    state.selection = spec_.selection.get();
    // Left empty when the caller gave no such binding; the rules take that as single selection.
    if (spec_.more)
        state.more = spec_.more->get();
    return state;
}

std::vector<std::size_t> SelectableRows::builtRows() const
{
    return viewport_->built();
}

QWidget* SelectableRows::rowWidget(std::size_t index) const
{
    return viewport_->frameAt(index);
}

QAbstractScrollArea* SelectableRows::scrollArea() const
{
    return viewport_;
}

void SelectableRows::apply(const SelectionChange& change)
{
    // Two layers of optional: an empty outer one leaves the selection as it is, an empty inner one
    // clears it. Both bindings are written before the refresh, which reads them again.
    if (change.selection)
        spec_.selection.set(*change.selection);
    if (change.more && spec_.more)
        spec_.more->set(*change.more);
    viewport_->refreshSelection();
}

void SelectableRows::clickRow(const RowId& id, Qt::KeyboardModifiers modifiers)
{
    const SelectModifiers mods{modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier)};
    apply(selectRow(selectionState(), spec_.items, id, mods));
    // The rows and the viewport take no focus, so the list takes it here and the keys that follow
    // reach it.
    setFocus(Qt::MouseFocusReason);
}

void SelectableRows::doubleClickRow(const RowId& id)
{
    // Selects without modifiers, so a double click ends with this row alone selected, even with
    // Ctrl or Shift held.
    apply(selectRow(selectionState(), spec_.items, id, {}));
    if (spec_.onActivate)
        spec_.onActivate(id);
}

// The selected record if it is still among the items. Space and Ctrl+D go through this, so they do
// not act on a record that has left the list.
std::optional<RowId> SelectableRows::primaryInItems() const
{
    const auto selection = spec_.selection.get();
    if (selection && indexOfRow(spec_.items, *selection))
        return selection;
    return std::nullopt;
}

// Returns whether the list takes the key. With dryRun it gives the same answer without acting, so
// each branch must test its conditions before it looks at dryRun.
bool SelectableRows::handleKey(QKeyEvent* event, bool dryRun)
{
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        if (!dryRun) {
            const MoveResult move = moveSelection(selectionState(), spec_.items, key == Qt::Key_Down ? 1 : -1);
            apply(move.change);
            // Scrolls after the change is applied, and only as far as needed to show the new row.
            if (move.scrollTo)
                viewport_->ensureRowVisible(*move.scrollTo);
        }
        return true; // always consumed
    }
    if (key == Qt::Key_D && command) {
        const auto primary = primaryInItems();
        if (!spec_.onDuplicate || !primary)
            return false;
        if (!dryRun)
            spec_.onDuplicate(*primary);
        return true;
    }
    if (key == Qt::Key_A && command) {
        // Gives nothing when the list allows one selected row, and the key is then left to others.
        const auto change = selectAllRows(selectionState(), spec_.items);
        if (!change)
            return false;
        if (!dryRun)
            apply(*change);
        return true;
    }
    const QString text = event->text();
    // Besides the two key codes, an event whose text is one of these three single characters
    // counts as delete.
    const bool deleteKey = key == Qt::Key_Backspace || key == Qt::Key_Delete ||
        (text.size() == 1 && (text[0] == QChar(0x7F) || text[0] == QChar(0x08) || text[0] == QChar(0xF728)));
    if (deleteKey) {
        // Auto-repeat is refused, so holding the key down deletes once and does not run on through
        // the list.
        if (event->isAutoRepeat() || !spec_.onDelete)
            return false;
        const RowIdSet ids = selectedIDs(selectionState());
        if (ids.empty())
            return false;
        if (!dryRun)
            spec_.onDelete(ids);
        return true;
    }
    if (key == Qt::Key_Space) {
        const auto primary = primaryInItems();
        if (!primary)
            return false;
        // The key is taken whenever there is a primary record, even without an onActivate
        // callback.
        if (!dryRun && spec_.onActivate)
            spec_.onActivate(*primary);
        return true;
    }
    return false;
}

void SelectableRows::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event, false))
        event->accept();
    else
        event->ignore();
}

bool SelectableRows::event(QEvent* event)
{
    // Keys the list will handle are taken before the window's shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key, true)) {
            // Accepting the override makes Qt send the key as an ordinary press, and keyPressEvent
            // then does the work.
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void SelectableRows::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!spec_.initialScrollID)
        return;
    // Showing the list again restarts the wait, so that at most one scroll is pending.
    if (pendingScroll_)
        executor_->cancel(*pendingScroll_);
    pendingScroll_ = executor_->postDelayed(Milliseconds(100), [this] {
        // Forgotten first, as a call that has run must not be cancelled later.
        pendingScroll_.reset();
        if (!spec_.initialScrollID)
            return;
        // Looked up when the delay ends, so items set meanwhile count; an id not found scrolls
        // nothing.
        if (const auto index = indexOfRow(spec_.items, *spec_.initialScrollID))
            viewport_->centreRow(*index);
    });
}

} // namespace orvane

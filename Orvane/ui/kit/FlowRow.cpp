/*
 * Lays widgets out from left to right and wraps them into rows, like words in a paragraph.
 * flowRows alone decides the breaks; the size and the placements are both derived from it, so the
 * height a layout asks for matches the rows it later fills, given the same width and item sizes.
 * FlowRow adapts this to Qt: it measures its items, passes plain sizes to these functions and
 * rounds the results to whole pixels. Sizes, places and items are matched by index throughout.
 */
#include "Orvane/ui/kit/FlowRow.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

std::vector<std::vector<std::size_t>> flowRows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing)
{
    // Starting with one empty row keeps rows.back() valid and lets flowRowSize subtract 1 from the
    // row count even when there are no items.
    std::vector<std::vector<std::size_t>> rows(1);
    double x = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double w = sizes[i].width();
        // An item wider than maxWidth gets a row to itself, since an empty row takes whatever
        // comes. With widths of 40, a spacing of 10 and a maximum of 100, two items reach 90 and
        // the third, at 140, starts a new row.
        if (!rows.back().empty() && x + spacing + w > maxWidth) {
            rows.emplace_back();
            x = 0;
        }
        if (!rows.back().empty())
            x += spacing;
        rows.back().push_back(i);
        x += w;
    }
    return rows;
}

namespace {
double rowHeight(const std::vector<QSizeF>& sizes, const std::vector<std::size_t>& row)
{
    double h = 0;
    for (std::size_t i : row)
        h = std::max(h, sizes[i].height());
    return h;
}
} // namespace

QSizeF flowRowSize(const std::vector<QSizeF>& sizes, std::optional<double> proposedWidth, double spacing,
                   double rowSpacing)
{
    // Without a proposed width nothing exceeds the limit, so everything stays in one row.
    const double maxWidth = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    const auto rows = flowRows(sizes, maxWidth, spacing);
    double widest = 0;
    double height = 0;
    for (const auto& row : rows) {
        double width = 0;
        for (std::size_t i : row)
            width += sizes[i].width();
        // Guards the unsigned size() - 1, which would wrap round for the empty row of an empty
        // list.
        if (!row.empty())
            width += spacing * double(row.size() - 1);
        widest = std::max(widest, width);
        height += rowHeight(sizes, row);
    }
    height += rowSpacing * double(rows.size() - 1);
    const double width = proposedWidth ? std::min(*proposedWidth, widest) : widest;
    return {width, height};
}

std::vector<QPointF> flowRowPlacements(const std::vector<QSizeF>& sizes, const QRectF& bounds, double spacing,
                                       double rowSpacing)
{
    std::vector<QPointF> places(sizes.size());
    double y = bounds.top();
    for (const auto& row : flowRows(sizes, bounds.width(), spacing)) {
        const double h = rowHeight(sizes, row);
        double x = bounds.left();
        for (std::size_t i : row) {
            // Centres the item in its row: one 20 high in a row of 30 starts 5 down.
            places[i] = QPointF(x, y + (h - sizes[i].height()) / 2);
            x += sizes[i].width() + spacing;
        }
        y += h + rowSpacing;
    }
    return places;
}

FlowRow::FlowRow(double spacing, double rowSpacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing), rowSpacing_(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow()
{
    // The layout owns its items, and takeAt returns null once none are left, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowRow::count() const
{
    return int(items_.size());
}

QLayoutItem* FlowRow::itemAt(int index) const
{
    // Qt walks a layout by index until it gets null, so an index past the end must not reach the
    // list.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowRow::expandingDirections() const
{
    return {};
}

bool FlowRow::hasHeightForWidth() const
{
    return true;
}

std::vector<QSizeF> FlowRow::measure() const
{
    std::vector<QSizeF> sizes;
    sizes.reserve(std::size_t(items_.size()));
    // An empty item, such as a hidden widget, counts as 0 by 0 but is not skipped, because
    // setGeometry pairs sizes with items_ by index.
    for (QLayoutItem* item : items_)
        sizes.emplace_back(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowRow::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const QSizeF size = flowRowSize(measure(), double(width - m.left() - m.right()), spacing_, rowSpacing_);
    // Rounded up so that a fractional height is not cut off.
    return int(std::ceil(size.height())) + m.top() + m.bottom();
}

QSize FlowRow::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF size = flowRowSize(measure(), std::nullopt, spacing_, rowSpacing_);
    return QSize(int(std::ceil(size.width())) + m.left() + m.right(),
                 int(std::ceil(size.height())) + m.top() + m.bottom());
}

QSize FlowRow::minimumSize() const
{
    // The widest single item: narrower than that, nothing can wrap further.
    const QMargins m = contentsMargins();
    int widest = 0;
    for (QLayoutItem* item : items_)
        widest = std::max(widest, item->minimumSize().width());
    // The height covers the margins only; what the rows need depends on the width and comes from
    // heightForWidth.
    return QSize(widest + m.left() + m.right(), m.top() + m.bottom());
}

void FlowRow::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that geometry() reports.
    QLayout::setGeometry(rect);
    // Takes off the same margins as heightForWidth, so both wrap at the same width.
    const QRectF bounds = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    const auto sizes = measure();
    const auto places = flowRowPlacements(sizes, bounds, spacing_, rowSpacing_);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const QPointF p = places[std::size_t(i)];
        const QSizeF s = sizes[std::size_t(i)];
        items_[i]->setGeometry(QRect(int(std::lround(p.x())), int(std::lround(p.y())), int(std::lround(s.width())),
                                     int(std::lround(s.height()))));
    }
}

} // namespace orvane

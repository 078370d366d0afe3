/*
 * Offers the painted items of the map canvas, which are not widgets, as children of the map's
 * accessibility interface. Queries about children first call sync(), which compares the canvas's
 * current items with those last shown and, if they differ, drops the old interfaces and registers
 * new ones. Child indexes cover the items first and then the widget's own children, shifted by the
 * number of items. Qt's accessibility cache owns the item interfaces; this code keeps their ids
 * and looks each one up when it is needed.
 */
#include "Orvane/coverage/ui/views/CoverageMapAccessible.h"

#include "Orvane/coverage/ui/views/CoverageMapWidget.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <mutex>

namespace orvane {

namespace {

// One pole or aim handle of the canvas: a button with a label and a frame.
class CanvasItemAccessible final : public QAccessibleInterface {
public:
    CanvasItemAccessible(CoverageMapWidget* map, CanvasAccessibleItem item) : map_(map), item_(std::move(item)) { }

    // A client may hold this interface after the map is destroyed; the QPointer is null by then
    // and the interface reports itself invalid.
    bool isValid() const override { return !map_.isNull(); }
    // A painted item has no QObject, which is why its interface is registered by hand and known by
    // its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return map_ ? map_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(map_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? item_.label : QString(); }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override
    {
        if (!map_)
            return {};
        // Rounds outward to whole pixels, so the item stays covered: a left edge at 10.4 becomes
        // 10. The corner is then moved to screen coordinates and the size kept.
        const QRect frame = item_.frame.toAlignedRect();
        return QRect(map_->mapToGlobal(frame.topLeft()), frame.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !map_ || !map_->isVisible();
        return state;
    }
    const CanvasAccessibleItem& item() const { return item_; }

private:
    QPointer<CoverageMapWidget> map_;
    CanvasAccessibleItem item_;
};

// The map widget: the canvas's items first, then the widget's own children (the zoom buttons).
class CoverageMapAccessible final : public QAccessibleWidget {
public:
    explicit CoverageMapAccessible(CoverageMapWidget* map) : QAccessibleWidget(map, QAccessible::Client) { }
    // The cache would keep the item interfaces after the map's own is gone, so they are removed
    // here.
    ~CoverageMapAccessible() override { clearItems(); }

    int childCount() const override
    {
        sync();
        return int(items_.size()) + QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        sync();
        if (index < 0)
            return nullptr;
        if (std::size_t(index) < items_.size())
            return QAccessible::accessibleInterface(items_[std::size_t(index)]);
        // With 3 items, index 4 is the widget's own child 1.
        return QAccessibleWidget::child(index - int(items_.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        sync();
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (QAccessible::accessibleInterface(items_[i]) == child)
                return int(i);
        const int index = QAccessibleWidget::indexOfChild(child);
        // The -1 for an unknown child must not be shifted: with 3 items it would become 2, a valid
        // index.
        return index < 0 ? -1 : index + int(items_.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        sync();
        // Items are tried in list order, so the first one listed wins where frames overlap. Both
        // the point and rect() are in screen coordinates.
        for (const QAccessible::Id id : items_)
            if (QAccessibleInterface* item = QAccessible::accessibleInterface(id); item && item->rect().contains(x, y))
                return item;
        return QAccessibleWidget::childAt(x, y);
    }

private:
    CoverageMapWidget* map() const { return static_cast<CoverageMapWidget*>(widget()); }

    // Rebuilds the item interfaces when the canvas's items changed since they were made.
    void sync() const
    {
        const std::vector<CanvasAccessibleItem> now = map()->pointer().accessibilityItems();
        // Unchanged items keep their interfaces and ids, so a client stepping through the children
        // does not lose them between two calls.
        if (now == shown_)
            return;
        clearItems();
        shown_ = now;
        // Registering hands the new interface to the cache and returns its id. Ids are added in
        // the order of shown_, so both lists share their indexes.
        for (const CanvasAccessibleItem& item : shown_)
            items_.push_back(QAccessible::registerAccessibleInterface(new CanvasItemAccessible(map(), item)));
    }
    void clearItems() const
    {
        // The cache may have let them go already (when the application ends).
        for (const QAccessible::Id id : items_)
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
        items_.clear();
        shown_.clear();
    }

    // Mutable because Qt's child queries are const, yet have to bring these lists up to date.
    mutable std::vector<CanvasAccessibleItem> shown_;
    mutable std::vector<QAccessible::Id> items_;
};

} // namespace

QAccessibleInterface* coverageMapAccessibleFactory(const QString&, QObject* object)
{
    if (auto* map = qobject_cast<CoverageMapWidget*>(object))
        return new CoverageMapAccessible(map);
    // Null for other objects lets Qt go on to its other factories.
    return nullptr;
}

void installCoverageMapAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&coverageMapAccessibleFactory); });
}

} // namespace orvane

#pragma once
// The kit's list for records with stable identifiers: a header line and a scrolling column of
// rows on the console well, with the mouse and keyboard rules of a desktop list (click,
// Ctrl-click, Shift-click, double click, Up/Down, Space, Delete, Ctrl+D, Ctrl+A). It keeps no
// selection of its own: it reads and writes the caller's two bindings only (see
// SelectionRules.h) and reports activate, delete and duplicate through optional callbacks.
// Rows are built only while they are visible (all rows share one height); modifiers are read
// from each event as it arrives. Main thread.
//
// RowHighlight paints a row's selected or hover background; noTopScrollEdgeEffect does nothing
// on this desktop, which draws no scroll edge effect.

#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/kit/SelectionRules.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;
class QKeyEvent;
class QPainter;

namespace orvane {

class MainExecutor;

struct RowHighlight {
    bool selected = false;
    bool hovering = false;
    // Accent at 16 % when selected, else foreground at 4.5 % when hovering, else nothing; made
    // once for the process.
    static const QColor& selectedFill();
    static const QColor& hoverFill();
    // The rounded fill (radius 8) inset 2 points top and bottom. The levels (0 to 1) carry the
    // ease-out transitions: selected over 0.18 s, hover over 0.15 s; 1 is the settled state.
    void paint(QPainter& painter, const QRectF& rowRect, double selectedLevel = 1, double hoverLevel = 1) const;
};

// The top scroll-edge effect is hidden on systems that draw one; this one does not.
inline QWidget* noTopScrollEdgeEffect(QWidget* content)
{
    return content;
}

struct SelectableRowsSpec {
    std::vector<RowId> items;
    Binding<std::optional<RowId>> selection;
    std::function<void(const RowId&)> onActivate;  // double click and Space
    std::optional<RowId> initialScrollID;          // centred 0.1 s after the list shows
    std::optional<Binding<RowIdSet>> more;         // absent: one selected row only
    std::function<void(const RowIdSet&)> onDelete; // Delete / Forward Delete, whole selection
    std::function<void(const RowId&)> onDuplicate; // Ctrl+D, the primary record
    std::function<QWidget*()> header;              // the header line
    std::function<QWidget*(const RowId&)> row;     // the content of one row
    int rowHeight = 36;
};

class SelectableRowsViewport;

class SelectableRows : public QWidget {
    Q_OBJECT
public:
    // executor: runs the deferred initial scroll (a Qt one is made when none is given).
    explicit SelectableRows(SelectableRowsSpec spec, MainExecutor* executor = nullptr, QWidget* parent = nullptr);
    ~SelectableRows() override;

    // The caller's records changed, or its bindings were changed from elsewhere.
    void setItems(std::vector<RowId> items);
    void refresh();

    const std::vector<RowId>& items() const { return spec_.items; }
    SelectionState selectionState() const;
    // The rows built now (the visible ones), by position.
    std::vector<std::size_t> builtRows() const;
    // The row widget at a position while it is built (for tests and callers' focus handling).
    QWidget* rowWidget(std::size_t index) const;
    QAbstractScrollArea* scrollArea() const;

    // The click rules, as the rows call them.
    void clickRow(const RowId& id, Qt::KeyboardModifiers modifiers);
    void doubleClickRow(const RowId& id);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool handleKey(QKeyEvent* event, bool dryRun);
    void apply(const SelectionChange& change);
    std::optional<RowId> primaryInItems() const;

    SelectableRowsSpec spec_;
    std::unique_ptr<MainExecutor> ownExecutor_;
    MainExecutor* executor_;
    SelectableRowsViewport* viewport_;
    std::optional<unsigned long long> pendingScroll_;
};

} // namespace orvane

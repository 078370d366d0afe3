#pragma once
// A layout that places its items left to right and wraps them onto further rows when the width
// runs out; rows are left-aligned and each item is centred vertically in its row. It keeps no
// cache: every question measures the items afresh (their size hints). Main thread.

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace orvane {

// The pure rules, over the items' ideal sizes. Rows hold indices into sizes.
std::vector<std::vector<std::size_t>> flowRows(const std::vector<QSizeF>& sizes, double maxWidth, double spacing);
// The size for a proposed width (none: unspecified).
QSizeF flowRowSize(const std::vector<QSizeF>& sizes, std::optional<double> proposedWidth, double spacing,
                   double rowSpacing);
// The top left corner of each item inside the bounds.
std::vector<QPointF> flowRowPlacements(const std::vector<QSizeF>& sizes, const QRectF& bounds, double spacing,
                                       double rowSpacing);

class FlowRow : public QLayout {
public:
    explicit FlowRow(double spacing = 8, double rowSpacing = 8, QWidget* parent = nullptr);
    ~FlowRow() override;

    double itemSpacing() const { return spacing_; }
    double rowSpacing() const { return rowSpacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> measure() const;
    QList<QLayoutItem*> items_;
    double spacing_;
    double rowSpacing_;
};

} // namespace orvane

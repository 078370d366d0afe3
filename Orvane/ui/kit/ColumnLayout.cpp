/*
 * Gives list cells a width that comes from their column instead of their content, and draws text
 * that adapts to that width. addColumn wraps a widget in a cell and adds it to a line; the cell
 * reports the column's widths but the content's height. ClippedText sends measuring, the cut test
 * and painting through one wrap function with the same font and line limit, so the height it asks
 * for matches the lines it draws.
 */
#include "Orvane/ui/kit/ColumnLayout.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvane {

namespace {

class ColumnCell : public QWidget {
public:
    ColumnCell(QWidget* content, const ColumnFrame& frame) : frame_(frame)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetNoConstraint); // the content never sets the cell's width
        // The content fills its frame from the leading edge and clips itself.
        layout->addWidget(content, 1, Qt::AlignVCenter);
        // The ignored width hint lets the content take whatever width the cell gets, rather than
        // ask for its own.
        content->setSizePolicy(QSizePolicy::Ignored, content->sizePolicy().verticalPolicy());
        setSizePolicy(frame.fills() ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
        setMinimumWidth(frame.minimum);
        // A maximum of 0 marks a filling column, so Qt's largest size replaces it; passed on as it
        // stands, it would keep the cell from growing.
        setMaximumWidth(frame.fills() ? QWIDGETSIZE_MAX : frame.maximum);
    }
    QSize sizeHint() const override { return {frame_.ideal, contentHeight()}; }
    QSize minimumSizeHint() const override { return {frame_.minimum, contentHeight()}; }

private:
    // Asks the content anew on each call, since its height can change with its text. The content
    // must stay the layout's first item.
    int contentHeight() const { return layout()->itemAt(0)->widget()->sizeHint().height(); }
    ColumnFrame frame_;
};

// The lines of the text wrapped to the width, at most maxLines (the last one may be cut).
struct Wrapped {
    std::vector<QString> lines;
    bool cut = false;
};

// Needs maxLines of at least 1, which ClippedText's constructor ensures. With maxLines 2, the
// first line is kept as wrapped and the second takes all the remaining text, elided to the width.
// No width or no text gives no lines and counts as not cut.
Wrapped wrap(const QString& text, const QFont& font, double width, int maxLines)
{
    Wrapped out;
    if (width <= 0 || text.isEmpty())
        return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QFontMetricsF metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read and the next line is created, as
        // both depend on where this one breaks.
        line.setLineWidth(width);
        if (int(out.lines.size()) == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            const QString shown = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            // Compared with the simplified text, so that collapsed white space alone does not
            // count as a cut.
            out.cut = shown != rest.simplified();
            out.lines.push_back(shown);
            break;
        }
        out.lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return out;
}

} // namespace

QWidget* columnCell(QWidget* content, const ColumnFrame& frame)
{
    return new ColumnCell(content, frame);
}

QHBoxLayout* columnLine(QWidget* owner, int spacing)
{
    auto* line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    return line;
}

void addColumn(QHBoxLayout* line, QWidget* content, const ColumnFrame& frame)
{
    line->addWidget(columnCell(content, frame), frame.fills() ? 1 : 0);
}

ClippedText::ClippedText(QString text, QFont font, QColor color, int maxLines, QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      font_(std::move(font)),
      color_(std::move(color)),
      maxLines_(std::max(1, maxLines))
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAccessibleName(text_);
}

void ClippedText::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateTip();
    updateGeometry();
    update();
}

void ClippedText::setColor(const QColor& color)
{
    color_ = color;
    update();
}

bool ClippedText::isCut() const
{
    return wrap(text_, font_, width(), maxLines_).cut;
}

QSize ClippedText::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    // Before the first layout there may be no width yet; 10000 then stands in, so that the height
    // is not worked out for a zero width.
    return {int(std::ceil(metrics.horizontalAdvance(text_))), heightForWidth(width() > 0 ? width() : 10000)};
}

QSize ClippedText::minimumSizeHint() const
{
    return {0, int(std::ceil(QFontMetricsF(font_).height()))};
}

int ClippedText::heightForWidth(int width) const
{
    // Empty text still takes one line's height. Two lines at a spacing of 15.2 give 30.4, rounded
    // up to 31.
    const auto lines = std::max<std::size_t>(1, wrap(text_, font_, width, maxLines_).lines.size());
    return int(std::ceil(QFontMetricsF(font_).lineSpacing() * double(lines)));
}

void ClippedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_);
    const QFontMetricsF metrics(font_);
    const auto wrapped = wrap(text_, font_, width(), maxLines_);
    const double total = metrics.lineSpacing() * double(wrapped.lines.size());
    // Centres the block: two lines of 15 in a height of 40 start at 5. When the block is too tall,
    // it starts at 0 so that the first line stays visible.
    double y = std::max(0.0, (height() - total) / 2);
    for (const auto& line : wrapped.lines) {
        p.drawText(QRectF(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void ClippedText::resizeEvent(QResizeEvent*)
{
    // The same text may fit at one width and be cut at another, so the tooltip is decided again.
    updateTip();
}

void ClippedText::updateTip()
{
    setToolTip(isCut() ? text_ : QString());
}

} // namespace orvane

/*
 * Works out a key's size, font and colours from a few style flags and paints it in layers from the
 * shadow up to the label. sizeFor and capRect use the same side and shadow margins, so a key at
 * its ideal size has exactly the room its label and padding need. ConsoleKey holds a style and
 * passes its text, checked state and pressed state to it on each repaint.
 */
#include "Orvane/ui/kit/ConsoleKeyStyle.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace orvane {

namespace {
constexpr double kShadowRoom = 3; // below the cap: the shadow's offset and the press
constexpr double kSideRoom = 2;
} // namespace

QFont ConsoleKeyStyle::labelFont() const
{
    // Wide wins over compact for the size, while the last font argument follows compact alone;
    // padding splits the same way, with height led by wide and width by compact.
    const double size = wide ? 15 : compact ? 11 : 12;
    return kitFont(size, QFont::Black, KitFontDesign::standard, compact ? 0.6 : 1.4);
}

QColor ConsoleKeyStyle::labelColor() const
{
    if (textColor)
        return *textColor;
    return lit ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.85f);
}

QMarginsF ConsoleKeyStyle::padding() const
{
    const double x = compact ? 7 : 14;
    const double y = wide ? 16 : compact ? 6 : 9;
    return {x, y, x, y};
}

QSize ConsoleKeyStyle::sizeFor(const QString& label) const
{
    const QSizeF text = idealTextSize(label, labelFont());
    const QMarginsF pad = padding();
    // The reverse of capRect plus padding: a 40 by 15 label on a plain key gives 40 + 28 + 4 = 72
    // by 15 + 18 + 2 + 3 = 38.
    return QSize(int(std::ceil(text.width() + pad.left() + pad.right() + 2 * kSideRoom)),
                 int(std::ceil(text.height() + pad.top() + pad.bottom() + kSideRoom + kShadowRoom)));
}

QRectF ConsoleKeyStyle::capRect(const QRectF& bounds, bool pressed)
{
    // Pressing moves the cap without resizing it, and the room below keeps it within the bounds.
    return bounds.adjusted(kSideRoom, kSideRoom, -kSideRoom, -kShadowRoom).translated(0, pressed ? 1 : 0);
}

QColor ConsoleKeyStyle::shadowColor() const
{
    return lit ? withOpacity(color, 0.7) : QColor::fromRgbF(0, 0, 0, 0.5f);
}

double ConsoleKeyStyle::shadowRadius() const
{
    return lit ? 10 : 2;
}

void ConsoleKeyStyle::paint(QPainter& p, const QRectF& bounds, const QString& label, bool pressed) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF cap = capRect(bounds, pressed);
    const QPainterPath shape = roundedRectPath(cap, 8);
    // Painted first so that the cap covers the part of the shadow beneath it.
    paintGlow(p, shape, shadowColor(), shadowRadius(), QPointF(0, shadowOffset(pressed)));

    QLinearGradient fill(cap.topLeft(), cap.bottomLeft());
    fill.setColorAt(0, withOpacity(color, lit ? 1.0 : 0.9));
    fill.setColorAt(1, withOpacity(color, lit ? 0.75 : 0.6));
    p.fillPath(shape, fill);

    // The top highlight: an inner rim that fades out towards the vertical centre.
    QLinearGradient rim(cap.topLeft(), QPointF(cap.left(), cap.center().y()));
    rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.18f));
    rim.setColorAt(1, Qt::transparent);
    // Inset by 1 with radius 7, the rim runs parallel to the cap's radius of 8.
    p.strokePath(roundedRectPath(cap.adjusted(1, 1, -1, -1), 7), QPen(QBrush(rim), 1));
    p.strokePath(shape, QPen(QColor::fromRgbF(0, 0, 0, 0.8f), 1));

    p.setPen(labelColor());
    const QMarginsF pad = padding();
    paintFittedLine(p, cap.marginsRemoved(pad), label, labelFont(), 1.0, Qt::AlignCenter);
    p.restore();
}

ConsoleKey::ConsoleKey(const QString& label, ConsoleKeyStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style))
{
    setText(label);
    // Tab gives the key keyboard focus; a click presses it without taking focus from another
    // widget.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(style_.wide ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ConsoleKey::setKeyStyle(const ConsoleKeyStyle& style)
{
    if (style == style_)
        return;
    style_ = style;
    // The policy depends on wide, and the size hint on wide and compact, so both are renewed
    // before the repaint.
    setSizePolicy(style_.wide ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize ConsoleKey::sizeHint() const
{
    return style_.sizeFor(text());
}

void ConsoleKey::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A copy, so that the checked state lights only this painting and never stays in the stored
    // style.
    ConsoleKeyStyle style = style_;
    if (isCheckable())
        style.lit = style.lit || isChecked();
    style.paint(p, rect(), text(), isDown());
}

} // namespace orvane

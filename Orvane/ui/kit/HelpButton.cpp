/*
 * Paints a small round button by hand and, when clicked, opens the shared help book at anchor_.
 */
#include "Orvane/ui/kit/HelpButton.h"

#include "Orvane/ui/kit/HelpBook.h"

#include <QPainter>

namespace orvane {

HelpButton::HelpButton(std::string anchor, QWidget* parent) : QToolButton(parent), anchor_(std::move(anchor))
{
    setText(QStringLiteral("?"));
    setToolTip(QStringLiteral("Help"));
    setAccessibleName(QStringLiteral("Help"));
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    // The lambda reads anchor_ at the time of the click, so a later setAnchor takes effect without
    // connecting again.
    connect(this, &QToolButton::clicked, this, [this] { HelpBook::shared().open(anchor_); });
}

void HelpButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Moving in by 1 leaves a circle 20 wide in the 22 wide button, with room for the outline,
    // half of which falls outside the circle.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool down = isDown();
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(down ? QColor(255, 255, 255, 70) : QColor(255, 255, 255, 34));
    p.drawEllipse(circle);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace orvane

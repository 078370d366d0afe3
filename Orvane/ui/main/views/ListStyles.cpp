/*
 * Gives list pages a common look: a caption style, a scroll pane without background, and a dark
 * rounded panel that paints itself behind its content. The two style functions change a widget the
 * caller already owns, while the panel takes its content in as a child.
 */
#include "Orvane/ui/main/views/ListStyles.h"

#include "Orvane/ui/kit/KitPainting.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane::View {

void columnHeaderStyle(QLabel& label)
{
    QFont font = kitFont(9, QFont::Bold, KitFontDesign::standard, 1.6);
    font.setCapitalization(QFont::AllUppercase);
    label.setFont(font);
    label.setContentsMargins(0, 2, 0, 2);
    QPalette pal = label.palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 140));
    label.setPalette(pal);
}

QLabel* columnHeaderLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    columnHeaderStyle(*label);
    return label;
}

void transparentScrollPane(QScrollArea& area)
{
    area.setFrameShape(QFrame::NoFrame);
    area.setAutoFillBackground(false);
    area.setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    if (area.viewport())
        area.viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the content's background fill on, so this function has to run
    // after setWidget; called earlier, it finds no widget here and the fill comes back.
    if (area.widget())
        area.widget()->setAutoFillBackground(false);
}

InsetPanel::InsetPanel(QWidget* content, double radius, QWidget* parent) : QWidget(parent), radius_(radius)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

void InsetPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point in on each side, the 1-point outline is centred inside the widget; on the bare
    // rect its outer half would be cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, radius_, radius_);
    p.fillPath(path, QColor(0, 0, 0, int(0.38 * 255)));
    QLinearGradient rim(r.topLeft(), r.bottomLeft());
    rim.setColorAt(0, QColor(0, 0, 0, int(0.8 * 255)));
    rim.setColorAt(1, QColor(255, 255, 255, int(0.07 * 255)));
    QPen pen(QBrush(rim), 1);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.drawPath(path);
}

} // namespace orvane::View

#include "Orvane/ui/kit/ConsolePanel.h"

#include "Orvane/ui/kit/ConsolePalette.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

namespace orvane {

std::vector<BrushedLine> brushedLines(double height)
{
    std::vector<BrushedLine> lines;
    forEachBrushedLine(height, [&](const BrushedLine& line) { lines.push_back(line); });
    return lines;
}

void paintConsolePanel(QPainter& p, const QRectF& rect)
{
    paintConsolePanel(p, rect, rect);
}

void paintConsolePanel(QPainter& p, const QRectF& rect, const QRectF& exposed)
{
    // The gradients keep their geometry from the whole rectangle, so a part painted alone has
    // the same pixels as the whole.
    const QRectF area = rect.intersected(exposed);
    if (area.isEmpty())
        return;
    p.save();
    QLinearGradient base(rect.topLeft(), rect.bottomLeft());
    base.setColorAt(0, consoleColor(0.12, 0.125, 0.14));
    base.setColorAt(1, panelDark());
    p.fillRect(area, base);

    p.setRenderHint(QPainter::Antialiasing, true);
    QColor white = Qt::white;
    forEachBrushedLine(rect.height(), [&](const BrushedLine& line) {
        // A hairline touches at most the pixel rows around it: those beside the part are left.
        const double top = rect.top() + line.y;
        if (top + 1 < area.top() - 1 || top > area.bottom() + 1)
            return;
        white.setAlphaF(float(line.opacity));
        p.fillRect(QRectF(area.left(), top, area.width(), 0.6), white);
    });

    // Clear from the centre out to radius 200, black at 45 % at radius 1100 and beyond.
    QRadialGradient vignette(rect.center(), 1100);
    vignette.setColorAt(0, Qt::transparent);
    vignette.setColorAt(200.0 / 1100.0, Qt::transparent);
    vignette.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.45f));
    vignette.setSpread(QGradient::PadSpread);
    p.fillRect(area, vignette);
    p.restore();
}

ConsolePanel::ConsolePanel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ConsolePanel::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    paintConsolePanel(p, rect(), event->rect());
}

} // namespace orvane

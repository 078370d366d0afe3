/*
 * Draws a pane's coloured tile with its white mark into a pixmap and wraps it as an icon.
 */
#include "Orvane/ui/settings/views/PaneTile.h"

#include "Orvane/ui/kit/KitPainting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

QColor paneColor(SettingsPane pane)
{
    const PaneColor c = color(pane);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

QIcon paneTile(SettingsPane pane, int size, double corner)
{
    // Twice the pixels at a device pixel ratio of 2: size 22 makes a 44 x 44 pixmap, while the
    // painting below still uses coordinates from 0 to 22.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = paneColor(pane);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, base.lighter(118));
    gradient.setColorAt(1, base.darker(112));
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, size, size), corner, corner);
    p.fillPath(path, gradient);
    // A fifth stays free on each side: size 40 gives an inset of 8 and a mark 24 wide.
    const double inset = size * 0.2;
    const std::string_view symbol = icon(pane);
    paintSymbol(p, QRectF(inset, inset, size - 2 * inset, size - 2 * inset),
                QString::fromUtf8(symbol.data(), qsizetype(symbol.size())), Qt::white);
    p.end();
    return QIcon(pixmap);
}

} // namespace orvane

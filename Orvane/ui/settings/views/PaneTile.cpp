#include "Orvane/ui/settings/views/PaneTile.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane {

namespace {

// A short mark standing for the pane's symbol.
QString mark(SettingsPane pane)
{
    switch (pane) {
    case SettingsPane::general:
        return QStringLiteral("⚙");
    case SettingsPane::paDevice:
        return QStringLiteral("◉");
    case SettingsPane::sound:
        return QStringLiteral("☰");
    case SettingsPane::isolation:
        return QStringLiteral("◐");
    case SettingsPane::schedule:
        return QStringLiteral("◷");
    case SettingsPane::remote:
        return QStringLiteral("▯");
    case SettingsPane::voices:
        return QStringLiteral("❝");
    case SettingsPane::feedback:
        return QStringLiteral("◠");
    case SettingsPane::shortcuts:
        return QStringLiteral("⌘");
    case SettingsPane::controllers:
        return QStringLiteral("▦");
    case SettingsPane::volunteer:
        return QStringLiteral("✱");
    case SettingsPane::emergency:
        return QStringLiteral("⚠");
    case SettingsPane::log:
        return QStringLiteral("≣");
    }
    return {};
}

} // namespace

QColor paneColor(SettingsPane pane)
{
    const PaneColor c = color(pane);
    return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue));
}

QIcon paneTile(SettingsPane pane, int size, double corner)
{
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
    QFont f = p.font();
    f.setPixelSize(int(size * 0.55));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, mark(pane));
    p.end();
    return QIcon(pixmap);
}

} // namespace orvane

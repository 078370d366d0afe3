/*
 * Paints the wiring picture directly, without child widgets. setRows() stores the rows, the
 * lighting and the size class, then asks for a new layout and a repaint. sizeHint() and
 * paintEvent() each add up the same pieces from metrics(), so a width or gap changed in one must
 * be changed in the other. Each row is painted from left to right with a running x position, and
 * zoneRowLook() decides its colour and opacity.
 */
#include "Orvane/ui/sound/views/ZoneDiagram.h"

#include "Orvane/ui/kit/ConsolePalette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvane {

namespace {

enum class Icon { mac, box, amp, speaker, speakerOff };

// Draws each shape around the centre of r in fractions of its height, so it scales with the font:
// at a height of 20 the amplifier's circle has a radius of 7. Saving and restoring the painter
// leaves the caller's pen and brush as they were.
void paintIcon(QPainter& p, Icon icon, const QRectF& r, const QColor& colour)
{
    p.save();
    p.setPen(QPen(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const double s = r.height();
    switch (icon) {
    case Icon::mac:
        p.drawRoundedRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.35, s * 0.9, s * 0.55), 1.5, 1.5);
        p.drawLine(QPointF(c.x() - s * 0.55, c.y() + s * 0.3), QPointF(c.x() + s * 0.55, c.y() + s * 0.3));
        break;
    case Icon::box:
        p.drawRect(QRectF(c.x() - s * 0.3, c.y() - s * 0.25, s * 0.6, s * 0.5));
        p.drawLine(QPointF(c.x(), c.y() + s * 0.25), QPointF(c.x(), c.y() + s * 0.45));
        break;
    case Icon::amp:
        p.drawEllipse(c, s * 0.35, s * 0.35);
        p.drawLine(c, QPointF(c.x() + s * 0.2, c.y() - s * 0.2));
        break;
    case Icon::speaker:
    case Icon::speakerOff: {
        p.setBrush(colour);
        QPainterPath cone;
        cone.moveTo(c.x() - s * 0.4, c.y() - s * 0.12);
        cone.lineTo(c.x() - s * 0.2, c.y() - s * 0.12);
        cone.lineTo(c.x(), c.y() - s * 0.35);
        cone.lineTo(c.x(), c.y() + s * 0.35);
        cone.lineTo(c.x() - s * 0.2, c.y() + s * 0.12);
        cone.lineTo(c.x() - s * 0.4, c.y() + s * 0.12);
        cone.closeSubpath();
        p.drawPath(cone);
        p.setBrush(Qt::NoBrush);
        // The off symbol gets a slash and the other a sound wave. Qt counts arc angles in
        // sixteenths of a degree from three o'clock, so this arc runs from -50 to +50 degrees and
        // bulges to the right.
        if (icon == Icon::speakerOff)
            p.drawLine(QPointF(c.x() - s * 0.45, c.y() - s * 0.4), QPointF(c.x() + s * 0.35, c.y() + s * 0.4));
        else
            p.drawArc(QRectF(c.x() - s * 0.2, c.y() - s * 0.3, s * 0.5, s * 0.6), -50 * 16, 100 * 16);
        break;
    }
    }
    p.restore();
}

} // namespace

struct ZoneDiagram::Metrics {
    QFont font;
    QFont bold;
    QFont mono;
    double pad, rowGap, busInset, connector, boxWidth, jackWidth, chipH, chipV, chipHeight;
};

ZoneDiagram::ZoneDiagram(QWidget* parent) : QWidget(parent)
{
    // Fixed in both directions, so layouts give the widget its sizeHint(), the size the painting
    // is worked out for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ZoneDiagram::setRows(std::vector<ZoneDiagramRow> rows, ZoneLight lit, bool compact)
{
    rows_ = std::move(rows);
    lit_ = std::move(lit);
    compact_ = compact;
    // Has to read the members, since both arguments have been moved from by now.
    setAccessibleName(QString::fromStdString(wiringAccessibilityLabel(rows_, lit_)));
    // updateGeometry() makes the layout ask for sizeHint() again; update() is still needed when
    // only the lighting changed and the size stays the same.
    updateGeometry();
    update();
}

// Computed afresh on each call from the widget's font and compact_, so there is no cached geometry
// to reset when either changes.
ZoneDiagram::Metrics ZoneDiagram::metrics() const
{
    Metrics m;
    m.font = font();
    m.font.setPointSizeF(m.font.pointSizeF() * (compact_ ? 0.75 : 0.85));
    m.bold = m.font;
    m.bold.setWeight(QFont::DemiBold);
    m.mono = m.font;
    m.mono.setStyleHint(QFont::Monospace);
    m.mono.setFamily(QStringLiteral("monospace"));
    m.pad = compact_ ? 6 : 10;
    m.rowGap = compact_ ? 4 : 8;
    m.busInset = compact_ ? 10 : 14;
    m.connector = compact_ ? 10 : 16;
    m.boxWidth = compact_ ? 150 : 200;
    m.jackWidth = compact_ ? 44 : 56;
    m.chipH = compact_ ? 5 : 7;
    m.chipV = compact_ ? 2 : 4;
    // With a font height of 14 a chip is 14 + 2 * 4 = 22 high, or 14 + 2 * 2 = 18 when compact.
    m.chipHeight = QFontMetricsF(m.font).height() + 2 * m.chipV;
    return m;
}

namespace {

// Padding, a square icon as wide as the font is high, a gap of 4, the text and padding again. With
// h 7, font height 14 and a text 50 wide this gives 7 + 14 + 4 + 50 + 7 = 82.
double chipWidth(const QFontMetricsF& fm, const QString& label, double h)
{
    return h + fm.height() + 4 + fm.horizontalAdvance(label) + h;
}

// This and the next two helpers supply the text to both sizeHint() and paintEvent(), so what is
// measured is what gets painted.
QString boxLabel(const ZoneDiagramRow& row)
{
    return QString::fromStdString(row.source + (row.keepsTime ? " \u00B7 keeps time" : ""));
}

QString ampLabel(const ZoneDiagramRow& row)
{
    return row.id ? QStringLiteral("Amp %1").arg(row.amp) : QStringLiteral("Amp");
}

QString zoneLabel(const ZoneDiagramRow& row)
{
    return QString::fromStdString(row.zone + (row.missing ? " \u00B7 not connected" : ""));
}

} // namespace

QSize ZoneDiagram::sizeHint() const
{
    const auto m = metrics();
    const QFontMetricsF fm(m.font), fb(m.bold);
    double widest = 0;
    for (const auto& row : rows_) {
        // Three connectors per row: bus to box, box to amplifier, amplifier to speaker. The zone
        // name is measured in the bold font because it is painted in it.
        double w = 3 * m.connector;
        w += row.id ? m.boxWidth + m.jackWidth : chipWidth(fm, boxLabel(row), m.chipH);
        w += chipWidth(fm, ampLabel(row), m.chipH) + fm.height() + 4 + fb.horizontalAdvance(zoneLabel(row));
        widest = std::max(widest, w);
    }
    const double mac = chipWidth(fm, QStringLiteral("Computer"), m.chipH) + 2;
    // Three rows of 22 with gaps of 8 need 3 * 22 + 2 * 8 = 82. The empty case is split off
    // because size() - 1 is unsigned and would wrap round at zero rows.
    const double height = rows_.size() * m.chipHeight + (rows_.empty() ? 0 : (rows_.size() - 1) * m.rowGap);
    // The height never falls below one chip, which leaves room for the computer's label when there
    // are no rows.
    return QSize(int(2 * m.pad + mac + widest + 4), int(2 * m.pad + std::max(height, m.chipHeight) + 1));
}

void ZoneDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto m = metrics();
    const QFontMetricsF fm(m.font);
    // Secondary and primary follow the page: light text on the dark settings, dark on a sheet.
    const QColor primary = palette().color(QPalette::WindowText);
    const auto secondary = [&] { return withOpacity(primary, 0.55); };
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(primary, 0.04));
    p.drawRoundedRect(QRectF(rect()), 10, 10);

    // Like connector below, returns the x where the next piece starts, so a row is drawn by
    // passing cx from call to call.
    const auto chip = [&](double x, double y, double width, Icon icon, const QString& label, const QColor& colour,
                          bool dashed) {
        const QRectF frame(x, y, width, m.chipHeight);
        QPen border(withOpacity(colour, 0.6), 1);
        if (dashed)
            border.setDashPattern({3, 2});
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        // Moved in by half a unit so that the border, 1 wide, stays inside the frame instead of
        // straddling its edge.
        p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const double iconSize = fm.height();
        paintIcon(p, icon, QRectF(x + m.chipH, y + m.chipV, iconSize, iconSize), colour);
        p.setPen(colour);
        p.setFont(m.font);
        p.drawText(QRectF(x + m.chipH + iconSize + 4, y, width - m.chipH * 2 - iconSize - 4, m.chipHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
        return x + width;
    };
    const auto connector = [&](double x, double midY, const QColor& colour) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(x, midY - 1, m.connector, 2));
        return x + m.connector;
    };

    const double top = m.pad;
    const double contentHeight = height() - 2 * m.pad;
    const double macWidth = chipWidth(fm, QStringLiteral("Computer"), m.chipH);
    double x = m.pad;
    // The computer chip has no frame: symbol and label only.
    const double macY = top + (contentHeight - m.chipHeight) / 2;
    paintIcon(p, Icon::mac, QRectF(x + m.chipH, macY + m.chipV, fm.height(), fm.height()), secondary());
    p.setPen(secondary());
    p.setFont(m.font);
    p.drawText(QRectF(x + m.chipH + fm.height() + 4, macY, macWidth, m.chipHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Computer"));
    x += macWidth;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(secondary(), 0.5));
    // The clamp matters for short diagrams: one compact row 18 high leaves 19 of content height,
    // and 19 - 2 * 10 is negative.
    p.drawRect(QRectF(x, top + m.busInset, 2, std::max(0.0, contentHeight - 2 * m.busInset)));
    const double rowsX = x + 2;

    double y = top;
    for (const auto& row : rows_) {
        const auto look = zoneRowLook(row, lit_);
        const QColor rowColour = look.colour == ZoneRowLook::Colour::missing ? systemOrange()
            : look.colour == ZoneRowLook::Colour::chosen                     ? consoleAmber()
                                                                             : secondary();
        // Missing is tested before chosen, so a disconnected box keeps its orange line even when
        // its zone is lit.
        const QColor line = row.missing ? withOpacity(systemOrange(), 0.5)
            : look.chosen               ? withOpacity(consoleAmber(), 0.8)
                                        : withOpacity(secondary(), 0.4);
        p.setOpacity(look.opacity);
        const double mid = y + m.chipHeight / 2;
        double cx = connector(rowsX, mid, line);
        const QString box = boxLabel(row);
        // Rows with an id share a fixed box width, and the jack text below always takes jackWidth,
        // so their amplifier chips start at the same x however long the names are.
        const double boxWidth = row.id ? m.boxWidth : chipWidth(fm, box, m.chipH);
        cx = chip(cx, y, boxWidth, Icon::box, box, row.missing ? systemOrange() : secondary(), row.missing);
        if (row.id) {
            p.setPen(secondary());
            p.setFont(m.mono);
            p.drawText(QRectF(cx + 4, y, m.jackWidth - 8, m.chipHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdString(zoneJackShortText(row.jacks)));
            cx += m.jackWidth;
        }
        cx = connector(cx, mid, line);
        const QString amp = ampLabel(row);
        cx = chip(cx, y, chipWidth(fm, amp, m.chipH), Icon::amp, amp,
                  look.chosen && !row.missing ? rowColour : secondary(), row.missing);
        cx = connector(cx, mid, line);
        paintIcon(p, row.missing ? Icon::speakerOff : Icon::speaker, QRectF(cx, y + m.chipV, fm.height(), fm.height()),
                  rowColour);
        cx += fm.height() + 4;
        p.setPen(rowColour);
        p.setFont(m.bold);
        p.drawText(QRectF(cx, y, width() - cx, m.chipHeight), Qt::AlignLeft | Qt::AlignVCenter, zoneLabel(row));
        // The painter is shared by the rows, so the opacity is put back before the next one.
        p.setOpacity(1);
        y += m.chipHeight + m.rowGap;
    }
}

} // namespace orvane

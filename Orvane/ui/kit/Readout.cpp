/*
 * Measures and paints a text on a padded dark plate through free functions that also work without
 * the widget. Readout passes its size hint and its painting on to them, so both use the same font
 * and padding.
 */
#include "Orvane/ui/kit/Readout.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"

#include <QPainter>

#include <cmath>

namespace orvane {

namespace {
constexpr double kReadoutPadX = 5;
constexpr double kReadoutPadY = 3;
QFont readoutFont()
{
    return kitFont(12, QFont::DemiBold, KitFontDesign::monospaced);
}
} // namespace

QSize readoutSize(const QString& text)
{
    const QSizeF t = idealTextSize(text, readoutFont());
    // Rounded up so that no fraction is lost: a text 40.2 wide needs 50.2 with both paddings and
    // gets 51.
    return QSize(int(std::ceil(t.width() + 2 * kReadoutPadX)), int(std::ceil(t.height() + 2 * kReadoutPadY)));
}

void paintReadout(QPainter& p, const QRectF& rect, const QString& text, bool dim)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(roundedRectPath(rect, 4), plateDark());
    const QRectF inner = rect.adjusted(kReadoutPadX, kReadoutPadY, -kReadoutPadX, -kReadoutPadY);
    paintGlowingLine(p, inner, text, readoutFont(), 0.7, Qt::AlignCenter,
                     dim ? withOpacity(readoutAmber(), 0.4) : readoutAmber(),
                     dim ? QColor(Qt::transparent) : withOpacity(readoutAmber(), 0.55));
    p.restore();
}

Readout::Readout(QString text, bool dim, QWidget* parent) : QWidget(parent), text_(std::move(text)), dim_(dim)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void Readout::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text_);
    // The size hint follows the text, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QSize Readout::sizeHint() const
{
    return readoutSize(text_);
}

QSize Readout::minimumSizeHint() const
{
    // The width is just the two paddings, 10 in all, so a layout may squeeze the text; the height
    // is kept in full.
    return QSize(int(2 * kReadoutPadX), sizeHint().height());
}

void Readout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintReadout(p, rect(), text_, dim_);
}

} // namespace orvane

/*
 * Builds the shapes, glows, fonts and icon pictures that controls draw with. The symbol functions
 * form a chain: symbolResource picks an SVG, paintSymbol renders and colours it and keeps the
 * picture in QPixmapCache, symbolPixmap paints that into a pixmap, and symbolIcon and
 * symbolRichText wrap the pixmap for widgets. The segment drawing likewise rests on
 * roundedRectPath and paintGlow.
 */
#include "Orvane/ui/kit/KitPainting.h"

#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace orvane {

QPainterPath roundedRectPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    // The radius is held to half the shorter side, so opposite corners can't overlap: a 40 by 10
    // rectangle asked for radius 8 gets 5. The outer max turns a negative radius into square
    // corners.
    const double r = std::max(0.0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsulePath(const QRectF& rect)
{
    return roundedRectPath(rect, std::min(rect.width(), rect.height()) / 2);
}

void paintGlow(QPainter& p, const QPainterPath& shape, const QColor& color, double radius, QPointF offset)
{
    if (color.alpha() == 0 || radius <= 0)
        return;
    // A glow may not spread past the surface it is drawn on, or it would end in a hard edge:
    // it is narrowed to the room between the shape and the device's edges.
    if (const QPaintDevice* device = p.device()) {
        // The bounds are mapped through the painter's transform because the room is measured
        // against the device's edges. With 2 free on the tightest side, a radius of 3 becomes 2 on
        // all sides.
        const QRectF bounds = p.transform().mapRect(shape.boundingRect().translated(offset));
        const QRectF area(0, 0, device->width(), device->height());
        const double room = std::min({bounds.left() - area.left(), bounds.top() - area.top(),
                                      area.right() - bounds.right(), area.bottom() - bounds.bottom()});
        radius = std::min(radius, std::max(room, 0.0));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(offset);
    // Rings of falling strength around the shape stand in for a blurred copy of it.
    constexpr int kRings = 6;
    // Half of each stroke lies outside the shape, so the pen is twice the reach. For radius 3 the
    // widths run 6, 5, 4, 3, 2, 1 and reach from 3 down to 0.5. The strokes overlap: a point close
    // to the edge lies under all six, one at the rim under a single stroke, which makes the fade.
    for (int k = kRings; k >= 1; --k) {
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * 0.22 / kRings));
        QPen pen(c, 2.0 * radius * k / kRings, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.strokePath(shape, pen);
    }
    QColor core = color;
    core.setAlphaF(float(color.alphaF() * 0.5));
    p.fillPath(shape, core);
    p.restore();
}

// The glow spills up to 3 beyond rect, so a caller has to leave room around a lit segment. The
// full colour is filled after paintGlow, which itself fills the shape at half strength. Smoothing
// of that last fill is up to the caller, as paintGlow restores the render hints it sets.
void paintSegment(QPainter& p, const QRectF& rect, const QColor& color, bool lit)
{
    const QPainterPath shape = roundedRectPath(rect, 1.5);
    if (lit) {
        QColor glow = color;
        glow.setAlphaF(color.alphaF() * 0.7f);
        paintGlow(p, shape, glow, 3);
        p.fillPath(shape, color);
    } else {
        QColor dim = color;
        dim.setAlphaF(color.alphaF() * 0.12f);
        p.fillPath(shape, dim);
    }
}

QFont kitFont(double points, QFont::Weight weight, KitFontDesign design, double tracking, bool condensed)
{
    QFont font;
    if (design == KitFontDesign::monospaced) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
    } else {
        font.setStyleHint(QFont::SansSerif);
    }
    // Sizes are set in pixels to keep one point equal to one unit whatever the screen's DPI. The
    // floor of 1 is there because QFont refuses a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(points))));
    font.setWeight(weight);
    if (tracking != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    if (condensed)
        font.setStretch(QFont::Condensed);
    return font;
}

QString symbolResource(const QString& symbolName)
{
    const QString path = QStringLiteral(":/kit/icons/%1.svg").arg(symbolName);
    // A slash would let the name reach into other resource folders, so such names get the neutral
    // mark, as empty and missing ones do.
    if (!symbolName.isEmpty() && !symbolName.contains(u'/') && QFile::exists(path))
        return path;
    return QStringLiteral(":/kit/icons/unknown.svg");
}

void paintSymbol(QPainter& p, const QRectF& rect, const QString& symbolName, const QColor& color)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const double scale = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int px = std::max(1, int(std::ceil(side * scale)));
    // The key holds all that shapes the picture: name, pixel size and colour with its alpha. A
    // side of 16 gives 16 pixels at ratio 1 and 24 at ratio 1.5, which are separate entries.
    // Anything new that alters the picture must join the key, or stale pictures are drawn.
    const QString key = QStringLiteral("kit-symbol:%1:%2:%3").arg(symbolName).arg(px).arg(color.rgba(), 0, 16);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            QSvgRenderer svg(symbolResource(symbolName));
            svg.render(&ip, QRectF(0, 0, px, px));
            // Painting ends here because the pixels are read and rewritten directly below; it
            // begins again for the colour.
            ip.end();
            // An icon drawn wholly translucent (the set's unchosen radio mark) gets the full
            // strength of the colour: how strong a symbol shows is the colour's to say. Icons with
            // solid ink keep their lighter second tone.
            int strongest = 0;
            for (int y = 0; y < px; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < px; ++x)
                    strongest = std::max(strongest, qAlpha(line[x]));
            }
            // A blank picture is left alone, which also avoids dividing by zero. Otherwise alpha
            // is stretched so the strongest pixel reaches 255: with a strongest of 102, 102
            // becomes 255 and 51 becomes 127.
            if (strongest > 0 && strongest < 255)
                for (int y = 0; y < px; ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < px; ++x) {
                        const int alpha = std::min(255, qAlpha(line[x]) * 255 / strongest);
                        line[x] = qRgba(0, 0, 0, alpha); // the colour is filled in below
                    }
                }
            ip.begin(&image);
            // SourceIn replaces the ink's colour but keeps its coverage, multiplied by the
            // colour's own alpha, so a half transparent colour gives a half transparent symbol.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(image.rect(), color);
        }
        // The inner block has closed the painter by now; the image must not be moved while one is
        // still active on it.
        pixmap = QPixmap::fromImage(std::move(image));
        pixmap.setDevicePixelRatio(scale);
        QPixmapCache::insert(key, pixmap);
    }
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

QPixmap symbolPixmap(const QString& symbolName, const QColor& color, int side, double pixelRatio)
{
    const int px = std::max(1, int(std::ceil(side * pixelRatio)));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        // The pixmap still has ratio 1 here, so the rectangle is in real pixels: side 16 at ratio
        // 2 fills 32 by 32. Setting the ratio before painting would make the symbol overrun the
        // pixmap.
        paintSymbol(p, QRectF(0, 0, px, px), symbolName, color);
    }
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QString symbolRichText(const QString& symbolName, const QColor& color, const QString& richText, int side)
{
    // The picture travels inside the text, twice as sharp as its size, so a label needs nothing
    // else to draw it.
    const QImage image = symbolPixmap(symbolName, color, side, 2).toImage();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The caller's text goes in last, since a "%2" inside it would otherwise be replaced by a
    // later arg call.
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\" "
                          "style=\"vertical-align: middle\"> %3")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(side)
        .arg(richText);
}

QIcon symbolIcon(const QString& symbolName, const QColor& color, int side)
{
    QIcon icon;
    icon.addPixmap(symbolPixmap(symbolName, color, side), QIcon::Normal);
    QColor dim = color;
    // Dimming through alpha works for any icon, as paintSymbol applies the colour after evening
    // out the icon's strength.
    dim.setAlphaF(color.alphaF() * 0.35f);
    icon.addPixmap(symbolPixmap(symbolName, dim, side), QIcon::Disabled);
    return icon;
}

} // namespace orvane

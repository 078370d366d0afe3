#pragma once
// Drawing helpers shared by the kit's controls: rounded shapes, glows (the soft shadows of the
// console look), the kit's fonts and the symbol icons. Main thread.

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane {

QPainterPath roundedRectPath(const QRectF& rect, double radius);
QPainterPath capsulePath(const QRectF& rect);

// A soft shadow of the shape in the colour, spread over radius points and moved by offset;
// painted before the shape it belongs to. A transparent colour or radius 0 paints nothing.
void paintGlow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius, QPointF offset = {});

// One LED segment (corner radius 1.5): the colour with a glow when lit, else the colour at 12 %.
void paintSegment(QPainter& painter, const QRectF& rect, const QColor& color, bool lit);

enum class KitFontDesign { standard, rounded, monospaced };

// The system font at a size in points (1 point = 1 device-independent pixel), a weight, a design
// and a letter spacing (tracking) in points; condensed narrows the width.
QFont kitFont(double points, QFont::Weight weight, KitFontDesign design = KitFontDesign::standard, double tracking = 0,
              bool condensed = false);

// The symbols: each name the program draws ("exclamationmark.triangle.fill") has one icon of the
// icon set the program carries (the table icons/symbols.txt), drawn in one colour of the palette.
// The resource path of the icon drawn for a symbol name; a neutral mark for unknown names.
QString symbolResource(const QString& symbolName);
// Paints the symbol's icon into the rectangle (kept square, centred) in one colour.
void paintSymbol(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color);
// The symbol as a square picture of `side` points for a label, sharp on a screen of that pixel
// ratio.
QPixmap symbolPixmap(const QString& symbolName, const QColor& color, int side, double pixelRatio = 2);
// The symbol as a button's icon: in the colour, and dimmed while the button is disabled.
QIcon symbolIcon(const QString& symbolName, const QColor& color, int side = 16);
// Rich text for a label: the symbol's icon inline, `side` points square, then a space and the
// rich text that follows (escape plain text first).
QString symbolRichText(const QString& symbolName, const QColor& color, const QString& richText, int side = 12);

} // namespace orvane

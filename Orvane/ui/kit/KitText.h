#pragma once
// Text drawing shared by the kit's labels, readouts and pads: one line at its ideal size, one line
// shrunk down to a floor before it is cut, and a block wrapped to a number of lines. Main thread.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace orvane {

QSizeF idealTextSize(const QString& text, const QFont& font);
// The height of one line in the font: idealTextSize's height for any text, without shaping one.
double lineHeight(const QFont& font);
// One line: shrinks the font down to minScale of its size to fit the width, then elides.
void paintFittedLine(QPainter& painter, const QRectF& rect, const QString& text, QFont font, double minScale,
                     Qt::Alignment alignment);
// The same in a colour, with a soft glow of glowColor around the letters (none when transparent).
void paintGlowingLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, double minScale,
                      Qt::Alignment alignment, const QColor& color, const QColor& glowColor);
// Wrapped onto at most maxLines lines from the top of rect, shrinking to minScale before the
// last line is cut.
// The height paintWrappedText takes for the text in that width.
double wrappedTextHeight(const QString& text, const QFont& font, double width, int maxLines, double minScale);
void paintWrappedText(QPainter& painter, const QRectF& rect, const QString& text, QFont font, int maxLines,
                      double minScale);

} // namespace orvane

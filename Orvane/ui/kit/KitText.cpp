/*
 * Measures and draws text that has to fit a given space. Single lines go through fittedLine, which
 * picks font and shown text for both the plain and the glowing painter. Wrapped blocks go through
 * fittingFont, which tries sizes with lineCount; wrappedTextHeight and paintWrappedText both call
 * it, so the measured height and the painted text agree for the same arguments. The painters leave
 * their font, and the glowing one its pen, set on the painter.
 */
#include "Orvane/ui/kit/KitText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

QSizeF idealTextSize(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Rounded up, so a box of this size is never a fraction narrower than the text's advance.
    return {std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height())};
}

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

namespace {
QFont scaled(QFont font, double scale)
{
    // A font holds its size either in pixels or in points, and pixelSize() is -1 for the latter.
    // Pixel sizes are whole numbers, so neighbouring scales can give the same font: at 11 pixels,
    // 0.95 gives 10 and so does 0.90.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * scale))));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

// Lines of the text wrapped to width; returns the number of lines and whether all text fit.
int lineCount(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how much text this line takes, so it has to be set before the next
        // createLine.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The font and text paintFittedLine draws: shrunk down to minScale to fit the width, then elided.
std::pair<QFont, QString> fittedLine(double width, const QString& text, QFont font, double minScale)
{
    // Steps down by 0.05; the 1e-9 absorbs rounding from the repeated subtraction, so a floor of
    // 0.8 is itself tried. The second test accepts the last step even if the text is still too
    // wide, leaving the rest to eliding. A floor between steps isn't reached: with 0.72 the last
    // size tried is 0.75.
    for (double scale = 1.0; scale >= minScale - 1e-9; scale -= 0.05) {
        const QFont f = scaled(font, scale);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width || scale - 0.05 < minScale - 1e-9) {
            font = f;
            break;
        }
    }
    QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    return {font, shown};
}
} // namespace

void paintFittedLine(QPainter& p, const QRectF& rect, const QString& text, QFont font, double minScale,
                     Qt::Alignment alignment)
{
    const auto [fitted, shown] = fittedLine(rect.width(), text, std::move(font), minScale);
    p.setFont(fitted);
    p.drawText(rect, int(alignment | Qt::TextSingleLine), shown);
}

void paintGlowingLine(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, double minScale,
                      Qt::Alignment alignment, const QColor& color, const QColor& glowColor)
{
    // Fitted and laid out once, drawn five times: the glow around the letters, then the letters.
    const auto [fitted, shown] = fittedLine(rect.width(), text, font, minScale);
    p.setFont(fitted);
    QStaticText line(shown);
    line.setTextFormat(Qt::PlainText);
    line.prepare(p.transform(), fitted);
    // Placed in the rectangle as drawText places one line: by its advance and its font's height.
    const QSizeF size(line.size().width(), QFontMetricsF(fitted).height());
    QPointF at = rect.topLeft();
    if (alignment & Qt::AlignHCenter)
        at.rx() += (rect.width() - size.width()) / 2;
    else if (alignment & Qt::AlignRight)
        at.rx() += rect.width() - size.width();
    if (alignment & Qt::AlignVCenter)
        at.ry() += (rect.height() - size.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        at.ry() += rect.height() - size.height();
    if (glowColor.alpha() > 0) {
        p.setPen(QColor::fromRgbF(glowColor.redF(), glowColor.greenF(), glowColor.blueF(), glowColor.alphaF() * 0.25f));
        // Four copies, each one unit to a side and at a quarter of the glow's alpha, add up where
        // they overlap. The letters are drawn last so they stay crisp on top.
        for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            p.drawStaticText(at + d, line);
    }
    p.setPen(color);
    p.drawStaticText(at, line);
}

namespace {
// The largest size from the full one down to minScale at which the text fits in maxLines.
QFont fittingFont(const QString& text, const QFont& font, double width, int maxLines, double minScale)
{
    for (double scale = 1.0; scale >= minScale - 1e-9; scale -= 0.05) {
        const QFont f = scaled(font, scale);
        if (lineCount(text, f, width) <= maxLines)
            return f;
    }
    // Reached when no step fits. The floor is used exactly, even if it lies between steps, and the
    // text may still need more than maxLines there.
    return scaled(font, minScale);
}
} // namespace

double wrappedTextHeight(const QString& text, const QFont& font, double width, int maxLines, double minScale)
{
    const QFont chosen = fittingFont(text, font, width, maxLines, minScale);
    // Lines beyond maxLines don't count: text that needs 5 lines at the smallest size with
    // maxLines 3 takes three line heights.
    return std::min(lineCount(text, chosen, width), maxLines) * QFontMetricsF(chosen).height();
}

void paintWrappedText(QPainter& p, const QRectF& rect, const QString& text, QFont font, int maxLines, double minScale)
{
    const QFont chosen = fittingFont(text, font, rect.width(), maxLines, minScale);
    p.setFont(chosen);
    const QFontMetricsF metrics(chosen);
    QTextLayout layout(text, chosen);
    QTextOption option;
    // The wrap mode must match the one in lineCount, or the lines painted here would differ from
    // those the font was chosen for.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = rect.top();
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const QString lineText = text.mid(line.textStart(), line.textLength());
        // True when the final permitted line leaves text over: starting at 12 with length 10 in a
        // text of 30, it ends at 22. All text from 12 on is then elided, so the cut falls at the
        // full width and not at a word break. simplified() turns line breaks in that remainder
        // into spaces.
        const bool last = i == maxLines - 1 && line.textStart() + line.textLength() < text.size();
        const QString shown = last
            ? metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, rect.width())
            : lineText.trimmed();
        // drawText at a point takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(rect.left(), y + metrics.ascent()), shown);
        y += metrics.height();
    }
    layout.endLayout();
}

} // namespace orvane

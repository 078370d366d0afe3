/*
 * Draws a board pad from a single state value and repaints only when that value changes. Both the
 * constructor and setState pass the state through normalized, so painting can rely on a progress
 * from 0 to 1. The presence of a title decides whether the pad counts as assigned, and with
 * playing it selects the colours, opacities and rims. plateRect is shared by painting and hit
 * testing, which keeps the clickable area on the visible plate.
 */
#include "Orvane/ui/kit/ConsolePad.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane {

namespace {
// Margin on each side of the plate in which the outer glow can show.
constexpr double kGlowRoom = 10;

// Progress kept within 0 to 1 (NaN: none).
ConsolePadState normalized(ConsolePadState state)
{
    // NaN needs its own test because clamp would let it through. It also never equals itself, so
    // setState would see a change on every call.
    state.progress = std::isnan(state.progress) ? 0 : std::clamp(state.progress, 0.0, 1.0);
    return state;
}
} // namespace

ConsolePad::ConsolePad(ConsolePadState state, QWidget* parent)
    : QAbstractButton(parent), state_(normalized(std::move(state)))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    nameForAccessibility();
}

void ConsolePad::setState(const ConsolePadState& state)
{
    // The board sets every pad on each tick while one plays: only a pad whose face changed
    // repaints.
    ConsolePadState next = normalized(state);
    // Compared after normalizing: progress 1.2 following 1.0 is no change, as both are held as 1.
    if (next == state_)
        return;
    state_ = std::move(next);
    nameForAccessibility();
    update();
}

void ConsolePad::nameForAccessibility()
{
    // Only an absent title reads as empty; a title that is present but blank still counts as
    // assigned, as it does in painting.
    setAccessibleName(state_.title ? *state_.title : tr("Button %1, empty").arg(state_.slot));
}

QString ConsolePad::slotText(long long slot)
{
    char text[32];
    // Pads to at least two digits: 7 becomes "07" and 123 stays "123". The buffer has room for any
    // long long.
    std::snprintf(text, sizeof text, "%02lld", slot);
    return QString::fromLatin1(text);
}

QString ConsolePad::emptyText(bool compact)
{
    return compact ? tr("EMPTY") : tr("+ ASSIGN");
}

QColor ConsolePad::baseColor() const
{
    return state_.playing ? systemRed() : state_.color;
}

double ConsolePad::glowOpacity() const
{
    // An unassigned pad has no outer glow, even if its state says it is playing.
    if (!state_.title)
        return 0;
    return state_.playing ? 0.7 : 0.25;
}

double ConsolePad::glowRadius() const
{
    return state_.playing ? 22 : 10;
}

QSize ConsolePad::sizeHint() const
{
    // Includes the glow margin on both sides: 220 by 170 leaves a plate of 200 by 150, and the
    // compact 150 by 110 leaves 130 by 90.
    return state_.compact ? QSize(150, 110) : QSize(220, 170);
}

QRectF ConsolePad::plateRect() const
{
    return QRectF(rect()).adjusted(kGlowRoom, kGlowRoom, -kGlowRoom, -kGlowRoom);
}

bool ConsolePad::hitButton(const QPoint& pos) const
{
    // The whole rounded pad, transparent corners included: its bounding rectangle.
    return plateRect().contains(pos);
}

// Paints from back to front: outer glow, plate, inner face with its sheen and rim, progress ring,
// then the slot number, icon and texts. Each layer lies over the earlier ones, so the order
// matters.
void ConsolePad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool compact = state_.compact;
    const bool assigned = state_.title.has_value();
    const bool playing = state_.playing;
    const double R = compact ? 14 : 18;
    const double r = compact ? 11 : 14;
    const double P = compact ? 4 : 6;
    const QColor base = baseColor();
    const QRectF plate = plateRect();
    const QRectF inner = plate.adjusted(P, P, -P, -P);
    const QPainterPath plateShape = roundedRectPath(plate, R);
    const QPainterPath innerShape = roundedRectPath(inner, r);

    paintGlow(p, plateShape, withOpacity(base, glowOpacity()), glowOpacity() > 0 ? glowRadius() : 0);
    p.fillPath(plateShape, QColor::fromRgbF(0, 0, 0, 0.55f));
    p.strokePath(plateShape, QPen(QColor::fromRgbF(1, 1, 1, 0.05f), 1));

    QRadialGradient glow(inner.left() + inner.width() * 0.5, inner.top() + inner.height() * 0.35, compact ? 90 : 220);
    const double from = !assigned ? 0.04 : playing ? 0.85 : 0.35;
    const double to = assigned ? 0.08 : 0.02;
    // Gradient stops are fractions of the radius, so this keeps the innermost 4 points at full
    // strength: 4 / 220 is about 0.018, and 4 / 90 about 0.044.
    const double startStop = 4.0 / (compact ? 90 : 220);
    glow.setColorAt(0, withOpacity(base, from));
    glow.setColorAt(startStop, withOpacity(base, from));
    glow.setColorAt(1, withOpacity(base, to));
    p.fillPath(innerShape, glow);

    QLinearGradient sheen(inner.topLeft(), inner.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.14f));
    sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.02f));
    p.fillPath(innerShape, sheen);
    const double rimOpacity = !assigned ? 0.15 : playing ? 1.0 : 0.55;
    p.strokePath(innerShape, QPen(withOpacity(base, rimOpacity), playing ? 2 : 1));

    if (playing && state_.progress > 0) {
        QPen ring(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        const double length = innerShape.length();
        // Dash lengths count in pen widths, hence the division by 3. On an outline 600 long,
        // progress 0.25 gives a dash of 50 units, or 150 points, and a gap of 201 units, longer
        // than the outline, so no second dash appears. At 1 the pen stays solid and closes the
        // ring.
        if (state_.progress < 1)
            ring.setDashPattern({state_.progress * length / 3, length / 3 + 1});
        QPainterPath ringPath = innerShape;
        // The stroker takes over the pen's dashes, so the glow follows only the part of the ring
        // that is drawn.
        paintGlow(p, QPainterPathStroker(ring).createStroke(ringPath), QColor::fromRgbF(1, 1, 1, 0.5f), 4);
        p.strokePath(ringPath, ring);
    }

    // Content column.
    const double pad = compact ? 12 : 20;
    const double gap = compact ? 4 : 8;
    const QRectF content = plate.adjusted(pad, pad, -pad, -pad);
    const QFont slotFont = kitFont(compact ? 11 : 14, QFont::Bold, KitFontDesign::monospaced);
    const QColor slotColor = !assigned ? labelDim() : playing ? systemRed() : state_.color;
    const QString slot = slotText(state_.slot);
    const QSizeF slotSize = idealTextSize(slot, slotFont);
    p.setFont(slotFont);
    // A faint copy one point lower goes first, so the number itself lies on top of it.
    if (assigned) {
        p.setPen(withOpacity(base, 0.3));
        p.drawText(QRectF(content.topLeft() + QPointF(0, 1), slotSize), Qt::AlignLeft | Qt::AlignTop, slot);
    }
    p.setPen(slotColor);
    p.drawText(QRectF(content.topLeft(), slotSize), Qt::AlignLeft | Qt::AlignTop, slot);
    if (assigned) {
        const double iconSize = compact ? 18 : 30;
        const QRectF iconRect(content.right() - iconSize, content.top(), iconSize, iconSize);
        // The glow comes from a rounded square 4 points inside the icon's box, not from the
        // symbol's own outline.
        paintGlow(p, roundedRectPath(iconRect.adjusted(4, 4, -4, -4), iconSize / 3), withOpacity(base, 0.3), 6);
        paintSymbol(p, iconRect, state_.icon, playing ? QColor(Qt::white) : state_.color);
    }

    if (assigned) {
        const QFont titleFont = kitFont(compact ? 12 : 19, QFont::Black, KitFontDesign::standard, 0, true);
        const int lines = compact ? 3 : 2;
        const QFont subFont = kitFont(9, QFont::Bold, KitFontDesign::standard, 1.2);
        const bool showSub = !compact && !state_.subtitle.isEmpty();
        const double subH = showSub ? QFontMetricsF(subFont).height() : 0;
        const double titleH = QFontMetricsF(titleFont).height() * lines;
        // Space for the subtitle and its gap is set aside only when it is shown; compact pads
        // leave it out, so their title reaches the bottom of the content.
        const double bottom = content.bottom() - (showSub ? subH + gap : 0);
        const QRectF titleRect(content.left(), std::max(content.top() + slotSize.height() + gap, bottom - titleH),
                               content.width(), titleH);
        // The title sits at the bottom of the column, above the subtitle.
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.94f));
        const QString title = state_.title->toUpper();
        // Measured with the same font, width, line limit and 0.75 as the painting below, so the
        // two agree. A title that needs 24 of 48 points is drawn in the lower 24, which keeps
        // short titles at the bottom.
        const double used =
            std::min(titleRect.height(), wrappedTextHeight(title, titleFont, titleRect.width(), lines, 0.75));
        paintWrappedText(p, QRectF(titleRect.left(), titleRect.bottom() - used, titleRect.width(), used), title,
                         titleFont, lines, 0.75);
        if (showSub) {
            p.setPen(labelDim());
            paintFittedLine(p, QRectF(content.left(), content.bottom() - subH, content.width(), subH),
                            state_.subtitle.toUpper(), subFont, 1.0, Qt::AlignLeft | Qt::AlignVCenter);
        }
    } else {
        const QFont emptyFont = kitFont(10, QFont::Bold, KitFontDesign::standard, 1.6);
        const double h = QFontMetricsF(emptyFont).height();
        p.setPen(labelDim());
        // The empty slot's text takes the lowest line of the content, where an assigned full-size
        // pad has its subtitle.
        paintFittedLine(p, QRectF(content.left(), content.bottom() - h, content.width(), h), emptyText(compact),
                        emptyFont, 1.0, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace orvane

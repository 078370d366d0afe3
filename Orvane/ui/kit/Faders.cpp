/*
 * Paints the faders and the knob and turns mouse events into writes of the bound value. Painting
 * reads the current value each time and gets its geometry from ControlMath, so no cap or pointer
 * position is stored. The horizontal fader maps the pointer straight to a value. The other two
 * share a small state machine: a press records the point, the first real movement records the
 * start, later moves write a value computed from that start, and a release clears both. Subclasses
 * decide what the start is, and must read it the same way in dragStart and dragValue.
 */
#include "Orvane/ui/kit/Faders.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace orvane {

namespace {

void paintTrackAndLevel(QPainter& p, const QRectF& track, const QRectF& level)
{
    const QPainterPath trackShape = capsulePath(track);
    p.fillPath(trackShape, QColor::fromRgbF(0, 0, 0, 0.9f));
    p.strokePath(trackShape, QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 0.5));
    // With the cap at the low end, or at the zero line of an upright fader, the level has no
    // length, so its glow is skipped along with its fill.
    if (level.width() > 0 && level.height() > 0) {
        const QPainterPath levelShape = capsulePath(level);
        paintGlow(p, levelShape, withOpacity(consoleAmber(), 0.7), 3);
        p.fillPath(levelShape, consoleAmber());
    }
}

void paintCap(QPainter& p, const QRectF& cap, const QGradientStops& stops, const QRectF& centreLine, double shadowDown)
{
    const QPainterPath shape = roundedRectPath(cap, 3);
    // The shadow goes down first so that the cap's fill covers all but its edges.
    paintGlow(p, shape, QColor::fromRgbF(0, 0, 0, 0.7f), 2, QPointF(0, shadowDown));
    QLinearGradient fill(cap.topLeft(), cap.bottomLeft());
    fill.setStops(stops);
    p.fillPath(shape, fill);
    p.fillRect(centreLine, QColor::fromRgbF(0, 0, 0, 0.75f));
}

} // namespace

// ---- ConsoleFader ---------------------------------------------------------------------------

ConsoleFader::ConsoleFader(Binding<double> value, ValueRange range, double step, double cap, QWidget* parent)
    : ValueControl(std::move(value), range, parent), step_(step), cap_(cap)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(28);
}

void ConsoleFader::paintControl(QPainter& p)
{
    const double W = width();
    const double midY = 14;
    // The track runs between the two places where the cap's centre can stop, so the first and last
    // ticks mark the ends of the range.
    const double left = cap_ / 2;
    const double right = W - cap_ / 2;
    const QColor tick = QColor::fromRgbF(1, 1, 1, 0.2f);
    for (int i = 0; i <= 10; ++i) {
        const double h = (i % 5 == 0) ? 22 : 12;
        const double x = left + (right - left) * i / 10.0;
        p.fillRect(QRectF(x - 0.5, midY - h / 2, 1, h), tick);
    }
    const double x = horizontalFaderCapX(value(), range(), W, cap_);
    // x is the cap's left edge, but it also equals the distance from the track's start to the
    // cap's centre, as both are shifted by half a cap. The level therefore ends under the cap's
    // centre line. A range without span gives 0 / 0, and the NaN test then leaves the level out.
    const double levelWidth = (std::isnan(x) || x < 0) ? 0 : x;
    paintTrackAndLevel(p, QRectF(left, midY - 2.5, right - left, 5), QRectF(left, midY - 1, levelWidth, 2));
    const QRectF cap(x, midY - 13, cap_, 26);
    paintCap(p, cap, {{0, greyWhite(0.82)}, {1, greyWhite(0.45)}},
             QRectF(cap.center().x() - 0.75, cap.top() + 4, 1.5, cap.height() - 8), 1);
}

void ConsoleFader::dragTo(double x)
{
    if (!canEdit())
        return;
    writeValue(horizontalFaderDragValue(x, range(), step_, width(), cap_));
}

void ConsoleFader::mousePressEvent(QMouseEvent* event)
{
    // A press alone already moves the fader to the pointer; there is no threshold as in
    // RelativeDragControl.
    if (event->button() == Qt::LeftButton)
        dragTo(event->position().x());
}

void ConsoleFader::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() is NoButton, so the held buttons have to be read from buttons().
    if (event->buttons() & Qt::LeftButton)
        dragTo(event->position().x());
}

// ---- RelativeDragControl ---------------------------------------------------------------------

RelativeDragControl::RelativeDragControl(Binding<double> value, ValueRange range, std::optional<double> resetTo,
                                         QWidget* parent)
    : ValueControl(std::move(value), range, parent), resetTo_(resetTo)
{
}

void RelativeDragControl::mousePressEvent(QMouseEvent* event)
{
    // Only the point is stored here, so a plain click leaves the value alone.
    if (event->button() == Qt::LeftButton)
        pressAt_ = event->position();
}

void RelativeDragControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressAt_ || !canEdit())
        return;
    const QPointF d = event->position() - *pressAt_;
    // The threshold applies only until the drag has begun. After that, moving back to the pressed
    // point must still write, or the start value could not be reached again.
    if (!start_ && std::hypot(d.x(), d.y()) < 1)
        return; // not yet a drag
    // The start is taken once, and each move applies the whole translation to it. Adding small
    // moves to the already rounded value instead would lose every move shorter than half a step.
    if (!start_)
        start_ = dragStart();
    writeValue(dragValue(*start_, d));
}

void RelativeDragControl::mouseReleaseEvent(QMouseEvent*)
{
    // Both must go: a leftover start would make the next drag begin from an old value.
    pressAt_.reset();
    start_.reset();
}

void RelativeDragControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click as this event, not as a press, so the point
    // is recorded here too. A drag that continues from it takes its start after the reset.
    pressAt_ = event->position();
    if (canEdit() && resetTo_)
        writeValue(*resetTo_);
}

// ---- VerticalFader --------------------------------------------------------------------------

VerticalFader::VerticalFader(Binding<double> value, ValueRange range, double step, std::optional<double> resetTo,
                             double height, double capH, QWidget* parent)
    : RelativeDragControl(std::move(value), range, resetTo, parent), step_(step), height_(height), capH_(capH)
{
    // The initialiser list has already set height_, which sizeHint reads. During construction the
    // virtual call resolves to this class.
    setFixedSize(sizeHint());
}

QSize VerticalFader::sizeHint() const
{
    return QSize(44, int(std::ceil(height_)));
}

void VerticalFader::paintControl(QPainter& p)
{
    const auto g = verticalFaderGeometry(value(), range(), height_, capH_);
    const double cx = 22;
    for (int i = 0; i <= 6; ++i) {
        // The geometry describes the cap's top edge, so half a cap is added to place each mark
        // where the cap's centre would stand.
        const double y = capH_ / 2 + i / 6.0 * g.travel;
        const bool zero = i == g.zeroMark;
        const double w = zero ? 9 : 5;
        const QColor c = QColor::fromRgbF(1, 1, 1, zero ? 0.45f : 0.2f);
        p.fillRect(QRectF(cx - 7 - w, y - 0.5, w, 1), c);
        p.fillRect(QRectF(cx + 7, y - 0.5, w, 1), c);
    }
    // The level joins zero and the cap whichever is higher, hence the min for its top and the abs
    // for its height. With zeroY 24 and capY 144 it is 120 high; with the cap above zero it grows
    // upwards from the zero line.
    paintTrackAndLevel(p, QRectF(cx - 2.5, capH_ / 2, 5, g.travel),
                       QRectF(cx - 1, std::min(g.zeroY, g.capY) + capH_ / 2, 2, std::abs(g.capY - g.zeroY)));
    const QRectF cap(cx - 15, g.capY, 30, capH_);
    paintCap(p, cap, {{0, greyWhite(0.85)}, {0.5, greyWhite(0.50)}, {1, greyWhite(0.70)}},
             QRectF(cap.left() + 4, cap.center().y() - 0.75, cap.width() - 8, 1.5), 2);
}

double VerticalFader::dragStart() const
{
    return value();
}

double VerticalFader::dragValue(double start, QPointF translation) const
{
    return verticalFaderDragValue(start, translation.y(), range(), step_, height_, capH_);
}

// ---- ConsoleKnob ----------------------------------------------------------------------------

ConsoleKnob::ConsoleKnob(Binding<double> value, ValueRange range, double step, bool logarithmic,
                         std::optional<double> resetTo, double size, QWidget* parent)
    : RelativeDragControl(std::move(value), range, resetTo, parent), step_(step), logarithmic_(logarithmic), size_(size)
{
    setFixedSize(sizeHint());
}

QSize ConsoleKnob::sizeHint() const
{
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void ConsoleKnob::paintControl(QPainter& p)
{
    const double f = knobPosition(value(), range(), logarithmic_);
    const QRectF square(0, 0, size_, size_);
    const QRectF arcRect = square.adjusted(1.5, 1.5, -1.5, -1.5); // the stroke stays inside the square
    // Qt measures angles counter-clockwise from 3 o'clock: the arc starts 135 degrees clockwise
    // from there (lower left) and runs 270 degrees clockwise.
    QPainterPath track;
    // Without this, arcTo would first draw a line from the path's origin to the start of the arc.
    track.arcMoveTo(arcRect, -135);
    track.arcTo(arcRect, -135, -270);
    p.strokePath(track, QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 3, Qt::SolidLine, Qt::RoundCap));
    if (f > 0) {
        QPainterPath level;
        level.arcMoveTo(arcRect, -135);
        // At f = 0.5 the arc sweeps 135 degrees and ends straight up, where knobPointerAngle gives
        // 0, so the level's end and the pointer agree.
        level.arcTo(arcRect, -135, -270 * f);
        const QPen pen(consoleAmber(), 3, Qt::SolidLine, Qt::RoundCap);
        // The level is an open line, so the stroker turns it into the outline of its stroke, and
        // the glow follows the visible band.
        paintGlow(p, QPainterPathStroker(pen).createStroke(level), withOpacity(consoleAmber(), 0.5), 3);
        p.strokePath(level, pen);
    }
    const QRectF face = square.adjusted(7, 7, -7, -7);
    QPainterPath faceShape;
    faceShape.addEllipse(face);
    paintGlow(p, faceShape, QColor::fromRgbF(0, 0, 0, 0.6f), 2, QPointF(0, 2));
    QRadialGradient shade(face.left() + face.width() * 0.4, face.top() + face.height() * 0.3, size_ / 2);
    shade.setColorAt(0, greyWhite(0.42));
    // The radius is size_ / 2, so this stop lies 1 unit from the gradient's centre. The min keeps
    // it a valid stop for sizes below 2.
    shade.setColorAt(std::min(1.0, 2.0 / size_), greyWhite(0.42));
    shade.setColorAt(1, greyWhite(0.16));
    p.fillPath(faceShape, shade);
    p.strokePath(faceShape, QPen(QColor::fromRgbF(0, 0, 0, 0.6f), 1));

    p.save();
    // The origin moves to the centre before the rotation, so the pointer turns about the knob's
    // middle and not the widget's corner. Upwards is negative y: at size 40 the mark spans -12 to
    // -4.
    p.translate(square.center());
    p.rotate(knobPointerAngle(f));
    p.fillPath(capsulePath(QRectF(-1, -0.2 * size_ - 0.1 * size_, 2, 0.2 * size_)), Qt::white);
    p.restore();
}

double ConsoleKnob::dragStart() const
{
    // The position is remembered, not the value, so that equal movements turn the knob equally on
    // a logarithmic scale too.
    return knobPosition(value(), range(), logarithmic_);
}

double ConsoleKnob::dragValue(double start, QPointF translation) const
{
    return knobDragValue(start, translation.x(), translation.y(), range(), step_, logarithmic_);
}

} // namespace orvane

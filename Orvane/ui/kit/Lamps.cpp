/*
 * Paints four small indicators from the values they were given. The two text lamps share lampSize
 * and paintLamp: the first adds padding and glow room around the text, the second takes the glow
 * room off again to find the plate, so both have to use the same constants. Setters compare first,
 * then store, rename and repaint; only OnAirLight can change its size, since its text is free,
 * while StateLamp picks from fixed texts and reserves the widest.
 */
#include "Orvane/ui/kit/Lamps.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/KitText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <utility>

namespace orvane {

namespace {

constexpr double kDot = 9;
constexpr double kLampPadX = 12;
constexpr double kLampPadY = 7;
constexpr double kLampGlowRoom = 6; // room around lamps for their glow

QFont lampFont()
{
    return kitFont(13, QFont::Black, KitFontDesign::rounded, 2);
}

QFont ledLabelFont()
{
    return kitFont(9, QFont::Bold, KitFontDesign::standard, 1.6);
}

// Rounds up so that the text is not cut: a text of 80.4 by 16 gives 80.4 + 24 + 12 = 116.4, so
// 117, by 16 + 14 + 12 = 42.
QSize lampSize(const QString& text)
{
    const QSizeF t = idealTextSize(text, lampFont());
    return QSize(int(std::ceil(t.width() + 2 * kLampPadX + 2 * kLampGlowRoom)),
                 int(std::ceil(t.height() + 2 * kLampPadY + 2 * kLampGlowRoom)));
}

// The rounded plate of the text lamps: gradient fill, black rim, glow.
void paintLamp(QPainter& p, const QRectF& bounds, const QColor& top, const QColor& bottom, const QColor& glow,
               double glowRadius, const QString& text, const QColor& textColor)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // Takes off the glow room that lampSize added; a glow drawn up to the widget's edge would be
    // clipped.
    const QRectF plate = bounds.adjusted(kLampGlowRoom, kLampGlowRoom, -kLampGlowRoom, -kLampGlowRoom);
    const QPainterPath shape = roundedRectPath(plate, 6);
    // Drawn before the fill, so that the plate lies over the glow.
    paintGlow(p, shape, glow, glowRadius);
    QLinearGradient fill(plate.topLeft(), plate.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(shape, fill);
    p.strokePath(shape, QPen(QColor::fromRgbF(0, 0, 0, 0.7f), 1));
    p.setPen(textColor);
    p.setFont(lampFont());
    p.drawText(plate, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace

Screw::Screw(QWidget* parent) : QWidget(parent)
{
    setFixedSize(9, 9);
}

void Screw::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r(0, 0, 9, 9);
    QLinearGradient head(r.topLeft(), r.bottomRight());
    head.setColorAt(0, greyWhite(0.55));
    head.setColorAt(1, greyWhite(0.22));
    p.setPen(Qt::NoPen);
    p.setBrush(head);
    p.drawEllipse(r);
    // The slot is drawn around the origin, moved to the centre and turned by 35 degrees. The
    // restore brings back plain coordinates for the rim, which is drawn last and so lies over the
    // slot's ends.
    p.save();
    p.translate(r.center());
    p.rotate(35);
    p.fillRect(QRectF(-0.75, -4.5, 1.5, 9), QColor::fromRgbF(0, 0, 0, 0.6f));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.5f), 0.5));
    p.drawEllipse(r);
}

LED::LED(QColor color, bool on, std::optional<QString> label, QWidget* parent)
    : QWidget(parent), color_(color), on_(on), label_(std::move(label))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The name keeps the label's own case; only the painted text is upper case.
    if (label_)
        setAccessibleName(*label_);
}

void LED::setOn(bool on)
{
    if (on_ != on) {
        on_ = on;
        update();
    }
}

QString LED::shownLabel() const
{
    return label_ ? label_->toUpper() : QString();
}

QSize LED::sizeHint() const
{
    // 9 + 10 = 19 for the dot. A label 30.2 wide makes 19 + 6 + 30.2 = 55.2, so 56. paintEvent
    // starts the label at the same 25: 5 + 9 + 5 + 6.
    const double dot = kDot + 2 * 5; // the dot and room for its glow
    if (!label_)
        return QSize(int(dot), int(dot));
    const QSizeF t = idealTextSize(shownLabel(), ledLabelFont());
    return QSize(int(std::ceil(dot + 6 + t.width())), int(std::ceil(std::max(dot, t.height()))));
}

void LED::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF dot(5, (height() - kDot) / 2, kDot, kDot);
    QPainterPath circle;
    circle.addEllipse(dot);
    if (on_)
        paintGlow(p, circle, withOpacity(color_, 0.9), 5);
    // Unlit, the dot keeps its colour at low opacity, so it can still be told what colour it would
    // light in.
    p.fillPath(circle, on_ ? color_ : withOpacity(color_, 0.18));
    // Centred up and to the left of the dot's middle, which makes the flat circle look domed.
    QRadialGradient highlight(dot.left() + 0.35 * kDot, dot.top() + 0.30 * kDot, 5);
    highlight.setColorAt(0, QColor::fromRgbF(1, 1, 1, on_ ? 0.7f : 0.1f));
    highlight.setColorAt(1, Qt::transparent);
    p.fillPath(circle, highlight);
    if (label_) {
        p.setPen(labelDim());
        p.setFont(ledLabelFont());
        // The rectangle runs past the right edge, which does no harm as the text is aligned left
        // and the widget clips.
        p.drawText(QRectF(dot.right() + 5 + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
    }
}

OnAirLight::OnAirLight(bool on, QString text, QWidget* parent) : QWidget(parent), on_(on), text_(std::move(text))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(on_, text_));
}

void OnAirLight::setState(bool on, const QString& text)
{
    if (on == on_ && text == text_)
        return;
    // The size depends on the text alone, so switching on or off needs no new layout.
    const bool resized = text != text_;
    on_ = on;
    text_ = text;
    setAccessibleName(accessibleLabel(on_, text_));
    if (resized)
        updateGeometry();
    update();
}

QSize OnAirLight::sizeFor(const QString& text)
{
    return lampSize(text);
}

QString OnAirLight::accessibleLabel(bool on, const QString& text)
{
    // Off, the text is still painted dimly but is left out of the name.
    if (!on)
        return QStringLiteral("Nothing playing");
    QString label = text.toLower();
    bool wordStart = true;
    for (QChar& c : label) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // Only a space starts a new word: "ON-AIR" becomes "On-air", and "2ND SHOW" becomes "2nd
        // Show" because the digit ends the word's start.
        wordStart = c.isSpace();
    }
    return label;
}

QSize OnAirLight::sizeHint() const
{
    return lampSize(text_);
}

void OnAirLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (on_)
        paintLamp(p, rect(), consoleColor(1.0, 0.25, 0.2), consoleColor(0.75, 0.05, 0.05),
                  withOpacity(systemRed(), 0.8), 14, text_, Qt::white);
    else
        paintLamp(p, rect(), consoleColor(0.17, 0.07, 0.07), consoleColor(0.11, 0.04, 0.04), Qt::transparent, 0, text_,
                  consoleColor(0.35, 0.12, 0.12));
}

StateLamp::StateLamp(bool live, bool held, QWidget* parent) : QWidget(parent), live_(live), held_(held)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(live_, held_));
}

void StateLamp::setState(bool live, bool held)
{
    if (live == live_ && held == held_)
        return;
    live_ = live;
    held_ = held;
    setAccessibleName(accessibleLabel(live_, held_));
    // No updateGeometry is needed: sizeHint already covers each text the lamp can show.
    update();
}

QString StateLamp::lampText(bool live, bool held)
{
    // A hold counts only while live, which leaves three texts. sizeHint goes through these three,
    // so a new text here has to be added there too.
    if (!live)
        return tr("STANDBY");
    return held ? tr("LIVE \u00B7 HOLD") : tr("LIVE");
}

QString StateLamp::accessibleLabel(bool live, bool held)
{
    if (!live)
        return tr("Standby");
    return held ? tr("Live, schedule on hold") : tr("Live");
}

QSize StateLamp::sizeHint() const
{
    // As wide as its widest text, so that the lamp keeps its size from Standby to Live to held.
    QSize widest;
    for (const auto& [live, held] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}})
        widest = widest.expandedTo(lampSize(lampText(live, held)));
    return widest;
}

void StateLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour follows live_ alone; a hold shows only in the text.
    const QColor base = live_ ? lampGreen() : lampYellow();
    paintLamp(p, rect(), base, withOpacity(base, 0.8), withOpacity(base, 0.6), 10, lampText(live_, held_),
              live_ ? QColor(Qt::white) : lampInk());
}

} // namespace orvane

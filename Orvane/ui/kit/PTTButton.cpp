/*
 * Turns mouse contact into at most one push-to-talk down per hold and paints the label and the red
 * wash. Mouse, hide, disable, ungrab and deactivate events all go through the PTTHold member,
 * whose holding flag decides whether a port is called. What is drawn depends on setLiveState and
 * not on the hold, so a press alone does not change the look.
 */
#include "Orvane/ui/kit/PTTButton.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/GlassSurface.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

// An open microphone wins over a live talk: pttLabel(true, true) gives "TALK NOW".
std::string pttLabel(bool micOpen, bool live)
{
    if (micOpen)
        return "TALK NOW";
    return live ? "Chime\u2026" : "Hold to talk";
}

void PTTHold::pressed()
{
    if (holding_)
        return;
    // Set before the port is called, so a press that arrives from inside the callback is ignored.
    holding_ = true;
    ports_.pushToTalk(true);
}

void PTTHold::released()
{
    // Cleared first, so an endHold reached from inside endMicTalk does nothing. The port is called
    // only if the microphone is reported on at this moment.
    holding_ = false;
    if (ports_.micEnabled())
        ports_.endMicTalk();
}

void PTTHold::endHold()
{
    if (holding_)
        released();
}

PTTButton::PTTButton(PTTHold::Ports ports, bool compact, QWidget* parent)
    : QWidget(parent), hold_(std::move(ports)), compact_(compact)
{
    setAccessibleName(QStringLiteral("Push to talk"));
    setAccessibleDescription(QStringLiteral("Hold to talk on the PA"));
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

PTTButton::~PTTButton()
{
    // Whatever the ports refer to must still be alive here, since a hold in progress calls them.
    hold_.endHold();
}

void PTTButton::setLiveState(bool micOpen, bool live)
{
    if (micOpen == micOpen_ && live == live_)
        return;
    micOpen_ = micOpen;
    live_ = live;
    update();
}

QString PTTButton::label() const
{
    return QString::fromStdString(pttLabel(micOpen_, live_));
}

QSize PTTButton::sizeHint() const
{
    return compact_ ? QSize(110, 28) : QSize(150, 64);
}

void PTTButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const InsettableShape shape{QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12};
    const ColorScheme scheme = colorSchemeOf(*this);
    paintGlassBackground(p, shape, live_ ? std::optional<QColor>(systemRed()) : std::nullopt, scheme);
    const QColor text = live_ ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    p.setPen(text);
    p.setFont(kitFont(compact_ ? 13 : 17, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, label());
}

void PTTButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    hold_.pressed();
    event->accept();
}

void PTTButton::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging outside keeps the talk; only the release ends it.
    if (event->buttons() & Qt::LeftButton)
        hold_.pressed();
}

void PTTButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // released() does not check the flag itself; this stops a second end when a hide or a lost
    // grab has already closed the hold.
    if (hold_.holding())
        hold_.released();
}

void PTTButton::hideEvent(QHideEvent* event)
{
    hold_.endHold();
    QWidget::hideEvent(event);
}

void PTTButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hold_.endHold();
    QWidget::changeEvent(event);
}

bool PTTButton::event(QEvent* event)
{
    // The pointer grab taken away (a modal sheet, a relock, another window): the talk ends.
    if (event->type() == QEvent::UngrabMouse || event->type() == QEvent::WindowDeactivate)
        hold_.endHold();
    return QWidget::event(event);
}

} // namespace orvane

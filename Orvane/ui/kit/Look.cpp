/*
 * Converts looks to and from their stored words and paints the backdrop in the current look.
 */
#include "Orvane/ui/kit/Look.h"

#include "Orvane/ui/kit/ConsolePanel.h"

#include <QPaintEvent>
#include <QPainter>

namespace orvane {

std::string_view rawValue(Look look)
{
    return look == Look::plain ? "plain" : "console";
}

std::optional<Look> lookFromRaw(std::string_view word)
{
    if (word == "plain")
        return Look::plain;
    if (word == "console")
        return Look::console;
    return std::nullopt;
}

Backdrop::Backdrop(Look look, QWidget* parent) : QWidget(parent), look_(look)
{
    // Qt no longer clears the area first, so paintEvent has to cover each exposed pixel in both
    // looks.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Backdrop::setLook(Look look)
{
    if (look_ == look)
        return;
    look_ = look;
    update();
}

void Backdrop::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // 108 means divided by 1.08, so a window grey of 216 becomes about 200.
    if (look_ == Look::console)
        paintConsolePanel(p, rect(), event->rect());
    else
        p.fillRect(rect(), palette().color(QPalette::Window).darker(108));
}

} // namespace orvane

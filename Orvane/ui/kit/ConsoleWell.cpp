/*
 * Draws a recessed well around a wrapped widget in two passes with the same rectangle and radius:
 * the fill is the surface's background, and the rim is its overlay, so the content cannot cover
 * the edge.
 */
#include "Orvane/ui/kit/ConsoleWell.h"

#include "Orvane/ui/kit/KitPainting.h"

#include <QLinearGradient>
#include <QPainter>

namespace orvane {

void paintConsoleWellFill(QPainter& p, const QRectF& rect, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(roundedRectPath(rect, radius), QColor::fromRgbF(0, 0, 0, 0.38f));
    p.restore();
}

void paintConsoleWellRim(QPainter& p, const QRectF& rect, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient rim(rect.topLeft(), rect.bottomLeft());
    rim.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.8f));
    rim.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.07f));
    // A pen of width 1 straddles its path, so the inset of 0.5 keeps the whole stroke within rect.
    p.strokePath(roundedRectPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius), QPen(QBrush(rim), 1));
    p.restore();
}

ConsoleWell::ConsoleWell(QWidget* content, double radius, QWidget* parent)
    : LayeredSurface(content, parent), radius_(radius)
{
}

void ConsoleWell::paintBackground(QPainter& p, const QRectF& rect)
{
    paintConsoleWellFill(p, rect, radius_);
}

void ConsoleWell::paintOverlay(QPainter& p, const QRectF& rect)
{
    paintConsoleWellRim(p, rect, radius_);
}

ConsoleWell* consoleWell(QWidget* content, double radius)
{
    // No parent is passed, so the caller must give the well one or delete it.
    return new ConsoleWell(content, radius);
}

ConsoleWell* consoleWellBranch(QWidget* content, double radius)
{
    return consoleWell(content, radius);
}

} // namespace orvane

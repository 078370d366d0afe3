#pragma once
// The recessed console well behind any content: a dark rounded fill behind it and, over it, a
// rim dark at the top and faintly lit at the bottom. consoleWell wraps a widget in one; the
// content keeps its own size. consoleWellBranch is the panel background of the settings cards
// and the selectable list (this desktop has no glass, so it is always the well). Main thread.

#include "Orvane/ui/kit/LayeredSurface.h"

class QPainter;

namespace orvane {

void paintConsoleWellFill(QPainter& painter, const QRectF& rect, double radius);
void paintConsoleWellRim(QPainter& painter, const QRectF& rect, double radius);

class ConsoleWell : public LayeredSurface {
    Q_OBJECT
public:
    ConsoleWell(QWidget* content, double radius, QWidget* parent = nullptr);
    double radius() const { return radius_; }

protected:
    void paintBackground(QPainter& painter, const QRectF& rect) override;
    void paintOverlay(QPainter& painter, const QRectF& rect) override;

private:
    double radius_;
};

ConsoleWell* consoleWell(QWidget* content, double radius);
ConsoleWell* consoleWellBranch(QWidget* content, double radius);

} // namespace orvane

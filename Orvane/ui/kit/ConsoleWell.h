#pragma once
// The recessed console well behind any content: a dark rounded fill behind it and, over it, a
// rim dark at the top and faintly lit at the bottom. consoleWell wraps a widget in one; the
// content keeps its own size. consoleWellBranch is the panel background of the settings cards
// and the selectable list (this desktop has no glass, so it is always the well). Main thread.

#include <QWidget>

class QPainter;

namespace orvane {

void paintConsoleWellFill(QPainter& painter, const QRectF& rect, double radius);
void paintConsoleWellRim(QPainter& painter, const QRectF& rect, double radius);

class ConsoleWell : public QWidget {
    Q_OBJECT
public:
    ConsoleWell(QWidget* content, double radius, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* content_;
    QWidget* rim_;
    double radius_;
};

ConsoleWell* consoleWell(QWidget* content, double radius);
ConsoleWell* consoleWellBranch(QWidget* content, double radius);

} // namespace orvane

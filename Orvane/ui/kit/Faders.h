#pragma once
// The console's faders and knob, each bound to a value its caller owns (see ValueControl):
// ConsoleFader, a horizontal fader that follows the pointer absolutely; VerticalFader, an upright
// channel fader dragged relative to where the drag began, with a zero line and a double-click
// reset; ConsoleKnob, a 270-degree knob on a linear or logarithmic scale. Main thread.

#include "Orvane/ui/kit/ValueControl.h"

namespace orvane {

class ConsoleFader : public ValueControl {
    Q_OBJECT
public:
    ConsoleFader(Binding<double> value, ValueRange range, double step, double cap, QWidget* parent = nullptr);
    double accessibleStep() const override { return step_; }
    QSize sizeHint() const override { return {200, 28}; }

protected:
    void paintControl(QPainter& painter) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    void dragTo(double x);
    double step_;
    double cap_;
};

// A control dragged relative to where the drag began (a movement of at least 1 point starts
// it), reset by a double click when it has a reset value.
class RelativeDragControl : public ValueControl {
    Q_OBJECT
protected:
    RelativeDragControl(Binding<double> value, ValueRange range, std::optional<double> resetTo, QWidget* parent);
    // What the drag remembers at its first movement, and the value for a translation from it.
    virtual double dragStart() const = 0;
    virtual double dragValue(double start, QPointF translation) const = 0;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    std::optional<double> resetTo_;
    std::optional<QPointF> pressAt_;
    std::optional<double> start_;
};

class VerticalFader : public RelativeDragControl {
    Q_OBJECT
public:
    VerticalFader(Binding<double> value, ValueRange range, double step, std::optional<double> resetTo, double height,
                  double capH, QWidget* parent = nullptr);
    double accessibleStep() const override { return step_; }
    QSize sizeHint() const override;

protected:
    void paintControl(QPainter& painter) override;
    double dragStart() const override;
    double dragValue(double start, QPointF translation) const override;

private:
    double step_;
    double height_;
    double capH_;
};

class ConsoleKnob : public RelativeDragControl {
    Q_OBJECT
public:
    ConsoleKnob(Binding<double> value, ValueRange range, double step, bool logarithmic, std::optional<double> resetTo,
                double size, QWidget* parent = nullptr);
    double accessibleStep() const override { return 0; }
    QSize sizeHint() const override;

protected:
    void paintControl(QPainter& painter) override;
    double dragStart() const override;
    double dragValue(double start, QPointF translation) const override;

private:
    double step_;
    bool logarithmic_;
    double size_;
};

} // namespace orvane

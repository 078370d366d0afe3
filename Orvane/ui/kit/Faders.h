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

class VerticalFader : public ValueControl {
    Q_OBJECT
public:
    VerticalFader(Binding<double> value, ValueRange range, double step, std::optional<double> resetTo, double height,
                  double capH, QWidget* parent = nullptr);
    double accessibleStep() const override { return step_; }
    QSize sizeHint() const override;

protected:
    void paintControl(QPainter& painter) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    double step_;
    std::optional<double> resetTo_;
    double height_;
    double capH_;
    std::optional<QPointF> pressAt_;
    std::optional<double> start_;
};

class ConsoleKnob : public ValueControl {
    Q_OBJECT
public:
    ConsoleKnob(Binding<double> value, ValueRange range, double step, bool logarithmic, std::optional<double> resetTo,
                double size, QWidget* parent = nullptr);
    double accessibleStep() const override { return 0; }
    QSize sizeHint() const override;

protected:
    void paintControl(QPainter& painter) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    double step_;
    bool logarithmic_;
    std::optional<double> resetTo_;
    double size_;
    std::optional<QPointF> pressAt_;
    std::optional<double> start_;
};

} // namespace orvane

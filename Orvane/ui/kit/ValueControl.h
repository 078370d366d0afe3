#pragma once
// The common part of the faders and the knob: a bound 64-bit value over a closed range that the
// control draws and writes back while the operator drags; drawn at 40 % opacity and deaf to
// drags and double clicks while disabled (also inside a disabled container); presented to
// accessibility as a slider over the same value and range. Main thread.

#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/kit/ControlMath.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace orvane {

class ValueControl : public QWidget {
    Q_OBJECT
public:
    double value() const { return value_.get(); }
    const ValueRange& range() const { return range_; }
    // The accessibility step: the faders' step, 0 for the knob.
    virtual double accessibleStep() const = 0;
    // Writes the bound value (accessibility and drags); redraws.
    void writeValue(double v);

signals:
    // Emitted after each write through the binding.
    void valueWritten(double value);

protected:
    ValueControl(Binding<double> value, ValueRange range, QWidget* parent);
    void paintEvent(QPaintEvent*) override;
    virtual void paintControl(QPainter& painter) = 0;
    bool canEdit() const { return isEnabled(); }

private:
    Binding<double> value_;
    ValueRange range_;
};

} // namespace orvane

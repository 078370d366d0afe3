#pragma once
// One number edited inside a range: the upper-cased title in a 100 pt box, the kit's horizontal
// fader bound to the caller's value (its writes rounded to the step and held to the range), and
// a readout of the value through a printf-style format in a 78 pt box. A value set elsewhere shows
// as it is. Disabled with its container. Main thread.

#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/kit/ControlMath.h"

#include <QWidget>

namespace orvane {

class ConsoleFader;
class Readout;

class SliderRow : public QWidget {
    Q_OBJECT
public:
    SliderRow(const QString& title, Binding<double> value, ValueRange range, double step, QString format,
              QWidget* parent = nullptr);
    ConsoleFader* fader() const { return fader_; }
    QString readoutText() const;
    // Reads the bound value again (after it changed elsewhere).
    void refresh();

signals:
    void valueWritten(double value);

private:
    Binding<double> value_;
    QString format_;
    ConsoleFader* fader_;
    Readout* readout_;
};

// The format applied to the value, as printf would with one double argument.
QString formatSliderValue(const QString& format, double value);

} // namespace orvane

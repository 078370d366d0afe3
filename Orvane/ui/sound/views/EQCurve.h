#pragma once
// The response of a chain's EQ from 20 Hz to 20 kHz on a logarithmic axis over a +-15 dB grid:
// the filled area to 0 dB, a soft amber glow, the line, and a round handle on the curve for
// every band that is in. Only a picture; it edits nothing. The placement is public so that
// tests and the handles share it. Main thread.

#include "Orvane/model/sound/ProcessingChain.h"

#include <QPointF>
#include <QWidget>

#include <vector>

namespace orvane {

struct EQPlot {
    double width = 0; // the drawing area, inset 6 pt from the view
    double height = 0;
    double lo = -15;
    double hi = 15;

    double x(double hz) const;
    double y(double db) const;
};

// 200 frequencies from 20 Hz to 20 kHz, evenly on a logarithmic axis.
const std::vector<double>& eqCurveFrequencies();
// The curve's points, in the drawing area's coordinates.
std::vector<QPointF> eqCurvePoints(const ProcessingChain& chain, const EQPlot& plot);
// The handles: one per band that is in, on the curve at its frequency (none while the EQ is out).
std::vector<QPointF> eqCurveHandles(const ProcessingChain& chain, const EQPlot& plot);

class EQCurve : public QWidget {
    Q_OBJECT
public:
    explicit EQCurve(ProcessingChain chain, QWidget* parent = nullptr);
    void setChain(ProcessingChain chain);
    const ProcessingChain& chain() const { return chain_; }
    // The whole picture at 35 % (EQ out or the A / B bypass on).
    void setFaded(bool faded);
    EQPlot plot() const;
    QSize sizeHint() const override { return {480, 150}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ProcessingChain chain_;
    bool faded_ = false;
};

} // namespace orvane

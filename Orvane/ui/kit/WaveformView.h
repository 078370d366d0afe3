#pragma once
// The stored waveform of an announcement (its peak values) drawn as a row of bars mirrored about
// the horizontal mid-line, in one pass of plain rectangles. Hidden from accessibility. Main thread.

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <vector>

class QPainter;

namespace orvane {

// The bars for a canvas of width x height: one per 3 points of width, at least 8, never more
// than points; each the tallest point of its share, at least 1 point high.
std::vector<QRectF> waveformBars(const std::vector<float>& points, double width, double height);
// Paints the bars into rect in the colour at 75 % opacity.
void paintWaveform(QPainter& painter, const QRectF& rect, const std::vector<float>& points, const QColor& color);

class WaveformView : public QWidget {
    Q_OBJECT
public:
    WaveformView(std::vector<float> points, QColor color, QWidget* parent = nullptr);
    const std::vector<float>& points() const { return points_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<float> points_;
    QColor color_;
};

} // namespace orvane

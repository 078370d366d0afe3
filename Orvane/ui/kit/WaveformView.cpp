/*
 * Reduces stored peaks to as many bars as the width can show, then fills them centred on the
 * mid-line. The view keeps only points and colour and works the bars out again at each paint, so a
 * resize needs no cache update. A separate accessibility adapter marks the view invisible.
 */
#include "Orvane/ui/kit/WaveformView.h"

#include "Orvane/ui/kit/ConsolePalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace orvane {

std::vector<QRectF> waveformBars(const std::vector<float>& points, double width, double height)
{
    const auto n = static_cast<long long>(points.size());
    if (n == 0)
        return {};
    const auto perWidth = static_cast<long long>(std::trunc(width / 3));
    // 256 points at width 100 give 33 bars; at width 12 the floor gives 8, with pitch 1.5. Three
    // points give 3 bars at either width.
    const long long bars = std::min(n, std::max(perWidth, 8LL));
    const double pitch = width / double(bars);
    // Leaves a gap of 1 between bars until the pitch falls below 2; then the bar stays 1 wide and
    // the gap shrinks.
    const double barWidth = std::max(pitch - 1, 1.0);
    std::vector<QRectF> rects;
    rects.reserve(std::size_t(bars));
    for (long long g = 0; g < bars; ++g) {
        // Integer division shares out all points without gaps or overlap: 10 points in 4 bars
        // split as 0-1, 2-4, 5-6 and 7-9.
        const long long start = n * g / bars;
        const long long end = std::max(start + 1, n * (g + 1) / bars);
        float peak = points[std::size_t(start)];
        for (long long i = start + 1; i < end; ++i)
            peak = std::max(peak, points[std::size_t(i)]);
        double h = double(peak) * height;
        if (!(h >= 1)) // a negative peak, or one that is not a number, gives 1
            h = 1;
        rects.emplace_back(double(g) * pitch, (height - h) / 2, barWidth, h);
    }
    return rects;
}

void paintWaveform(QPainter& p, const QRectF& rect, const std::vector<float>& points, const QColor& color)
{
    const auto bars = waveformBars(points, rect.width(), rect.height());
    if (bars.empty())
        return;
    // The translation and render hint must not leak into the caller's later drawing.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor fill = withOpacity(color, 0.75);
    p.translate(rect.topLeft());
    for (const QRectF& bar : bars)
        p.fillRect(bar, fill);
    p.restore();
}

namespace {
// The canvas is decoration: the row around it names the sound, so assistive technology skips it.
class HiddenWaveform : public QAccessibleWidget {
public:
    explicit HiddenWaveform(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) { }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* hiddenWaveformFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<WaveformView*>(object))
        return new HiddenWaveform(view);
    // Null tells Qt to try the other installed factories for this object.
    return nullptr;
}
} // namespace

WaveformView::WaveformView(std::vector<float> points, QColor color, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), color_(color)
{
    setMinimumHeight(8);
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(hiddenWaveformFactory); });
}

void WaveformView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintWaveform(p, rect(), points_, color_);
}

} // namespace orvane

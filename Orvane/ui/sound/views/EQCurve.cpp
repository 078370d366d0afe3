/*
 * Turns an EQ chain into a picture. EQPlot maps Hz and dB to pixels, eqCurvePoints and
 * eqCurveHandles sample the chain's response through that mapping, and paintEvent draws both over
 * the grid. Line and handles share responseAt, so they show the same response. No points are kept
 * between paints: the setters store a new value and ask for a repaint, which works everything out
 * from the stored chain.
 */
#include "Orvane/ui/sound/views/EQCurve.h"

#include "Orvane/model/sound/EqResponse.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// A handle of radius 5 with a pen 2 wide reaches 6 from its centre, so one centred on the plot's
// edge still fits inside the widget.
constexpr double kInset = 6;
const QColor kAmber = QColor::fromRgbF(1.0f, 0.72f, 0.30f);

double responseAt(const ProcessingChain& c, double hz)
{
    return eqResponseDB(c.eqBands, c.eqGlobalGainDB, c.eqBypass, hz);
}

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

} // namespace

// The divisor 3 is the number of decades from 20 Hz to 20 kHz: 20 Hz gives 0, 200 Hz a third of
// the width, 20 kHz the full width. Zero gives minus infinity and a negative frequency NaN, so
// callers with free input must test the result.
double EQPlot::x(double hz) const
{
    return std::log10(hz / 20) / 3 * width;
}

// Pixels grow downwards, so hi is at 0 and lo at height; with the default range +6 dB lands at (15
// - 6) / 30 = 0.3 of the height. Levels outside the range stay on the edge, and NaN is drawn at
// the bottom because min and max would not reliably catch it.
double EQPlot::y(double db) const
{
    const double held = std::isnan(db) ? lo : std::min(hi, std::max(db, lo));
    return (hi - held) / (hi - lo) * height;
}

const std::vector<double>& eqCurveFrequencies()
{
    static const std::vector<double> freqs = [] {
        std::vector<double> f;
        // Dividing by 199, not 200, makes the last step exactly 1, so both 20 Hz and 20 kHz are
        // sampled.
        for (int j = 0; j < 200; ++j)
            f.push_back(20 * std::pow(1000.0, j / 199.0));
        return f;
    }();
    return freqs;
}

std::vector<QPointF> eqCurvePoints(const ProcessingChain& chain, const EQPlot& plot)
{
    std::vector<QPointF> points;
    for (double f : eqCurveFrequencies())
        points.emplace_back(plot.x(f), plot.y(responseAt(chain, f)));
    return points;
}

std::vector<QPointF> eqCurveHandles(const ProcessingChain& chain, const EQPlot& plot)
{
    std::vector<QPointF> handles;
    if (chain.eqBypass)
        return handles;
    for (const auto& band : chain.eqBands) {
        const double x = plot.x(band.frequency);
        // The height is the response of the whole chain at this frequency, not the band's own
        // gain, so overlapping bands still leave the handle on the line.
        if (!band.bypass && std::isfinite(x)) // a band at 0 Hz has no place on a log axis
            handles.emplace_back(x, plot.y(responseAt(chain, band.frequency)));
    }
    return handles;
}

EQCurve::EQCurve(ProcessingChain chain, QWidget* parent) : QWidget(parent), chain_(std::move(chain))
{
    setAccessibleName(QStringLiteral("EQ response curve"));
    setMinimumHeight(60);
}

void EQCurve::setChain(ProcessingChain chain)
{
    if (chain == chain_)
        return;
    chain_ = std::move(chain);
    update();
}

void EQCurve::setFaded(bool faded)
{
    if (faded == faded_)
        return;
    faded_ = faded;
    update();
}

EQPlot EQCurve::plot() const
{
    // A widget narrower or lower than both insets gets an empty plot instead of a negative size.
    return {std::max(0.0, width() - 2 * kInset), std::max(0.0, height() - 2 * kInset)};
}

void EQCurve::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (faded_)
        p.setOpacity(0.35);
    p.fillPath(roundedRectPath(QRectF(rect()), 8), QColor::fromRgbF(0.05f, 0.06f, 0.055f));

    const EQPlot plot = this->plot();
    // From here on the painter uses the plot's coordinates, so the background above must be filled
    // first.
    p.translate(kInset, kInset);
    const QColor secondary = QColor::fromRgbF(0.92f, 0.92f, 0.96f);
    const QFont caption = kitFont(10, QFont::Normal);
    p.setFont(caption);

    // Level grid.
    for (int d : {-12, -6, 0, 6, 12}) {
        const double y = plot.y(d);
        p.setPen(QPen(withAlpha(secondary, d == 0 ? 0.35 : 0.15), 1));
        p.drawLine(QPointF(0, y), QPointF(plot.width, y));
        p.setPen(withAlpha(secondary, 0.6));
        const QString text = d > 0 ? QStringLiteral("+%1").arg(d) : QString::number(d);
        p.drawText(QRectF(14 - 20, y - 7 - 8, 40, 16), Qt::AlignCenter, text);
    }
    // Frequency grid.
    for (double f : {50.0, 200.0, 1000.0, 5000.0, 20000.0}) {
        const double x = plot.x(f);
        p.setPen(QPen(withAlpha(secondary, 0.15), 1));
        p.drawLine(QPointF(x, 0), QPointF(x, plot.height));
        p.setPen(withAlpha(secondary, 0.6));
        const QString text = f < 1000 ? QString::number(qint64(f)) : QStringLiteral("%1k").arg(qint64(f / 1000));
        // Holds the label's centre 12 short of the right edge; otherwise the 20k text would be
        // centred on the edge itself.
        const double cx = std::min(plot.width - 12, x);
        p.drawText(QRectF(cx - 20, plot.height - 6 - 8, 40, 16), Qt::AlignCenter, text);
    }

    const auto points = eqCurvePoints(chain_, plot);
    QPainterPath curve;
    // front() needs at least one point, which the fixed list of 200 frequencies guarantees.
    curve.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        curve.lineTo(points[i]);

    // Fill to the 0 dB line.
    const double y0 = plot.y(0);
    // Runs from the curve's right end to the 0 dB line, back along it and up to the start, so
    // boosts fill downwards and cuts upwards.
    QPainterPath fill = curve;
    fill.lineTo(plot.width, y0);
    fill.lineTo(0, y0);
    fill.closeSubpath();
    fill.setFillRule(Qt::WindingFill);
    p.fillPath(fill, withAlpha(kAmber, 0.12));

    // Glow, then the line.
    paintGlow(p, QPainterPathStroker(QPen(Qt::black, 4)).createStroke(curve), withAlpha(kAmber, 0.8), 4);
    p.strokePath(curve, QPen(kAmber, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // Handles on the curve.
    const QColor handleFill = palette().color(QPalette::Base);
    for (const QPointF& h : eqCurveHandles(chain_, plot)) {
        p.setPen(QPen(kAmber, 2));
        p.setBrush(handleFill);
        p.drawEllipse(h, 5, 5);
    }
}

} // namespace orvane

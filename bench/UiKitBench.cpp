// Painting the console kit's hot paths: the console panel behind a whole window, and one
// waveform row of the library (256 stored points). Goals: the panel under 5 ms, a row under 50 µs.

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsolePanel.h"
#include "Orvane/ui/kit/WaveformView.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_ConsolePanel1440x900(benchmark::State& state)
{
    QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        orvane::paintConsolePanel(p, QRectF(0, 0, 1440, 900));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ConsolePanel1440x900)->Unit(benchmark::kMillisecond);

void BM_WaveformRow256Points(benchmark::State& state)
{
    std::vector<float> points(256);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = float(0.5 + 0.5 * std::sin(double(i) / 7.0));
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    const QColor amber = orvane::consoleAmber();
    for (auto _ : state) {
        orvane::paintWaveform(p, QRectF(0, 0, 120, 24), points, amber);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WaveformRow256Points)->Unit(benchmark::kMicrosecond);

} // namespace

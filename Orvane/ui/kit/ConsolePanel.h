#pragma once
// The brushed console panel: a dark gradient, a fixed hairline texture computed on every draw
// from a fixed seed, and a vignette. Main thread.

#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;
class QRectF;

namespace orvane {

// One hairline of the brushed texture: its top and its white opacity (0 to 0.0495).
struct BrushedLine {
    double y = 0;
    double opacity = 0;
    bool operator==(const BrushedLine&) const = default;
};

// Calls fn(line) for each hairline of a texture of the given height, top to bottom.
template <class Fn> void forEachBrushedLine(double height, Fn&& fn)
{
    std::uint64_t x = 7;
    for (double y = 0; y < height; y += 1.5) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto n = (x >> 33) % 100;
        fn(BrushedLine{y, double(n) / 100.0 * 0.05});
    }
}

std::vector<BrushedLine> brushedLines(double height);

// Paints the whole panel (gradient, texture, vignette) into the rectangle.
void paintConsolePanel(QPainter& painter, const QRectF& rect);
// Paints only the part of the panel within `exposed` (a repaint of a small region), with the
// pixels the whole panel has there.
void paintConsolePanel(QPainter& painter, const QRectF& rect, const QRectF& exposed);

class ConsolePanel : public QWidget {
    Q_OBJECT
public:
    explicit ConsolePanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace orvane

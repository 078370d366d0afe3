#pragma once
// A segment level meter from -60 dB to 0 dB on a dark plate: a column with the loudest segment
// on top, or a row with the loudest at the right; a new level repaints it only when another
// segment lights or goes dark. No state, no input. Main thread.

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace orvane {

// The plate's margin around its segments and the gap between two segments, in points; the margin
// meter lays its segments out on the same plate.
inline constexpr double kLEDPlatePad = 5;
inline constexpr double kLEDSegmentGap = 2;

class LEDMeter : public QWidget {
    Q_OBJECT
public:
    LEDMeter(float db, std::int64_t segments, std::optional<QColor> tint, bool vertical, QWidget* parent = nullptr);
    void setLevel(float db);
    void setVertical(bool vertical);
    float level() const { return db_; }
    // The rectangle of segment i (0 at the quiet end) in the widget.
    QRectF segmentRect(std::int64_t index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    float db_;
    std::int64_t segments_;
    std::optional<QColor> tint_;
    bool vertical_;
};

} // namespace orvane

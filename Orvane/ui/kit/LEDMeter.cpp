/*
 * Draws a level as a run of lit and dark segments on a plate centred in the widget. sizeHint gives
 * the plate's size, and segmentRect and paintEvent both start from it, so the segments stay on the
 * plate when the widget is larger. How many segments light comes from ledMeterLitCount, which
 * setLevel also uses to decide on a repaint.
 */
#include "Orvane/ui/kit/LEDMeter.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ControlMath.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {
constexpr double kLong = 14;
constexpr double kShort = 5;
} // namespace

LEDMeter::LEDMeter(float db, std::int64_t segments, std::optional<QColor> tint, bool vertical, QWidget* parent)
    : QWidget(parent), db_(db), segments_(std::max<std::int64_t>(segments, 0)), tint_(tint), vertical_(vertical)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LEDMeter::setLevel(float db)
{
    // Only a change of the lit segments shows.
    const bool shows = ledMeterLitCount(db, segments_) != ledMeterLitCount(db_, segments_);
    // Stored even when nothing is repainted, so level() returns the exact last value.
    db_ = db;
    if (shows)
        update();
}

void LEDMeter::setVertical(bool vertical)
{
    if (vertical == vertical_)
        return;
    vertical_ = vertical;
    updateGeometry();
    update();
}

QSize LEDMeter::sizeHint() const
{
    // Twelve segments run 12 * 5 + 11 * 2 = 82, so the plate is 92 by 24. Without the zero case,
    // the gap term would make the run negative.
    const double run = segments_ > 0 ? double(segments_) * kShort + double(segments_ - 1) * kLEDSegmentGap : 0;
    const double across = segments_ > 0 ? kLong : 0;
    return vertical_ ? QSize(int(across + 2 * kLEDPlatePad), int(run + 2 * kLEDPlatePad))
                     : QSize(int(run + 2 * kLEDPlatePad), int(across + 2 * kLEDPlatePad));
}

QRectF LEDMeter::segmentRect(std::int64_t i) const
{
    const QSize s = sizeHint();
    const QPointF origin((width() - s.width()) / 2.0, (height() - s.height()) / 2.0);
    if (vertical_) {
        // Counts from the far end because y grows downwards: of twelve segments, number 0 lies at
        // 5 + 11 * 7 = 82 and number 11 at 5.
        const double y = kLEDPlatePad + double(segments_ - 1 - i) * (kShort + kLEDSegmentGap);
        return QRectF(origin.x() + kLEDPlatePad, origin.y() + y, kLong, kShort);
    }
    return QRectF(origin.x() + kLEDPlatePad + double(i) * (kShort + kLEDSegmentGap), origin.y() + kLEDPlatePad, kShort,
                  kLong);
}

void LEDMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QSize s = sizeHint();
    const QRectF plate((width() - s.width()) / 2.0, (height() - s.height()) / 2.0, s.width(), s.height());
    p.fillPath(roundedRectPath(plate, 4), plateDark());
    const std::int64_t lit = ledMeterLitCount(db_, segments_);
    for (std::int64_t i = 0; i < segments_; ++i) {
        paintSegment(p, segmentRect(i), ledMeterSegmentColor(i, segments_, tint_), i < lit);
    }
}

} // namespace orvane

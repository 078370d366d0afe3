/*
 * Shows a margin twice, as a row of segments and as a readout to its right, both derived from db_.
 * setMargin works out what the old and new values would show and asks for a layout or a repaint
 * only where these differ. plateSize and paintEvent both use segments of 5 by 14, so these numbers
 * have to change together.
 */
#include "Orvane/ui/kit/MarginMeter.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ControlMath.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Readout.h"

#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {
constexpr double kPartsGap = 6;
} // namespace

MarginMeter::MarginMeter(double db, std::int64_t segments, QWidget* parent)
    : QWidget(parent), db_(db), segments_(std::max<std::int64_t>(segments, 0))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromStdString(marginAccessibleLabel(db_)));
}

void MarginMeter::setMargin(double db)
{
    if (db == db_)
        return;
    // Taken before db_ is overwritten, as are the lit count and colour below.
    const QString before = QString::fromStdString(marginReadoutText(db_));
    // All segments share one colour that depends on the margin, so a new colour needs a repaint
    // even when the lit count stays.
    const bool segmentsChange = marginMeterLitCount(db, segments_) != marginMeterLitCount(db_, segments_) ||
        marginMeterColor(db) != marginMeterColor(db_);
    db_ = db;
    setAccessibleName(QString::fromStdString(marginAccessibleLabel(db_)));
    const QString after = QString::fromStdString(marginReadoutText(db_));
    if (readoutSize(after) != readoutSize(before))
        updateGeometry();
    if (segmentsChange || after != before)
        update();
}

QSize MarginMeter::plateSize() const
{
    // Ten segments give 10 * 5 + 9 * 2 + 10 = 78 by 24; none leave a bare plate of 10 by 10.
    const double run = segments_ > 0 ? double(segments_) * 5 + double(segments_ - 1) * kLEDSegmentGap : 0;
    return QSize(int(run + 2 * kLEDPlatePad), int((segments_ > 0 ? 14 : 0) + 2 * kLEDPlatePad));
}

QSize MarginMeter::sizeHint() const
{
    const QSize plate = plateSize();
    const QSize readout = readoutSize(QString::fromStdString(marginReadoutText(db_)));
    // The parts stand side by side: a plate of 78 and a readout of 40 need 78 + 6 + 40 = 124. The
    // taller one sets the height, and paintEvent centres each vertically.
    return QSize(plate.width() + int(kPartsGap) + readout.width(), std::max(plate.height(), readout.height()));
}

void MarginMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QSize plateS = plateSize();
    const QRectF plate(0, (height() - plateS.height()) / 2.0, plateS.width(), plateS.height());
    p.fillPath(roundedRectPath(plate, 4), plateDark());
    const QColor color = marginMeterColor(db_);
    const std::int64_t lit = marginMeterLitCount(db_, segments_);
    for (std::int64_t n = 0; n < segments_; ++n) {
        paintSegment(
            p,
            QRectF(plate.left() + kLEDPlatePad + double(n) * (5 + kLEDSegmentGap), plate.top() + kLEDPlatePad, 5, 14),
            color, n < lit);
    }
    const QString text = QString::fromStdString(marginReadoutText(db_));
    const QSize readout = readoutSize(text);
    paintReadout(
        p, QRectF(plate.right() + kPartsGap, (height() - readout.height()) / 2.0, readout.width(), readout.height()),
        text, false);
}

} // namespace orvane

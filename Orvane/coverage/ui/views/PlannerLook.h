#pragma once
// The planner's shared look: headings, captions, amber colours and the zone dot. Main thread.

#include "Orvane/coverage/model/ZoneColor.h"
#include "Orvane/coverage/ui/views/CoveragePainting.h"
#include "Orvane/ui/kit/SectionLabel.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace orvane {

// A section heading: 11 pt heavy, tracked 1.8, upper case, white at 62 %.

// A caption or callout line in the secondary colour, wrapping.
QLabel* secondaryLabel(const QString& text, bool callout = false, QWidget* parent = nullptr);

// sRGB 1, 0.72, 0.3: the aim readouts and overlays.
const QColor& plannerAmberLight();

// The grey of a future pole.
QColor futureGrey();

// The planner's dark scheme: light text on the console's dark panels.
QPalette plannerPalette();

// A filled circle of that colour, `diameter` points across.
QWidget* zoneDot(const QColor& color, int diameter, QWidget* parent = nullptr);

} // namespace orvane

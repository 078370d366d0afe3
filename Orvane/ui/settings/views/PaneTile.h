#pragma once
// A pane's tile: a rounded square in a gentle vertical gradient of the pane's colour with the
// pane's mark in white. Main thread.

#include "Orvane/ui/main/SettingsPane.h"

#include <QColor>
#include <QIcon>

namespace orvane {

QColor paneColor(SettingsPane pane);
// The tile at `size` pixels with `corner` rounding.
QIcon paneTile(SettingsPane pane, int size, double corner);

} // namespace orvane

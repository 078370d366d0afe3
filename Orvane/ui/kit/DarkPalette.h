#pragma once
// The whole application's dark look, whatever the desktop's setting: the Fusion style with a
// dark palette; and its feel where the desktop's differs: a value field takes the mouse wheel
// only while it has focus (WheelGuard). Main thread, before the first window is shown.

class QApplication;

namespace orvane {

void applyDarkPalette(QApplication& application);

} // namespace orvane

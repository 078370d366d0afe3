#pragma once
// Small pieces the output pages share: the console caption (9 pt bold, tracking 1.6, white at
// 42 %, upper case), a caption-size secondary text, the thin divider, and a binding that steps
// and holds what a control writes before it reaches the caller. Main thread.

#include "Orvane/platform/SystemSettings.h"
#include "Orvane/ui/kit/Binding.h"
#include "Orvane/ui/sound/ControlValues.h"

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace orvane {

QLabel* consoleCaption(const QString& text, QWidget* parent = nullptr);
// Caption size in the secondary colour, wrapped.
QLabel* noteText(const QString& text, QWidget* parent = nullptr);
QWidget* verticalDivider();

// The hint for an output that is not listed (the PA's, or with `forMonitor` the headphones')
// with the small "Open Sound Settings" button beside it, which opens the desktop's sound
// settings through `open` (empty: the button does nothing).
struct NotListedHint {
    QWidget* row;
    QPushButton* openButton;
};
NotListedHint notListedHint(bool forMonitor, std::function<void(SystemSettings::Pane)> open);

Binding<double> steppedBinding(std::function<double()> get, std::function<void(double)> set, ControlRange range,
                               double step);

} // namespace orvane
